import { describe, expect, it } from 'vitest';
import { ResultSet } from '../../../src/app/page/src/sql/result_set';
import { displayOf } from '../../../src/app/page/src/sql/values';
import type { CompactCell, SqlValue } from '../../../src/app/page/src/api/types';

const text = (value: string): SqlValue => ({ kind: 'text', value });
const set = () => new ResultSet('s:result-1', 's', ['a', 'b'], [], 0, 10);

describe('a result set', () => {
  it('finds rows across batches and refuses a batch that does not continue it', () => {
    const result = set();
    expect(result.appendValues(0, [[text('r0'), text('x')], [text('r1'), text('x')]])).toBe(true);
    expect(result.appendValues(5, [[text('gap'), text('x')]])).toBe(false);   // a gap
    expect(result.appendValues(0, [[text('again'), text('x')]])).toBe(false); // a repeat
    expect(result.appendValues(2, [[text('r2'), text('x')]])).toBe(true);
    expect(result.rowCount).toBe(3);
    expect([0, 1, 2].map((row) => result.value(row, 0))).toEqual([text('r0'), text('r1'), text('r2')]);
    expect(result.value(3, 0)).toBeUndefined();
  });

  it('finds any row of a large set by offset', () => {
    const result = new ResultSet('s:result-1', 's', ['n'], [], 0, 0);
    for (let offset = 0; offset < 100_000; offset += 1000) {
      const rows = Array.from({ length: 1000 }, (_, i) => [{ kind: 'number', value: String(offset + i) } as SqlValue]);
      result.appendValues(offset, rows);
    }
    for (const row of [0, 999, 1000, 54_321, 99_999]) expect(result.value(row, 0)).toEqual({ kind: 'number', value: String(row) });
    expect(result.columnKinds).toEqual(['n']);
  });

  // Cells of the compact form, decoded against the batch's column kinds.
  it.each<[string, string, CompactCell, SqlValue]>([
    ['a string in a text column', 'tn', 'abc', text('abc')],
    ['a string in a number column', 'nt', '12.50', { kind: 'number', value: '12.50' }],
    ['a string in a JSON column', 'jt', '{"a":1}', { kind: 'json', value: '{"a":1}' }],
    ['a tagged text in a number column', 'nt', { t: 'n/a' }, text('n/a')],
    ['a tagged number in a text column', 'tt', { n: '7' }, { kind: 'number', value: '7' }],
    ['null', 'nt', null, { kind: 'null' }],
    ['a boolean', 'tt', false, { kind: 'boolean', value: false }],
    ['an unavailable value', 'nt', { u: 'Value exceeds the SQL display limit (256 KiB).' },
      { kind: 'unavailable', value: { reason: 'Value exceeds the SQL display limit (256 KiB).' } }],
  ])('decodes %s', (_name, kinds, cell, expected) => {
    const result = set();
    result.appendCompact(0, kinds, [[cell, null]]);
    expect(result.value(0, 0)).toEqual(expected);
  });

  it('reads a cell past the batch kinds as text', () => {
    const result = set();
    result.appendCompact(0, 'n', [['1', 'extra']]);
    expect(result.value(0, 1)).toEqual(text('extra'));
  });
});

describe('cell display', () => {
  it.each<[string, SqlValue, string, string, string | null]>([
    ['NULL, unlike the text "NULL"', { kind: 'null' }, 'NULL', 'null', null],
    ['the text NULL', text('NULL'), 'NULL', 'text', null],
    ['an empty text', text(''), '', 'text', null],
    ['a boolean', { kind: 'boolean', value: true }, 'true', 'boolean', null],
    ['an unavailable value with its reason', { kind: 'unavailable', value: { reason: 'Value exceeds the SQL row display budget.' } },
      '(value not shown)', 'unavailable', 'Value exceeds the SQL row display budget.'],
    ['line breaks on one line', text('a\nb\tc'), 'a b c', 'text', null],
  ])('shows %s', (_name, value, shown, className, title) => {
    expect(displayOf(value)).toEqual({ text: shown, className, title });
  });

  it('cuts a long value and says how long it is', () => {
    const shown = displayOf(text('x'.repeat(2000)));
    expect(shown.text).toBe(`${'x'.repeat(500)}…`);
    expect(shown.title).toBe('2,000 characters');
  });
});
