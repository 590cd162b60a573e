import { describe, expect, it } from 'vitest';
import { wrapShell } from '../../../src/app/page/src/bridge';
import { Api } from '../../../src/app/page/src/api/commands';
import type { ConnectionTree } from '../../../src/app/page/src/api/types';
import { TreeStore, droppedWorkspaceIds, reorderedWorkspaceIds } from '../../../src/app/page/src/connections/tree_store';
import {
  formFromProfile, formProblems, newProfileForm, saveRequestOf, withoutSecrets,
} from '../../../src/app/page/src/connections/profile_form';
import { FakeShell } from '../support/fake_bridge';
import treeFixture from '../fixtures/connection_tree.json';

const tree = () => JSON.parse(JSON.stringify(treeFixture)) as ConnectionTree;
const [local, clients] = [treeFixture.workspaces[0].id, treeFixture.workspaces[1].id];
const profileId = treeFixture.workspaces[0].environments[0].connections[0].id;

describe('workspace order', () => {
  it.each<[string, string, number, string[] | null]>([
    ['down by one', local, 1, [clients, local]],
    ['up past the top stays at the top', local, -1, null],
    ['down past the end stays at the end', clients, 5, null],
    ['an unknown workspace', 'nope', 1, null],
  ])('moves %s', (_name, id, delta, expected) => {
    expect(reorderedWorkspaceIds(tree(), id, delta)).toEqual(expected);
  });

  it('drops a dragged workspace onto the place of another', () => {
    expect(droppedWorkspaceIds(tree(), clients, local)).toEqual([clients, local]);
    expect(droppedWorkspaceIds(tree(), local, local)).toBeNull();
  });
});

describe('the tree store', () => {
  it('follows connect answers and the backend\'s connection events', async () => {
    const fake = new FakeShell()
      .record('list_connection_tree', { ok: tree() })
      .record('connect_saved_profile', { ok: { profileId, state: 'connected', message: null } });
    const store = new TreeStore(new Api(wrapShell(fake)), wrapShell(fake));
    await store.load();
    await store.connect(profileId);
    expect(store.find(profileId)?.profile.state).toBe('connected');

    fake.emit('profile-connection-changed', {
      status: { profileId, state: 'offline', message: 'Connection lost. Reconnect to continue.' }, reason: 'lost',
    });
    expect(store.find(profileId)?.profile).toMatchObject({ state: 'offline', statusMessage: 'Connection lost. Reconnect to continue.' });

    fake.emit('profile-auto-connect-status', { profileId, state: 'offline', message: 'No database server accepted the connection at this host and port.' });
    expect(store.autoConnect.get(profileId)?.message).toBe('No database server accepted the connection at this host and port.');
    expect(fake.callsOf('connect_saved_profile')).toEqual([{ profileId }]);
  });

  it('leaves the tree as it was when a connect fails, and is no longer busy', async () => {
    const fake = new FakeShell()
      .record('list_connection_tree', { ok: tree() })
      .record('connect_saved_profile', { err: { code: 'connection_refused', message: 'No database server accepted the connection at this host and port.' } });
    const store = new TreeStore(new Api(wrapShell(fake)), wrapShell(fake));
    await store.load();
    await expect(store.connect(profileId)).rejects.toThrow('No database server accepted the connection at this host and port.');
    expect(store.busy.size).toBe(0);
    expect(store.find(profileId)?.profile.state).toBe('offline');
  });
});

describe('the profile form', () => {
  it('builds a new PostgreSQL profile\'s save request with the typed password and no other secret', () => {
    const form = { ...newProfileForm('postgresql', local, treeFixture.workspaces[0].environments[0].id, 'emerald'),
      customName: '  Orders  ', host: ' db.local ', port: '5433', database: 'orders', username: 'app', password: 's3cret', sslMode: 'require' };
    expect(formProblems(form)).toEqual([]);
    expect(saveRequestOf(form)).toEqual({
      profileId: null,
      workspace: { id: local, newName: null, color: 'emerald' },
      environment: { id: treeFixture.workspaces[0].environments[0].id, newName: null },
      customName: 'Orders',
      connection: {
        host: 'db.local', port: 5433, database: 'orders', username: 'app', password: 's3cret', sslMode: 'require',
        connectTimeoutSeconds: 10, sshTunnel: null, sqlserver: null, security: null, cloudAuth: null,
      },
      locked: true,
    });
  });

  it('edits a saved profile without its password: the field starts empty and an empty one sends null', () => {
    const summary = treeFixture.workspaces[0].environments[0].connections[0];
    const form = formFromProfile(summary as never, local, 'env', 'emerald');
    expect(form.password).toBe('');
    expect(form.passwordStored).toBe(true);
    const request = saveRequestOf(form);
    expect(request.profileId).toBe(summary.id);
    expect(request.locked).toBeNull();  // the lock is changed by its own command, never by an edit
    expect((request.connection as { password: unknown }).password).toBeNull();
  });

  it('asks for new workspace and environment names and sends them trimmed', () => {
    const form = { ...newProfileForm('sqlite', null, null), customName: 'Local file', sqlitePath: '/tmp/a.sqlite3' };
    expect(formProblems(form)).toEqual(['Choose a workspace or name a new one.', 'Choose an environment or name a new one.']);
    const named = { ...form, newWorkspaceName: ' Files ', newEnvironmentName: ' Dev ' };
    expect(formProblems(named)).toEqual([]);
    expect(saveRequestOf(named)).toMatchObject({
      workspace: { id: null, newName: 'Files' }, environment: { id: null, newName: 'Dev' }, connection: { path: '/tmp/a.sqlite3' },
    });
  });

  it.each([
    ['port 0', { port: '0' }, 'The port is a number from 1 to 65535.'],
    ['a port that is not a number', { port: '54x' }, 'The port is a number from 1 to 65535.'],
    ['a timeout over a minute', { connectTimeoutSeconds: '61' }, 'The connect timeout is 1 to 60 seconds.'],
    ['no host', { host: ' ' }, 'Enter the server host.'],
    ['a tunnel without its host', { useSsh: true, sshHost: '' }, 'Enter the SSH host.'],
  ])('refuses %s', (_name, patch, problem) => {
    const form = { ...newProfileForm('mysql', local, 'env'), customName: 'x', ...patch };
    expect(formProblems(form)).toContain(problem);
  });

  it('forgets every typed secret', () => {
    const form = { ...newProfileForm('sqlserver', local, 'env'), password: 'a', clientCertificatePassword: 'b', sshSecret: 'c' };
    expect(withoutSecrets(form)).toMatchObject({ password: '', clientCertificatePassword: '', sshSecret: '' });
  });
});
