// The rows of one result set as they stream in, kept in the batches they arrived in. A row is
// found by binary search over the batches' offsets, so appending never copies earlier rows.

import type { CompactCell, SqlColumnMetadata, SqlValue } from '../api/types';
import { type ColumnKind, compactToValue, kindOfValue } from './values';

type Chunk =
  | { offset: number; form: 'values'; rows: SqlValue[][] }
  | { offset: number; form: 'compact'; kinds: string; rows: CompactCell[][] };

export class ResultSet {
  readonly chunks: Chunk[] = [];
  rowCount = 0;
  // The first kind seen per column, for alignment ("n" right-aligned); null until one is seen.
  readonly columnKinds: (ColumnKind | null)[];

  constructor(
    readonly resultSetId: string,
    readonly statementId: string,
    readonly columns: string[],
    readonly columnMetadata: SqlColumnMetadata[],
    readonly startOffset: number,
    readonly endOffset: number,
  ) {
    this.columnKinds = columns.map(() => null);
  }

  // Rows must come in order; a batch that does not continue the set is refused, so a gap or a
  // repeat can never shift the rows under the user.
  appendValues(rowOffset: number, rows: SqlValue[][]): boolean {
    if (rowOffset !== this.rowCount) return false;
    if (rows.length === 0) return true;
    this.chunks.push({ offset: rowOffset, form: 'values', rows });
    this.rowCount += rows.length;
    this.learnKinds((c) => {
      for (const row of rows) {
        const kind = row[c] ? kindOfValue(row[c]) : null;
        if (kind) return kind;
      }
      return null;
    });
    return true;
  }

  appendCompact(rowOffset: number, kinds: string, rows: CompactCell[][]): boolean {
    if (rowOffset !== this.rowCount) return false;
    if (rows.length === 0) return true;
    this.chunks.push({ offset: rowOffset, form: 'compact', kinds, rows });
    this.rowCount += rows.length;
    this.learnKinds((c) => (kinds[c] as ColumnKind | undefined) ?? null);
    return true;
  }

  private learnKinds(kindOf: (column: number) => ColumnKind | null) {
    for (let c = 0; c < this.columnKinds.length; c++) {
      if (this.columnKinds[c] === null) this.columnKinds[c] = kindOf(c);
    }
  }

  private chunkOf(row: number): Chunk | undefined {
    let low = 0;
    let high = this.chunks.length - 1;
    while (low <= high) {
      const middle = (low + high) >> 1;
      const chunk = this.chunks[middle];
      if (row < chunk.offset) high = middle - 1;
      else if (row >= chunk.offset + chunk.rows.length) low = middle + 1;
      else return chunk;
    }
    return undefined;
  }

  value(row: number, column: number): SqlValue | undefined {
    const chunk = this.chunkOf(row);
    if (!chunk) return undefined;
    if (chunk.form === 'values') return chunk.rows[row - chunk.offset][column];
    const cells = chunk.rows[row - chunk.offset];
    if (column >= cells.length) return undefined;
    const kind = (chunk.kinds[column] ?? 't') as ColumnKind;
    return compactToValue(cells[column], kind);
  }
}
