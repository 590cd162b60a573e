import type { Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import { callsOf, closeBrowser, emit, keepScreenshot, openPage } from './harness';
import { answers, fullBackend, profile, tree } from './scenarios';

afterAll(closeBrowser);

const workspaceNames = (page: Page) =>
  page.locator('.workspace').evaluateAll((items) => items.map((item) => item.getAttribute('data-workspace')));

describe('the connection tree', () => {
  it('creates a workspace with a palette colour, reorders by keys and deletes only after confirmation', async () => {
    const { page, errors, close } = await openPage(fullBackend());
    await page.waitForSelector('.workspace[data-workspace="Clients"]');

    await page.getByRole('button', { name: 'New workspace' }).click();
    await page.locator('#workspace-name').fill('  Analytics ');
    await page.getByRole('radio', { name: 'violet-soft' }).check();
    await page.locator('#workspace-dialog').getByRole('button', { name: 'Create' }).click();
    await expect.poll(() => callsOf(page, 'create_workspace')).toEqual([{ request: { name: '  Analytics ', color: 'violet-soft' } }]);

    // Alt+Down moves the first workspace below the second; the answer's order is shown.
    await page.locator('.workspace[data-workspace="Local"] .workspace-row').focus();
    await page.keyboard.press('Alt+ArrowDown');
    await expect.poll(() => workspaceNames(page)).toEqual(['Clients', 'Local']);
    expect(await callsOf(page, 'reorder_workspaces')).toEqual([{ workspaceIds: [tree.workspaces[1].id, tree.workspaces[0].id] }]);

    await page.locator('.workspace[data-workspace="Local"] .workspace-row').focus();
    await page.keyboard.press('Delete');
    await page.waitForSelector('#delete-workspace');
    await page.keyboard.press('Escape');
    expect(await callsOf(page, 'delete_workspace')).toEqual([]);
    await page.locator('.workspace[data-workspace="Local"] .workspace-row').focus();
    await page.keyboard.press('Delete');
    await page.locator('#delete-workspace').getByRole('button', { name: 'Delete' }).click();
    await expect.poll(() => workspaceNames(page)).toEqual(['Clients']);
    expect(await callsOf(page, 'delete_workspace')).toEqual([{ workspaceId: tree.workspaces[0].id }]);
    expect(errors).toEqual([]);
    await close();
  });

  it('shows a refused rename with the backend\'s message', async () => {
    const { page, close } = await openPage(fullBackend({
      record: { update_workspace: [{ err: { code: 'duplicate_workspace_name', message: 'A workspace with this name already exists.' } }] },
    }));
    await page.locator('.workspace[data-workspace="Clients"] .workspace-row').focus();
    await page.keyboard.press('F2');
    await page.locator('#workspace-name').fill('local');
    await page.locator('#workspace-dialog').getByRole('button', { name: 'Save' }).click();
    await page.getByText('A workspace with this name already exists.').waitFor();
    expect(await callsOf(page, 'update_workspace')).toEqual([{ workspaceId: tree.workspaces[1].id, request: { name: 'local', color: 'violet' } }]);
    await close();
  });

  it('connects and disconnects a profile and follows the backend\'s connection events', async () => {
    const { page, close } = await openPage(fullBackend());
    const row = page.locator(`.profile[data-profile="${profile.customName}"]`);
    await row.waitFor();
    expect(await row.getAttribute('data-state')).toBe('offline');
    await row.locator('.profile-row').hover();
    await row.getByRole('button', { name: `Connect ${profile.customName}` }).click();
    await expect.poll(() => row.getAttribute('data-state')).toBe('connected');
    expect(await callsOf(page, 'connect_saved_profile')).toEqual([{ profileId: profile.id }]);
    await row.getByRole('button', { name: `Disconnect ${profile.customName}` }).click();
    await expect.poll(() => row.getAttribute('data-state')).toBe('offline');
    expect(await callsOf(page, 'disconnect_saved_profile')).toEqual([{ profileId: profile.id }]);
    expect(await row.locator('.profile-status').textContent()).toBe('Disconnected');

    await row.getByRole('button', { name: `Connect ${profile.customName}` }).click();
    await expect.poll(() => row.getAttribute('data-state')).toBe('connected');
    await emit(page, 'profile-connection-changed', {
      status: { profileId: profile.id, state: 'offline', message: 'Disconnected after 15 minutes without activity.' }, reason: 'idle',
    });
    await expect.poll(() => row.getAttribute('data-state')).toBe('offline');
    expect(await row.locator('.profile-status').textContent()).toBe('Disconnected after 15 minutes without activity.');
    await close();
  });

  it('renames a profile in place and moves it to another environment by dragging', async () => {
    const { page, errors, close } = await openPage(fullBackend());
    const row = page.locator(`.profile[data-profile="${profile.customName}"]`);
    await row.locator('.profile-row').focus();
    await page.keyboard.press('F2');
    await page.locator('#profile-new-name').fill('Local PG 15');
    await page.keyboard.press('Enter');
    await expect.poll(() => callsOf(page, 'update_connection_profile_details')).toEqual([{
      request: {
        profileId: profile.id,
        workspace: { id: tree.workspaces[0].id, newName: null, color: 'emerald' },
        environment: { id: tree.workspaces[0].environments[0].id, newName: null },
        customName: 'Local PG 15',
      },
    }]);
    await row.dragTo(page.locator('.workspace[data-workspace="Clients"] .environment-row'));
    await expect.poll(() => callsOf(page, 'move_connection_profile')).toEqual([
      { profileId: profile.id, workspaceId: tree.workspaces[1].id, environmentId: tree.workspaces[1].environments[0].id },
    ]);
    expect(await callsOf(page, 'reorder_workspaces')).toEqual([]);
    expect(errors).toEqual([]);
    await close();
  });

  it('reorders workspaces by dragging one onto another', async () => {
    const { page, close } = await openPage(fullBackend());
    await page.locator('.workspace[data-workspace="Clients"] .workspace-row')
      .dragTo(page.locator('.workspace[data-workspace="Local"] .workspace-row'));
    await expect.poll(() => callsOf(page, 'reorder_workspaces')).toEqual([{ workspaceIds: [tree.workspaces[1].id, tree.workspaces[0].id] }]);
    await close();
  });

  it('locks a profile and deletes one only after confirmation', async () => {
    const { page, close } = await openPage(fullBackend());
    const row = page.locator(`.profile[data-profile="${profile.customName}"]`);
    await row.locator('.profile-row').hover();
    await row.getByRole('button', { name: `Lock ${profile.customName}` }).click();
    await expect.poll(() => row.getAttribute('data-locked')).toBe('true');
    expect(await callsOf(page, 'set_connection_lock')).toEqual([{ profileId: profile.id, locked: true }]);
    await row.locator('.profile-row').focus();
    await page.keyboard.press('Delete');
    await page.locator('#delete-profile').getByRole('button', { name: 'Delete' }).click();
    await expect.poll(() => callsOf(page, 'delete_connection_profile')).toEqual([{ profileId: profile.id }]);
    await close();
  });
});

describe('the profile editor', () => {
  async function fillPostgres(page: Page) {
    await page.getByRole('button', { name: 'New connection' }).click();
    await page.locator('#profile-name').fill('Orders');
    await page.locator('#profile-host').fill('127.0.0.1');
    await page.locator('#profile-port').fill('5433');
    await page.locator('#profile-database').fill('orders');
    await page.locator('#profile-username').fill('app');
    await page.locator('#profile-password').fill('s3cret-typed');
    await page.locator('#profile-ssl').selectOption('require');
    // New profiles start locked; this one is to take writes.
    expect(await page.getByLabel('Lock: only read-only SQL runs').isChecked()).toBe(true);
    await page.getByLabel('Lock: only read-only SQL runs').uncheck();
  }

  it('tests and saves a PostgreSQL profile with the keys the backend reads, and forgets the typed password', async () => {
    const { page, errors, close } = await openPage(fullBackend());
    await page.waitForSelector('nav.sidebar');
    await fillPostgres(page);
    expect(await page.locator('#profile-password').getAttribute('type')).toBe('password');
    await page.getByRole('button', { name: 'Test connection' }).click();
    await page.getByText('Connected to ondrel · 127.0.0.1 (15.18) in 23 ms').waitFor();
    const connection = {
      host: '127.0.0.1', port: 5433, database: 'orders', username: 'app', password: 's3cret-typed', sslMode: 'require',
      connectTimeoutSeconds: 10, sshTunnel: null, sqlserver: null, security: null, cloudAuth: null,
    };
    expect(await callsOf(page, 'test_postgres_connection')).toEqual([{ request: connection }]);
    await keepScreenshot(page, 'profile-editor');

    await page.getByRole('button', { name: 'Save' }).click();
    await page.waitForSelector('.profile-editor', { state: 'detached' });
    expect(await callsOf(page, 'save_postgres_profile')).toEqual([{
      request: {
        profileId: null,
        workspace: { id: tree.workspaces[0].id, newName: null, color: 'emerald' },
        environment: { id: tree.workspaces[0].environments[0].id, newName: null },
        customName: 'Orders', connection, locked: false,
      },
    }]);
    // The tree is read again; the password is nowhere in the page any more.
    expect((await callsOf(page, 'list_connection_tree')).length).toBeGreaterThan(1);
    expect(await page.content()).not.toContain('s3cret-typed');
    expect(errors).toEqual([]);
    await close();
  });

  it('offers to activate secure storage when a save needs it, then saves', async () => {
    const { page, close } = await openPage(fullBackend({
      record: {
        save_postgres_profile: [{ err: answers.secureStorageRequired }, { ok: answers.profileChange }],
        activate_secure_storage: [{ ok: 'secured' }],
      },
    }));
    await page.waitForSelector('nav.sidebar');
    await fillPostgres(page);
    await page.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Secure storage must be activated before saving a connection.').waitFor();
    await page.getByRole('button', { name: 'Activate secure storage' }).click();
    await expect.poll(() => callsOf(page, 'activate_secure_storage')).toEqual([{}]);
    await page.getByRole('button', { name: 'Save' }).click();
    await page.waitForSelector('.profile-editor', { state: 'detached' });
    expect((await callsOf(page, 'save_postgres_profile')).length).toBe(2);
    await close();
  });

  it('edits a saved profile without showing its password, and keeps it when left empty', async () => {
    const { page, close } = await openPage(fullBackend());
    const row = page.locator(`.profile[data-profile="${profile.customName}"] .profile-row`);
    await row.focus();
    await page.keyboard.press('Control+e');
    expect(await page.locator('#profile-password').inputValue()).toBe('');
    expect(await page.locator('#profile-password').getAttribute('placeholder')).toBe('Stored: leave empty to keep it');
    expect(await page.locator('#profile-engine').isDisabled()).toBe(true);
    await page.getByRole('button', { name: 'Save' }).click();
    await expect.poll(async () => (await callsOf(page, 'save_postgres_profile')).length).toBe(1);
    const [{ request }] = await callsOf(page, 'save_postgres_profile');
    expect(request).toMatchObject({ profileId: profile.id, locked: null, connection: { password: null, host: profile.host } });
    await close();
  });

  it.each([
    ['MySQL', 'mysql', 'save_mysql_profile', '3306'],
    ['MariaDB', 'mariadb', 'save_mariadb_profile', '3306'],
    ['SQL Server', 'sqlserver', 'save_sqlserver_profile', '1433'],
  ])('saves a %s profile through its own command', async (_label, engine, command, port) => {
    const { page, close } = await openPage(fullBackend({ record: { [command]: [{ ok: answers.profileChange }] } }));
    await page.waitForSelector('nav.sidebar');
    await page.getByRole('button', { name: 'New connection' }).click();
    await page.locator('#profile-engine').selectOption(engine);
    expect(await page.locator('#profile-port').inputValue()).toBe(port);
    await page.locator('#profile-name').fill('Other');
    await page.getByRole('button', { name: 'Save' }).click();
    await expect.poll(async () => (await callsOf(page, command)).length).toBe(1);
    await close();
  });

  it('saves a SQLite profile with only its file', async () => {
    const { page, close } = await openPage(fullBackend({ record: { save_sqlite_profile: [{ ok: answers.profileChange }] } }));
    await page.waitForSelector('nav.sidebar');
    await page.getByRole('button', { name: 'New connection' }).click();
    await page.locator('#profile-engine').selectOption('sqlite');
    expect(await page.locator('#profile-host').count()).toBe(0);
    await page.locator('#profile-name').fill('Notes');
    await page.locator('#profile-path').fill('/tmp/notes.sqlite3');
    await page.getByRole('button', { name: 'Save' }).click();
    await expect.poll(async () => ((await callsOf(page, 'save_sqlite_profile'))[0]?.request as { connection?: unknown })?.connection)
      .toEqual({ path: '/tmp/notes.sqlite3' });
    await close();
  });
});
