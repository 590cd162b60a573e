// The CodeMirror 6 editor of a SQL tab: the dialect's highlighting, the run keys, and the mark of
// the position a failed statement points at.

import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { MSSQL, MariaSQL, MySQL, PostgreSQL, SQLite, type SQLDialect, sql } from '@codemirror/lang-sql';
import { HighlightStyle, bracketMatching, indentOnInput, syntaxHighlighting } from '@codemirror/language';
import { EditorState, Prec, StateEffect, StateField } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, drawSelection, highlightActiveLine, keymap, lineNumbers } from '@codemirror/view';
import { tags } from '@lezer/highlight';

export const dialects: Record<string, SQLDialect> = {
  postgresql: PostgreSQL,
  mysql: MySQL,
  mariadb: MariaSQL,
  sqlserver: MSSQL,
  sqlite: SQLite,
};

export interface EditorKeys {
  run(): boolean;
  runCurrent(): boolean;
  cancel(): boolean;
}

const setErrorMark = StateEffect.define<{ from: number; to: number } | null>();

const errorMark = Decoration.mark({ class: 'cm-run-error' });

const errorField = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(marks, transaction) {
    marks = marks.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (!effect.is(setErrorMark)) continue;
      if (!effect.value) {
        marks = Decoration.none;
        continue;
      }
      const length = transaction.state.doc.length;
      const from = Math.max(0, Math.min(effect.value.from, length));
      let to = Math.max(from, Math.min(effect.value.to, length));
      if (to === from) {
        // A point: mark the word it starts, or the one character there.
        const text = transaction.state.doc.sliceString(from, Math.min(length, from + 64));
        const word = /^[\p{L}\p{N}_$]+/u.exec(text);
        to = Math.min(length, from + (word ? word[0].length : 1));
      }
      marks = to > from ? Decoration.set([errorMark.range(from, to)]) : Decoration.none;
    }
    return marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

const highlight = HighlightStyle.define([
  { tag: tags.keyword, class: 'tok-keyword' },
  { tag: [tags.string, tags.special(tags.string)], class: 'tok-string' },
  { tag: [tags.number, tags.bool, tags.null], class: 'tok-number' },
  { tag: [tags.lineComment, tags.blockComment], class: 'tok-comment' },
  { tag: [tags.typeName, tags.standard(tags.name)], class: 'tok-type' },
  { tag: [tags.operator, tags.punctuation], class: 'tok-operator' },
  { tag: tags.special(tags.name), class: 'tok-special' },
]);

export function createEditor(parent: HTMLElement, text: string, engine: string, keys: EditorKeys,
  onChange: (text: string) => void): EditorView {
  const runKeys = Prec.highest(
    keymap.of([
      { key: 'Mod-Shift-Enter', run: () => keys.runCurrent(), preventDefault: true },
      { key: 'Mod-Enter', run: () => keys.run(), preventDefault: true },
      { key: 'Escape', run: () => keys.cancel() },
    ]),
  );
  return new EditorView({
    parent,
    state: EditorState.create({
      doc: text,
      extensions: [
        runKeys,
        lineNumbers(),
        history(),
        drawSelection(),
        indentOnInput(),
        bracketMatching(),
        highlightActiveLine(),
        syntaxHighlighting(highlight),
        sql({ dialect: dialects[engine] ?? PostgreSQL, upperCaseKeywords: false }),
        keymap.of([...defaultKeymap, ...historyKeymap]),
        errorField,
        EditorView.updateListener.of((update) => {
          if (update.docChanged) onChange(update.state.doc.toString());
        }),
        EditorView.contentAttributes.of({ 'aria-label': 'SQL editor' }),
      ],
    }),
  });
}

export function markError(view: EditorView, range: { from: number; to: number } | null) {
  view.dispatch({ effects: setErrorMark.of(range) });
}

export function hasErrorMark(view: EditorView): boolean {
  return view.state.field(errorField).size > 0;
}
