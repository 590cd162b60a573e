// Result cells as the grid shows them: SqlValue objects of the event form and the compact cells
// of the channel form both read through valueAt, so a batch is stored as it arrived and only the
// cells on screen are ever converted.

import type { CompactCell, SqlValue } from '../api/types';

export type ColumnKind = 't' | 'n' | 'j';

const nullValue: SqlValue = { kind: 'null' };

export function compactToValue(cell: CompactCell, kind: ColumnKind): SqlValue {
  if (cell === null) return nullValue;
  if (typeof cell === 'boolean') return { kind: 'boolean', value: cell };
  if (typeof cell === 'string') {
    if (kind === 'n') return { kind: 'number', value: cell };
    if (kind === 'j') return { kind: 'json', value: cell };
    return { kind: 'text', value: cell };
  }
  if ('u' in cell) return { kind: 'unavailable', value: { reason: cell.u } };
  if ('n' in cell) return { kind: 'number', value: cell.n };
  if ('j' in cell) return { kind: 'json', value: cell.j };
  if ('t' in cell) return { kind: 'text', value: cell.t };
  return nullValue;
}

// Longest text a cell draws; the rest stays in the value (copy, the cell's title).
export const cellTextLimit = 500;

export interface CellDisplay {
  text: string;
  className: 'null' | 'text' | 'number' | 'boolean' | 'json' | 'unavailable';
  title: string | null;
}

export function displayOf(value: SqlValue | undefined): CellDisplay {
  if (!value || value.kind === 'null') return { text: 'NULL', className: 'null', title: null };
  switch (value.kind) {
    case 'boolean':
      return { text: value.value ? 'true' : 'false', className: 'boolean', title: null };
    case 'unavailable':
      return { text: '(value not shown)', className: 'unavailable', title: value.value.reason };
    default: {
      const full = value.value;
      const oneLine = full.length > cellTextLimit ? `${full.slice(0, cellTextLimit)}…` : full;
      return {
        text: oneLine.replace(/[\r\n\t]+/g, ' '),
        className: value.kind,
        title: full.length > cellTextLimit ? `${full.length.toLocaleString('en-US')} characters` : null,
      };
    }
  }
}

// The column kind the executors derive for a compact batch; used for alignment of event batches too.
export function kindOfValue(value: SqlValue): ColumnKind | null {
  if (value.kind === 'text') return 't';
  if (value.kind === 'number') return 'n';
  if (value.kind === 'json') return 'j';
  return null;
}
