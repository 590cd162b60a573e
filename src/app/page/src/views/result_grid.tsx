// A virtualised grid over one result set: only the rows in view exist in the page, whatever the
// row count. Row height and column widths are fixed when the set appears, so rows streaming in
// never move what is already on screen. Past a few million pixels the scroll range is scaled,
// because browsers cap an element's height.

import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { ResultSet } from '../sql/result_set';
import { displayOf } from '../sql/values';

export const rowHeight = 24;
export const headerHeight = 28;
const maxScrollHeight = 8_000_000;
const overscan = 6;
const rowNumberWidth = 72;

function columnWidth(name: string, databaseType: string | null): number {
  const label = Math.max(name.length, (databaseType ?? '').length + 2);
  return Math.max(96, Math.min(320, 24 + label * 8));
}

export interface GridGeometry {
  spacerHeight: number;
  firstRow: number;
  top: number;
}

// Which row starts the view and where its block sits, for a scroll position.
export function gridGeometry(rowCount: number, scrollTop: number, viewHeight: number): GridGeometry {
  const natural = rowCount * rowHeight;
  if (natural <= maxScrollHeight) {
    const firstRow = Math.max(0, Math.floor(scrollTop / rowHeight) - overscan);
    return { spacerHeight: natural, firstRow, top: firstRow * rowHeight };
  }
  const visible = Math.floor((viewHeight - headerHeight) / rowHeight);
  const range = Math.max(1, maxScrollHeight + headerHeight - viewHeight);
  const fraction = Math.min(1, Math.max(0, scrollTop / range));
  const firstRow = Math.round(fraction * Math.max(0, rowCount - visible));
  return { spacerHeight: maxScrollHeight, firstRow, top: scrollTop };
}

export function ResultGrid({ set, rowCount }: { set: ResultSet; rowCount: number }) {
  const viewport = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewHeight, setViewHeight] = useState(400);
  const [widths] = useState(() => set.columnMetadata.length
    ? set.columnMetadata.map((column) => columnWidth(column.name, column.databaseType))
    : set.columns.map((name) => columnWidth(name, null)));

  useLayoutEffect(() => {
    const element = viewport.current;
    if (!element) return;
    const measure = () => setViewHeight(element.clientHeight || 400);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const geometry = gridGeometry(rowCount, scrollTop, viewHeight);
  const scaled = rowCount * rowHeight > maxScrollHeight;
  const count = Math.min(rowCount - geometry.firstRow, Math.ceil(viewHeight / rowHeight) + (scaled ? 0 : overscan * 2));
  const totalWidth = rowNumberWidth + widths.reduce((sum, width) => sum + width, 0);
  const rows = [];
  for (let i = 0; i < count; i++) {
    const row = geometry.firstRow + i;
    rows.push(
      <div class="grid-row" role="row" aria-rowindex={row + 2} key={i} data-row={row} style={{ height: `${rowHeight}px` }}>
        <div class="grid-cell row-number" role="rowheader" style={{ width: `${rowNumberWidth}px` }}>{row + 1}</div>
        {widths.map((width, column) => {
          const shown = displayOf(set.value(row, column));
          const numeric = set.columnKinds[column] === 'n';
          return (
            <div role="gridcell" key={column} title={shown.title ?? undefined}
              class={`grid-cell value-${shown.className}${numeric ? ' numeric' : ''}`} style={{ width: `${width}px` }}>
              {shown.text}
            </div>
          );
        })}
      </div>,
    );
  }

  return (
    <div class="grid" role="grid" aria-rowcount={rowCount + 1} aria-colcount={widths.length} data-result-set={set.resultSetId}>
      <div class="grid-viewport" ref={viewport} tabIndex={0}
        onScroll={(event) => setScrollTop((event.currentTarget as HTMLDivElement).scrollTop)}
        onKeyDown={(event) => {
          const element = viewport.current;
          if (!element) return;
          if (event.key === 'End' && event.ctrlKey) element.scrollTop = element.scrollHeight;
          else if (event.key === 'Home' && event.ctrlKey) element.scrollTop = 0;
          else return;
          event.preventDefault();
        }}>
        <div class="grid-header" role="row" aria-rowindex={1} style={{ width: `${totalWidth}px`, height: `${headerHeight}px` }}>
          <div class="grid-cell row-number" role="columnheader" style={{ width: `${rowNumberWidth}px` }}>#</div>
          {set.columns.map((name, column) => (
            <div class="grid-cell" role="columnheader" key={column} style={{ width: `${widths[column]}px` }}
              title={set.columnMetadata[column]?.databaseType ?? undefined}>
              <span class="column-name">{name}</span>
              {set.columnMetadata[column]?.databaseType
                ? <span class="column-type">{set.columnMetadata[column].databaseType}</span> : null}
            </div>
          ))}
        </div>
        <div class="grid-spacer" style={{ height: `${geometry.spacerHeight}px`, width: `${totalWidth}px` }}>
          <div class="grid-rows" style={{ transform: `translateY(${geometry.top}px)` }}>{rows}</div>
        </div>
      </div>
    </div>
  );
}
