// Bundled into the page before its own scripts in the browser tests: window.__ONDREL__ is a
// FakeShell set up from the scenario the test passes, and window.__FAKE__ lets the test reach it.

import { type Answer, FakeShell, type RowStream, serveRows } from './fake_bridge';

export interface Scenario {
  record: Record<string, Answer[]>;
  rows?: { total: number; batchSize: number; holdEnd?: boolean };
  failure?: unknown;
}

declare global {
  interface Window {
    __ONDREL__: FakeShell;
    __FAKE__: { shell: FakeShell; streams: RowStream[] };
    __FAKE_SETUP__: (scenario: Scenario) => void;
  }
}

window.__FAKE_SETUP__ = (scenario: Scenario) => {
  const shell = new FakeShell();
  for (const [command, answers] of Object.entries(scenario.record)) shell.record(command, ...answers);
  let streams: RowStream[] = [];
  if (scenario.rows) {
    streams = serveRows(shell, {
      ...scenario.rows, columns: ['n', 'label'],
      row: (i) => [{ kind: 'number', value: String(i + 1) }, i % 7 === 0 ? { kind: 'null' } : { kind: 'text', value: `row ${i + 1}` }],
    });
  }
  if (scenario.failure) {
    shell.handle('start_sql_query', (_args, fake) => {
      fake.emit('sql-query-failed', scenario.failure);
      return { ok: { protocolVersion: 2, jobId: 'job-1', generation: 'gen-1', editorId: 'e', profileId: 'p' } };
    });
  }
  Object.defineProperty(window, '__ONDREL__', { value: shell });
  window.__FAKE__ = { shell, streams };
};
