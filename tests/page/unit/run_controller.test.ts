import { describe, expect, it } from 'vitest';
import { wrapShell } from '../../../src/app/page/src/bridge';
import { Api } from '../../../src/app/page/src/api/commands';
import { RunController, type RunPrompts } from '../../../src/app/page/src/sql/run_controller';
import { SqlEventHub } from '../../../src/app/page/src/sql/sql_events';
import { FakeShell, serveRows } from '../support/fake_bridge';
import plans from '../fixtures/plans.json';
import answers from '../fixtures/answers.json';

const noPrompts: RunPrompts = {
  parameters: async () => { throw new Error('no parameters expected'); },
  approve: async () => { throw new Error('no approval expected'); },
};

function setup(prompts: RunPrompts = noPrompts) {
  const fake = new FakeShell();
  const api = new Api(wrapShell(fake));
  const hub = new SqlEventHub(wrapShell(fake));
  const controller = new RunController(api, hub, prompts);
  return { fake, controller };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
async function until(done: () => boolean) {
  for (let i = 0; i < 1000 && !done(); i++) await settle();
  expect(done()).toBe(true);
}

const options = { profileId: 'p', editorId: 'e', sql: 'select * from generate_series(1, 2500)', scope: 'script' as const };

describe('a SQL run', () => {
  it('prepares, starts, takes every batch in order (including those sent before the start answered) and ends', async () => {
    const { fake, controller } = setup();
    fake.record('prepare_sql', { ok: plans.select });
    const streams = serveRows(fake, { total: 2500, batchSize: 1000, columns: ['n'], row: (i) => [{ kind: 'number', value: String(i + 1) }] });
    await controller.run({ ...options, batchSize: 1000 });
    await until(() => controller.state.phase === 'completed');

    expect(fake.callsOf('prepare_sql')).toEqual([{ request: { profileId: 'p', sql: options.sql, editorId: 'e', scope: 'script' } }]);
    expect(fake.callsOf('start_sql_query')).toEqual([{ request: { planId: plans.select.planId, approved: false, parameters: [], batchSize: 1000 } }]);
    const [set] = controller.state.resultSets;
    expect(set.rowCount).toBe(2500);
    expect(set.value(2499, 0)).toEqual({ kind: 'number', value: '2500' });
    // Each batch acknowledged once, with the keys the backend reads.
    expect(streams[0].acknowledged).toEqual([1, 2, 3]);
    expect(fake.callsOf('ack_sql_query_batch')[0]).toEqual({
      request: { protocolVersion: 2, jobId: 'job-1', generation: 'gen-1', statementId: 'stmt-1', resultSetId: 'stmt-1:result-1', sequence: 1 },
    });
  });

  it('holds acknowledgements while a grid draws, so the backend never runs more than three batches ahead', async () => {
    const { fake, controller } = setup();
    fake.record('prepare_sql', { ok: plans.select });
    const streams = serveRows(fake, { total: 10_000, batchSize: 1000, columns: ['n'], row: (i) => [String(i)] });
    controller.drawer = () => undefined;
    await controller.run(options);
    await until(() => controller.state.batchesReceived === 3);
    await settle();
    expect(controller.state.batchesReceived).toBe(3);
    expect(fake.callsOf('ack_sql_query_batch')).toHaveLength(0);
    controller.drawn();
    await until(() => controller.state.batchesReceived === 6);
    expect(streams[0].acknowledged).toEqual([1, 2, 3]);
  });

  it('cancels a running job with its identity and ends as cancelled', async () => {
    const { fake, controller } = setup();
    fake.record('prepare_sql', { ok: plans.select });
    const streams = serveRows(fake, { total: 0, batchSize: 1000, columns: [], row: () => [], holdEnd: true });
    await controller.run(options);
    expect(controller.state.phase).toBe('running');
    await controller.cancel();
    await until(() => controller.state.phase === 'cancelled');
    expect(fake.callsOf('cancel_sql')).toEqual([{ request: { jobId: 'job-1', generation: 'gen-1' } }]);
    expect(streams[0].cancelled).toBe(true);
  });

  it('cancelled while preparing: nothing starts', async () => {
    const { fake, controller } = setup();
    let release: (value: unknown) => void = () => undefined;
    fake.handle('prepare_sql', () => new Promise((resolve) => { release = () => resolve({ ok: plans.select }); }));
    serveRows(fake, { total: 10, batchSize: 1000, columns: ['n'], row: () => ['1'] });
    const running = controller.run(options);
    await settle();
    await controller.cancel();
    release(null);
    await running;
    expect(controller.state.phase).toBe('cancelled');
    expect(fake.callsOf('start_sql_query')).toHaveLength(0);
  });

  it.each([
    ['declined: the plan is not started', false, 0],
    ['confirmed: the plan starts approved', true, 1],
  ])('asks approval for a high-risk plan, %s', async (_name, confirmed, starts) => {
    const seen: string[] = [];
    const { fake, controller } = setup({ ...noPrompts, approve: async (plan) => { seen.push(plan.statements[0].reason); return confirmed; } });
    fake.record('prepare_sql', { ok: plans.drop });
    serveRows(fake, { total: 0, batchSize: 1000, columns: [], row: () => [] });
    await controller.run({ ...options, sql: 'drop table important;' });
    expect(seen).toEqual(['DROP TABLE removes a table and its data.']);
    expect(fake.callsOf('start_sql_query')).toHaveLength(starts);
    if (starts) expect((fake.callsOf('start_sql_query')[0].request as { approved: boolean }).approved).toBe(true);
  });

  it('sends the parameter values the user gave, with their kinds', async () => {
    const values = [{ key: '$1', value: '42', kind: 'number' as const }, { key: ':name', value: null, kind: 'null' as const }];
    const { fake, controller } = setup({ ...noPrompts, parameters: async () => values });
    fake.record('prepare_sql', { ok: plans.parameters });
    serveRows(fake, { total: 1, batchSize: 1000, columns: ['n'], row: () => ['42'] });
    await controller.run(options);
    expect((fake.callsOf('start_sql_query')[0].request as { parameters: unknown }).parameters).toEqual(values);
  });

  it('says so when the cursor is on no statement, without starting anything', async () => {
    const { fake, controller } = setup();
    fake.record('prepare_sql', { ok: plans.empty });
    await controller.run({ ...options, scope: 'currentStatement', cursorOffset: 5 });
    expect(controller.state.message).toBe('There is no statement at the cursor.');
    expect(fake.callsOf('start_sql_query')).toHaveLength(0);
    expect((fake.callsOf('prepare_sql')[0].request as { cursorOffset: number }).cursorOffset).toBe(5);
  });

  it('points a failed statement at its position in the editor, shifted for a selection run', async () => {
    const { fake, controller } = setup();
    fake.record('prepare_sql', { ok: plans.select });
    fake.handle('start_sql_query', (_args, shell) => {
      shell.emit('sql-query-failed', answers.syntaxFailure);
      return { ok: { protocolVersion: 2, jobId: 'job-1', generation: 'gen-1', editorId: 'e', profileId: 'p' } };
    });
    await controller.run({ ...options, scope: 'selection', baseOffset: 100 });
    await until(() => controller.state.phase === 'failed');
    expect(controller.state.error).toEqual({ message: 'syntax error at or near "selec"', from: 110, to: 110 });
    expect(controller.state.statements[0].startOffset).toBe(110);
  });

  it('answers a refused start with the backend\'s message', async () => {
    const { fake, controller } = setup();
    fake.record('prepare_sql', { ok: plans.select });
    fake.record('start_sql_query', { err: { code: 'connection_locked', message: 'This connection is locked and only read-only SQL can run.' } });
    await controller.run(options);
    expect(controller.state.phase).toBe('failed');
    expect(controller.state.message).toBe('This connection is locked and only read-only SQL can run.');
  });

  it('ignores messages of another generation of the same job', async () => {
    const { fake, controller } = setup();
    fake.record('prepare_sql', { ok: plans.select });
    fake.record('start_sql_query', { ok: { protocolVersion: 2, jobId: 'job-1', generation: 'gen-2', editorId: 'e', profileId: 'p' } });
    await controller.run(options);
    fake.emit('sql-query-complete', { ...answers.syntaxFailure, generation: 'gen-1' });
    expect(controller.state.phase).toBe('running');
  });
});

describe('the run event hub', () => {
  it('keeps only a bounded number of unclaimed jobs', () => {
    const fake = new FakeShell();
    const hub = new SqlEventHub(wrapShell(fake));
    for (let i = 0; i < 40; i++) fake.emit('sql-query-complete', { jobId: `job-${i}`, generation: 'g' });
    const seen: string[] = [];
    hub.claim('job-0', () => seen.push('job-0'));
    hub.claim('job-39', () => seen.push('job-39'));
    expect(seen).toEqual(['job-39']);
  });
});
