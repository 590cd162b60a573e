import type { Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import { callsOf, closeBrowser, keepScreenshot, openPage } from './harness';
import { answers, fullBackend, ok, plans, profile } from './scenarios';
import type { Scenario } from '../support/browser_fake';

afterAll(closeBrowser);

async function openEditor(scenario: Scenario, sql: string) {
  const opened = await openPage(scenario);
  const { page } = opened;
  // Keyboard first: Enter on a profile of the tree opens an editor on it.
  await page.locator('.profile[data-profile="Local PG"] .profile-row').focus();
  await page.keyboard.press('Enter');
  const editor = page.locator('.cm-content');
  await editor.waitFor();
  await editor.click();
  await page.keyboard.insertText(sql);
  return opened;
}

const prepared = (page: Page) => callsOf(page, 'prepare_sql').then((calls) => calls.map((call) => call.request as Record<string, unknown>));
const rowCount = (page: Page) => page.locator('.row-count').getAttribute('data-rows').then(Number);

describe('the SQL editor', () => {
  it('runs the script with Ctrl+Enter and the statement at the cursor with Ctrl+Shift+Enter', async () => {
    const sql = 'select 1;\nselect * from generate_series(1, 50);';
    const { page, errors, close } = await openEditor(fullBackend({ rows: { total: 50, batchSize: 1000 } }), sql);
    await page.keyboard.press('Control+Enter');
    await page.waitForSelector('.results[data-phase="completed"]');
    await page.keyboard.press('Control+Home');  // cursor to the start of the text
    await page.keyboard.press('Control+Shift+Enter');
    await expect.poll(async () => (await prepared(page)).length).toBe(2);
    const [script, current] = await prepared(page);
    expect(script).toEqual({ profileId: profile.id, sql, editorId: expect.any(String), scope: 'script' });
    expect(current).toEqual({ profileId: profile.id, sql, editorId: script.editorId, scope: 'currentStatement', cursorOffset: 0 });
    expect(errors).toEqual([]);
    await close();
  });

  it('runs only the selection, with its own text', async () => {
    const { page, close } = await openEditor(fullBackend({ rows: { total: 1, batchSize: 1000 } }), 'select 1;\nselect 2;');
    await page.keyboard.press('Shift+Home');  // selects "select 2;"
    await page.keyboard.press('Control+Enter');
    await expect.poll(async () => (await prepared(page))[0]?.sql).toBe('select 2;');
    expect((await prepared(page))[0].scope).toBe('selection');
    await close();
  });

  it('shows the rows with their kinds and NULL apart from text, counts them and acknowledges every batch', async () => {
    const { page, errors, close } = await openEditor(fullBackend({ rows: { total: 2500, batchSize: 1000 } }), 'select * from t;');
    await page.keyboard.press('Control+Enter');
    await page.waitForSelector('.results[data-phase="completed"]');
    expect(await rowCount(page)).toBe(2500);
    const first = page.locator('.grid-row[data-row="0"] [role="gridcell"]');
    expect(await first.allTextContents()).toEqual(['1', 'NULL']);
    expect(await first.nth(0).getAttribute('class')).toContain('numeric');
    expect(await first.nth(1).getAttribute('class')).toContain('value-null');
    expect(await page.locator('.grid-row[data-row="1"] [role="gridcell"]').allTextContents()).toEqual(['2', 'row 2']);
    const acks = (await callsOf(page, 'ack_sql_query_batch')).map((call) => (call.request as { sequence: number }).sequence);
    expect(acks).toEqual([1, 2, 3]);
    await keepScreenshot(page, 'grid-2500-rows');
    expect(errors).toEqual([]);
    await close();
  });

  it('streams 1,000,000 rows without moving the layout, and scrolls to the last row', async () => {
    const { page, errors, close } = await openEditor(fullBackend({ rows: { total: 1_000_000, batchSize: 5000 } }), 'select * from big;');
    const boxes = () => page.evaluate(() => ['.toolbar', '.editor-host', '.results-tabs', '.grid-header', '.run-status']
      .map((selector) => { const box = document.querySelector(selector)?.getBoundingClientRect(); return box ? [box.top, box.height] : null; }));
    await page.keyboard.press('Control+Enter');
    await page.waitForSelector('.grid-header');
    const early = await boxes();
    expect(await rowCount(page)).toBeLessThan(1_000_000);  // still streaming
    await page.waitForSelector('.results[data-phase="completed"]', { timeout: 120_000 });
    expect(await boxes()).toEqual(early);
    expect(await rowCount(page)).toBe(1_000_000);
    expect(await page.locator('.grid-row').count()).toBeLessThan(80);  // only the rows in view exist

    const acks = (await callsOf(page, 'ack_sql_query_batch')).map((call) => (call.request as { sequence: number }).sequence);
    expect(acks).toEqual(Array.from({ length: 200 }, (_, i) => i + 1));

    await page.locator('.grid-viewport').focus();
    await page.keyboard.press('Control+End');
    await page.waitForSelector('.grid-row[data-row="999999"]');
    expect(await page.locator('.grid-row[data-row="999999"] [role="gridcell"]').first().textContent()).toBe('1000000');
    const last = await page.locator('.grid-row[data-row="999999"]').boundingBox();
    const view = await page.locator('.grid-viewport').boundingBox();
    expect(last && view && last.y + last.height <= view.y + view.height + 1).toBe(true);
    // Half way down by the scroll bar shows rows from the middle.
    await page.locator('.grid-viewport').evaluate((element) => { element.scrollTop = (element.scrollHeight - element.clientHeight) / 2; });
    await expect.poll(async () => Number(await page.locator('.grid-row').first().getAttribute('data-row'))).toBeGreaterThan(400_000);
    await keepScreenshot(page, 'grid-1000000-rows');
    expect(errors).toEqual([]);
    await close();
  });

  it('cancels a running query with Esc', async () => {
    const { page, close } = await openEditor(fullBackend({ rows: { total: 0, batchSize: 1000, holdEnd: true } }), 'select pg_sleep(30);');
    await page.keyboard.press('Control+Enter');
    await page.waitForSelector('.results[data-phase="running"]');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.results[data-phase="cancelled"]');
    expect(await callsOf(page, 'cancel_sql')).toEqual([{ request: { jobId: 'job-1', generation: 'gen-1' } }]);
    await close();
  });

  it('asks before running a DROP and runs it approved only when confirmed', async () => {
    const scenario = fullBackend({ rows: { total: 0, batchSize: 1000 }, record: { prepare_sql: ok(plans.drop) } });
    const { page, close } = await openEditor(scenario, 'drop table important;');
    await page.keyboard.press('Control+Enter');
    await page.waitForSelector('#approval');
    expect(await page.locator('#approval .risk-reason').textContent()).toBe('DROP TABLE removes a table and its data.');
    expect(await page.locator('#approval code').textContent()).toBe('drop table important;');
    await keepScreenshot(page, 'approval');
    await page.keyboard.press('Escape');
    expect(await callsOf(page, 'start_sql_query')).toEqual([]);
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+Enter');
    await page.locator('#approval').getByRole('button', { name: 'Run anyway' }).click();
    await expect.poll(() => callsOf(page, 'start_sql_query')).toEqual([
      { request: { planId: plans.drop.planId, approved: true, parameters: [], batchSize: 5000 } },
    ]);
    await close();
  });

  it('asks for parameter values and sends them with their kinds', async () => {
    const scenario = fullBackend({ rows: { total: 1, batchSize: 1000 }, record: { prepare_sql: ok(plans.parameters) } });
    const { page, close } = await openEditor(scenario, 'select * from t where id = $1 and name = :name;');
    await page.keyboard.press('Control+Enter');
    await page.waitForSelector('#parameters');
    expect(await page.locator('#parameters label[for="param-$1"]').textContent()).toBe('$1 integer');
    await page.locator('#param-\\$1').fill('42');
    await page.locator('#parameters .parameter').nth(1).getByLabel('NULL').check();
    await page.locator('#parameters').getByRole('button', { name: 'Run' }).click();
    await expect.poll(async () => ((await callsOf(page, 'start_sql_query'))[0]?.request as { parameters?: unknown })?.parameters)
      .toEqual([{ key: '$1', value: '42', kind: 'number' }, { key: ':name', value: null, kind: 'null' }]);
    await close();
  });

  it('marks the position of an error in the editor and shows the message', async () => {
    const scenario = fullBackend({ failure: answers.syntaxFailure });
    const { page, close } = await openEditor(scenario, '-- check\n\nselec * from t;');
    await page.keyboard.press('Control+Enter');
    await page.waitForSelector('.results[data-phase="failed"]');
    expect(await page.locator('.cm-run-error').textContent()).toBe('selec');
    expect(await page.locator('.run-error').textContent()).toBe('syntax error at or near "selec"');
    expect(await page.locator('.statement-error').textContent()).toContain('SQLSTATE 42601');
    await keepScreenshot(page, 'error-marked');
    await close();
  });

  it('begins, commits and shows an uncertain transaction plainly', async () => {
    const identity = { editorId: 'e', profileId: profile.id, generation: 'gen-1' };
    const snapshot = (status: string, revision: number) => ({ protocolVersion: 1, identity, status, revision, resolution: null, message: null });
    const scenario = fullBackend({
      rows: { total: 1, batchSize: 1000 },
      record: {
        get_editor_transaction: [{ ok: snapshot('idle', 1) }, { ok: snapshot('uncertain', 4) }],
        control_editor_transaction: [{ ok: snapshot('inTransaction', 2) }, { ok: snapshot('idle', 3) }],
      },
    });
    const { page, close } = await openEditor(scenario, 'select 1;');
    await page.keyboard.press('Control+Enter');
    await page.waitForSelector('.transaction-bar[data-status="idle"]');
    await page.getByRole('button', { name: 'Begin' }).click();
    await page.waitForSelector('.transaction-bar[data-status="inTransaction"]');
    await page.getByRole('button', { name: 'Commit' }).click();
    await page.waitForSelector('.transaction-bar[data-status="idle"]');
    const controls = (await callsOf(page, 'control_editor_transaction')).map((call) => call.request as Record<string, unknown>);
    expect(controls.map(({ action, expectedRevision }) => [action, expectedRevision])).toEqual([['begin', 1], ['commit', 2]]);
    expect((controls[0].identity as { generation: string }).generation).toBe('gen-1');
    // The next run ends with the backend unsure whether the transaction is open.
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+Enter');
    await page.waitForSelector('.transaction-bar[data-status="uncertain"]');
    expect(await page.locator('.transaction-status').textContent()).toContain('uncertain');
    expect(await page.getByRole('button', { name: 'Commit' }).isDisabled()).toBe(true);
    await keepScreenshot(page, 'transaction-uncertain');
    await close();
  });

  it('keeps the editor\'s transaction record: opened per generation, the mode switched there, each control announced and settled', async () => {
    const identity = { editorId: 'e', profileId: profile.id, generation: 'gen-1' };
    const state = (mode: string, status: string, revision: number) => ({
      protocolVersion: 1, identity, mode, status, pendingAction: null, lastAction: null, lastResolution: null, revision,
    });
    const snapshot = (status: string, revision: number) => ({ protocolVersion: 1, identity, status, revision, resolution: 'confirmed', message: null });
    const scenario = fullBackend({
      rows: { total: 1, batchSize: 1000 },
      record: {
        open_sql_transaction: ok(state('autoCommit', 'idle', 1)),
        set_sql_transaction_mode: ok(state('manual', 'idle', 2)),
        begin_sql_transaction: ok(state('manual', 'idle', 3)),
        commit_sql_transaction: ok(state('manual', 'inTransaction', 5)),
        rollback_sql_transaction: ok(state('manual', 'inTransaction', 5)),
        resolve_sql_transaction: ok(state('manual', 'inTransaction', 4)),
        get_editor_transaction: ok(snapshot('idle', 1)),
        control_editor_transaction: [
          { ok: snapshot('inTransaction', 2) },
          { err: { code: 'sql_transaction_uncertain', message: 'The transaction outcome is uncertain and must be verified before continuing.' } },
        ],
      },
    });
    const { page, close } = await openEditor(scenario, 'select 1;');
    await page.keyboard.press('Control+Enter');
    await page.waitForSelector('.transaction-bar[data-status="idle"]');
    // The record is the editor's: its own id, the profile, and the generation the run answered.
    const mine = { editorId: expect.stringMatching(/^[0-9a-f]{8}-[0-9a-f]{4}-4/), profileId: profile.id, generation: 'gen-1' };
    await expect.poll(() => callsOf(page, 'open_sql_transaction')).toEqual([{ request: { identity: mine, mode: 'autoCommit' } }]);
    await page.getByRole('combobox').selectOption('manual');
    await expect.poll(() => callsOf(page, 'set_sql_transaction_mode')).toEqual([{ request: { identity: mine, mode: 'manual' } }]);
    const order = () => page.evaluate(() => window.__FAKE__.shell.calls.map((call) => call.command)
      .filter((name) => /transaction/.test(name) && name !== 'get_editor_transaction'));

    await page.getByRole('button', { name: 'Begin' }).click();
    await page.waitForSelector('.transaction-bar[data-status="inTransaction"]');
    await page.getByRole('button', { name: 'Commit' }).click();
    await page.getByText('The transaction outcome is uncertain and must be verified before continuing.').waitFor();
    await expect.poll(order).toEqual(['open_sql_transaction', 'set_sql_transaction_mode',
      'begin_sql_transaction', 'control_editor_transaction', 'resolve_sql_transaction',
      'commit_sql_transaction', 'control_editor_transaction', 'resolve_sql_transaction']);
    expect((await callsOf(page, 'resolve_sql_transaction')).map((call) => call.request)).toEqual([
      { identity: mine, action: 'begin', resolution: 'confirmed' },
      { identity: mine, action: 'commit', resolution: 'uncertain' },
    ]);
    await close();
  });
});
