// The results under an editor: one tab per result set, a Messages tab with each statement's
// outcome, row counts and notices, and the run's status line. Acknowledges the run's batches once
// the frame that shows them has been drawn.

import { useEffect, useState } from 'preact/hooks';
import type { RunController } from '../sql/run_controller';
import { ResultGrid } from './result_grid';
import { useSubscription } from './use_store';

const count = (n: number) => n.toLocaleString('en-US');

function afterNextFrame(callback: () => void) {
  if (document.visibilityState === 'hidden') {
    callback();
    return;
  }
  requestAnimationFrame(() => requestAnimationFrame(callback));
}

export function ResultsPanel({ controller }: { controller: RunController }) {
  useSubscription(controller);
  const state = controller.state;
  // null: the first result set, or the messages when there is none or the run failed.
  const [selected, setSelected] = useState<string | null>(null);
  useEffect(() => setSelected(null), [state.jobId]);

  // While this panel is shown it acknowledges batches itself, once they are drawn.
  useEffect(() => {
    controller.drawer = () => undefined;
    return () => {
      controller.drawer = null;
      controller.drawn();
    };
  }, [controller]);
  useEffect(() => {
    afterNextFrame(() => controller.drawn());
  }, [state.batchesReceived]);

  const sets = state.resultSets;
  const shownId = selected ?? (state.phase === 'failed' ? 'messages' : sets[0]?.resultSetId ?? 'messages');
  const shown = sets.find((set) => set.resultSetId === shownId) ?? null;
  const pick = (id: string) => setSelected(id);

  const rowsTotal = sets.reduce((sum, set) => sum + set.rowCount, 0);
  return (
    <section class="results" aria-label="Results" data-phase={state.phase}>
      <div class="results-tabs" role="tablist">
        {sets.map((set, index) => (
          <button type="button" role="tab" key={set.resultSetId} aria-selected={shown === set}
            class={shown === set ? 'tab active' : 'tab'} onClick={() => pick(set.resultSetId)}>
            Result {index + 1} <span class="badge">{count(set.rowCount)}</span>
          </button>
        ))}
        <button type="button" role="tab" aria-selected={!shown} class={!shown ? 'tab active' : 'tab'}
          onClick={() => pick('messages')}>Messages</button>
      </div>
      <div class="results-body">
        {shown ? <ResultGrid key={shown.resultSetId} set={shown} rowCount={shown.rowCount} /> : <Messages controller={controller} />}
      </div>
      <div class="run-status" role="status" aria-live="polite">
        <span class={`phase phase-${state.phase}`}>{phaseLabel[state.phase]}</span>
        <span class="row-count" data-rows={rowsTotal}>{count(rowsTotal)} {rowsTotal === 1 ? 'row' : 'rows'}</span>
        {state.elapsedMs !== null ? <span>{count(state.elapsedMs)} ms</span> : null}
        {state.rowLimitReached ? <span class="warning">Row limit reached</span> : null}
        {state.message && state.phase !== 'failed' ? <span class="note">{state.message}</span> : null}
      </div>
    </section>
  );
}

const phaseLabel: Record<string, string> = {
  idle: 'Ready',
  preparing: 'Preparing…',
  running: 'Running…',
  cancelling: 'Cancelling…',
  completed: 'Completed',
  failed: 'Failed',
  cancelled: 'Cancelled',
};

function Messages({ controller }: { controller: RunController }) {
  const state = controller.state;
  return (
    <div class="messages">
      {state.phase === 'failed' && state.error ? <p class="error-text" role="alert">{state.error.message}</p> : null}
      {state.statements.map((statement, index) => (
        <div class={`statement statement-${statement.status}`} key={statement.statementId}>
          <div class="statement-head">
            <strong>Statement {index + 1}</strong> {statement.status}
            {statement.rowsAffected !== null ? <span> · {count(statement.rowsAffected)} rows affected</span> : null}
            <span> · {count(statement.elapsedMs)} ms</span>
          </div>
          {statement.message ? <div class="statement-message">{statement.message}</div> : null}
          {statement.error ? (
            <div class="statement-error">
              {statement.error.code ? <span>SQLSTATE {statement.error.code}</span> : null}
              {statement.error.detail ? <div>Detail: {statement.error.detail}</div> : null}
              {statement.error.hint ? <div>Hint: {statement.error.hint}</div> : null}
            </div>
          ) : null}
          {statement.notices.map((notice, i) => <div class="notice" key={i}>{notice}</div>)}
        </div>
      ))}
      {state.statements.length === 0 && state.phase !== 'failed' ? <p class="muted">No messages.</p> : null}
    </div>
  );
}
