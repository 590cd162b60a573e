import { describe, expect, it } from 'vitest';
import { CommandError, wrapShell } from '../../../src/app/page/src/bridge';
import { isRegistered, probeFeatures } from '../../../src/app/page/src/api/availability';
import { FakeShell } from '../support/fake_bridge';
import answers from '../fixtures/answers.json';
import tree from '../fixtures/connection_tree.json';

describe('the bridge wrapper', () => {
  it.each([
    ['an error object keeps its code', answers.storeCorrupt, 'database_corrupt', "Ondrel's encrypted local data could not be verified.", false],
    ['a plain text has no code', 'invalid args `request` for command `prepare_sql`', null, 'invalid args `request` for command `prepare_sql`', false],
    ['the shell refusing an unknown command', 'Command prepare_sql not found', null, 'Command prepare_sql not found', true],
  ])('%s', async (_name, rejection, code, message, unknown) => {
    const fake = new FakeShell().handle('prepare_sql', () => ({ err: rejection }));
    const failure = await wrapShell(fake).invoke('prepare_sql', { request: {} }).catch((error: CommandError) => error) as CommandError;
    expect(failure).toBeInstanceOf(CommandError);
    expect(failure.code).toBe(code);
    expect(failure.message).toBe(message);
    expect(failure.isUnknownCommand).toBe(unknown);
  });

  it('does not mistake another command\'s "not found" for its own', async () => {
    const fake = new FakeShell().handle('connect_saved_profile', () => ({ err: 'Command list_connection_tree not found' }));
    const failure = await wrapShell(fake).invoke('connect_saved_profile', {}).catch((error: CommandError) => error) as CommandError;
    expect(failure.isUnknownCommand).toBe(false);
  });
});

describe('feature probing', () => {
  it('shows a feature only when every command it needs is registered, and never runs a command that acts', async () => {
    const fake = new FakeShell()
      .record('list_connection_tree', { ok: tree })
      .record('prepare_sql', { ok: null })
      .record('start_sql_query', { ok: null })
      .record('ack_sql_query_batch', { ok: null });  // cancel_sql missing: no SQL runs
    for (const name of ['create_workspace', 'update_workspace', 'reorder_workspaces', 'delete_workspace',
      'move_connection_profile', 'update_connection_profile_details', 'delete_connection_profile']) {
      fake.record(name, { err: 'must not run' });
    }
    const capabilities = await probeFeatures(wrapShell(fake));
    expect(capabilities).toEqual({
      features: {
        connectionTree: true, connect: false, profileEditor: false, sqlRuns: false, transactions: false,
        transactionRecords: false, connectionLock: false,
      },
      savable: [], testable: [], ssh: false,
    });
    // Only the read-only listing ran; every other command got arguments that cannot be decoded.
    expect(fake.calls).toEqual([{ command: 'list_connection_tree', args: {} }]);
    expect(fake.probes).toContain('create_workspace');
    expect(fake.probes).toContain('cancel_sql');
  });

  it('offers each engine whose save command is registered, and its test only when that is registered too', async () => {
    const fake = new FakeShell()
      .record('save_postgres_profile', { ok: null }).record('test_postgres_connection', { ok: null })
      .record('save_sqlite_profile', { ok: null });
    const capabilities = await probeFeatures(wrapShell(fake));
    expect(capabilities.features.profileEditor).toBe(true);
    expect(capabilities.savable).toEqual(['postgresql', 'sqlite']);
    expect(capabilities.testable).toEqual(['postgresql']);
  });

  it('counts an argument error or any backend error as registered', async () => {
    const fake = new FakeShell().record('cancel_sql', { err: { code: 'sql_plan_expired', message: 'x' } });
    expect(await isRegistered(wrapShell(fake), 'cancel_sql')).toBe(true);
    expect(await isRegistered(wrapShell(fake), 'prepare_sql')).toBe(false);
  });
});
