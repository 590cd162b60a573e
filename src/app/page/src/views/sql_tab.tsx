// One SQL editor tab on a saved connection: the editor, its run and transaction controls, the
// dialogs a run may need, and the results.

import type { EditorView } from '@codemirror/view';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { CommandError, describeError } from '../bridge';
import type { Api } from '../api/commands';
import type {
  SqlParameterValue, SqlPreparedPlan, SqlTransactionAction, SqlTransactionIdentity, SqlTransactionMode, SqlTransactionResolution,
  SqlTransactionSnapshot,
} from '../api/types';
import { RunController } from '../sql/run_controller';
import type { SqlEventHub } from '../sql/sql_events';
import { createEditor, markError } from './code_editor';
import { ApprovalDialog, ParametersDialog } from './dialogs';
import { ResultsPanel } from './results_panel';
import { useSubscription } from './use_store';

export interface SqlTabModel {
  editorId: string;
  profileId: string;
  engine: string;
  title: string;
  text: string;
}

type Prompt =
  | { kind: 'parameters'; plan: SqlPreparedPlan; answer: (values: SqlParameterValue[] | null) => void }
  | { kind: 'approval'; plan: SqlPreparedPlan; sql: string; answer: (ok: boolean) => void };

const chipText: Record<string, string> = {
  idle: 'Idle',
  inTransaction: 'In transaction',
  failedTransaction: 'Failed',
  uncertain: 'Uncertain',
  disconnected: 'Disconnected',
};

const statusText: Record<string, string> = {
  idle: 'No open transaction',
  inTransaction: 'In transaction',
  failedTransaction: 'Transaction failed: roll back to continue',
  uncertain: 'Transaction outcome uncertain: check before continuing',
  disconnected: 'Disconnected: the transaction state cannot be confirmed',
};

// How a control that failed is settled in the editor's transaction record.
function resolutionOfFailure(error: unknown): SqlTransactionResolution {
  const code = error instanceof CommandError ? error.code : null;
  if (code === 'sql_transaction_uncertain') return 'uncertain';
  if (code === 'sql_transaction_disconnected') return 'disconnected';
  return 'failed';
}

export function SqlTab({ api, hub, tab, transactions, records }: {
  api: Api; hub: SqlEventHub; tab: SqlTabModel; transactions: boolean; records: boolean;
}) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const [prompt, setPrompt] = useState<Prompt | null>(null);
  const lastSql = useRef('');
  const controller = useMemo(
    () =>
      new RunController(api, hub, {
        parameters: (plan) => new Promise((resolve) => setPrompt({ kind: 'parameters', plan, answer: resolve })),
        approve: (plan) => new Promise((resolve) => setPrompt({ kind: 'approval', plan, sql: lastSql.current, answer: resolve })),
      }),
    [api, hub],
  );
  useSubscription(controller);
  const [mode, setMode] = useState<SqlTransactionMode>('autoCommit');
  const [snapshot, setSnapshot] = useState<SqlTransactionSnapshot | null>(null);
  const [transactionError, setTransactionError] = useState<string | null>(null);
  const generation = controller.state.generation;

  const refreshTransaction = async (knownGeneration: string | null) => {
    if (!transactions) return;
    try {
      setSnapshot(await api.getEditorTransaction(tab.editorId, tab.profileId, knownGeneration));
    } catch (error) {
      setTransactionError(describeError(error));
    }
  };

  const identity: SqlTransactionIdentity | null = generation
    ? { editorId: tab.editorId, profileId: tab.profileId, generation }
    : null;

  // Each connection generation of the editor has its record in the backend, opened in the
  // editor's mode; the mode shown is the record's.
  useEffect(() => {
    if (!records || !identity) return;
    api.openSqlTransaction(identity, mode).then(
      (state) => setMode(state.mode),
      (error) => setTransactionError(describeError(error)),
    );
  }, [records, generation]);

  const changeMode = async (next: SqlTransactionMode) => {
    if (!records || !identity) {
      setMode(next);
      return;
    }
    try {
      setMode((await api.setSqlTransactionMode(identity, next)).mode);
      setTransactionError(null);
    } catch (error) {
      setTransactionError(describeError(error));
    }
  };

  // A control is announced in the record, run on the live session, then settled in the record
  // with its outcome, so that an interrupted one is known to be uncertain rather than lost.
  const control = async (action: SqlTransactionAction) => {
    if (!identity) return;
    setTransactionError(null);
    if (records) {
      try {
        await api.announceSqlTransaction(identity, action);
      } catch (error) {
        setTransactionError(describeError(error));
        return;
      }
    }
    let resolution: SqlTransactionResolution;
    try {
      const answer = await api.controlEditorTransaction(identity, snapshot?.revision ?? 0, action);
      setSnapshot(answer);
      resolution = answer.resolution ?? 'confirmed';
    } catch (error) {
      resolution = resolutionOfFailure(error);
      setTransactionError(describeError(error));
      void refreshTransaction(identity.generation);
    }
    if (records) await api.resolveSqlTransaction(identity, action, resolution).catch((error) => setTransactionError(describeError(error)));
  };

  const start = async (scope: 'script' | 'currentStatement') => {
    const editor = view.current;
    if (!editor || controller.busy) return;
    markError(editor, null);
    const text = editor.state.doc.toString();
    const selection = editor.state.selection.main;
    if (mode === 'manual' && transactions && generation && snapshot?.status === 'idle') await control('begin');
    if (scope === 'script' && !selection.empty) {
      lastSql.current = text.slice(selection.from, selection.to);
      await controller.run({ profileId: tab.profileId, editorId: tab.editorId, sql: lastSql.current, scope: 'selection',
        baseOffset: selection.from, batchSize: 5000 });
    } else {
      lastSql.current = text;
      await controller.run({ profileId: tab.profileId, editorId: tab.editorId, sql: text, scope,
        ...(scope === 'currentStatement' ? { cursorOffset: selection.head } : {}), batchSize: 5000 });
    }
  };

  // The editor is made once; its keys reach the latest render's start().
  const startRef = useRef(start);
  startRef.current = start;
  useEffect(() => {
    if (!host.current) return;
    const editor = createEditor(host.current, tab.text, tab.engine, {
      run: () => (void startRef.current('script'), true),
      runCurrent: () => (void startRef.current('currentStatement'), true),
      cancel: () => {
        if (!controller.busy) return false;
        void controller.cancel();
        return true;
      },
    }, (text) => { tab.text = text; });
    view.current = editor;
    editor.focus();
    return () => editor.destroy();
  }, [tab.editorId]);

  // A failed statement marks its position; a run that ends refreshes the transaction state.
  const phase = controller.state.phase;
  useEffect(() => {
    const editor = view.current;
    if (!editor) return;
    const error = controller.state.error;
    if (phase === 'failed' && error && error.from !== null) markError(editor, { from: error.from, to: error.to ?? error.from });
    if (phase === 'completed' || phase === 'failed' || phase === 'cancelled') void refreshTransaction(controller.state.generation);
  }, [phase]);

  // Esc cancels from anywhere in the tab, not only from inside the editor.
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape' && controller.busy && !prompt) {
      event.preventDefault();
      void controller.cancel();
    }
  };

  const busy = controller.busy;
  const status = snapshot?.status ?? null;
  // States the user must act on get a line of their own under the toolbar.
  const attention = status === 'uncertain' || status === 'failedTransaction' || status === 'disconnected';
  return (
    <div class="sql-tab" onKeyDown={onKeyDown}>
      <div class="toolbar" role="toolbar" aria-label="SQL editor">
        <button type="button" class="primary" disabled={busy} onClick={() => void start('script')}
          title="Run the script, or the selection (Ctrl+Enter)">Run</button>
        <button type="button" disabled={busy} onClick={() => void start('currentStatement')}
          title="Run the statement at the cursor (Ctrl+Shift+Enter)">Run current</button>
        <button type="button" disabled={!busy} onClick={() => void controller.cancel()} title="Cancel the run (Esc)">Cancel</button>
        {transactions ? (
          <div class="transaction-bar" data-status={status ?? 'unknown'}>
            <label>
              Transactions
              <select value={mode} disabled={!generation || (status !== null && status !== 'idle')}
                onChange={(event) => void changeMode((event.target as HTMLSelectElement).value as SqlTransactionMode)}>
                <option value="autoCommit">Auto-commit</option>
                <option value="manual">Manual</option>
              </select>
            </label>
            <button type="button" disabled={busy || !generation || status !== 'idle'} onClick={() => void control('begin')}>Begin</button>
            <button type="button" disabled={busy || !generation || status !== 'inTransaction'} onClick={() => void control('commit')}>Commit</button>
            <button type="button" disabled={busy || !generation || (status !== 'inTransaction' && status !== 'failedTransaction' && status !== 'uncertain')}
              onClick={() => void control('rollback')}>Rollback</button>
            {status === 'uncertain' ? (
              <button type="button" onClick={() => void refreshTransaction(generation)}>Check again</button>
            ) : null}
            <span class={`transaction-chip status-${status ?? 'unknown'}`}>{status ? chipText[status] : 'No session yet'}</span>
          </div>
        ) : null}
      </div>
      {transactions && (attention || transactionError) ? (
        <div class={`transaction-banner status-${status ?? 'unknown'}`} role="status">
          {attention && status ? <span class="transaction-status">{statusText[status]}{snapshot?.message ? ` · ${snapshot.message}` : ''}</span> : null}
          {transactionError ? <span class="error-text">{transactionError}</span> : null}
        </div>
      ) : null}
      <div class="editor-host" ref={host} />
      {controller.state.phase === 'failed' && controller.state.error ? (
        <div class="run-error" role="alert">{controller.state.error.message}</div>
      ) : null}
      <ResultsPanel controller={controller} />
      {prompt?.kind === 'parameters' ? (
        <ParametersDialog plan={prompt.plan} onAnswer={(values) => { setPrompt(null); prompt.answer(values); }} />
      ) : null}
      {prompt?.kind === 'approval' ? (
        <ApprovalDialog plan={prompt.plan} sql={prompt.sql} onAnswer={(ok) => { setPrompt(null); prompt.answer(ok); view.current?.focus(); }} />
      ) : null}
    </div>
  );
}
