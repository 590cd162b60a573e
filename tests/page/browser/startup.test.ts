import { afterAll, describe, expect, it } from 'vitest';
import { callsOf, closeBrowser, emit, keepScreenshot, openPage } from './harness';
import { answers, fullBackend, startupOnly } from './scenarios';

afterAll(closeBrowser);

describe('start-up', () => {
  it('reveals the window once the first view is ready and shows the store state; views without commands are absent', async () => {
    const { page, errors, close } = await openPage(startupOnly());
    await page.waitForFunction(() => document.body.dataset.bridge === 'connected');
    expect(await callsOf(page, 'reveal_main_window')).toEqual([{}]);
    expect(await page.locator('body').getAttribute('data-store')).toBe('bootstrap');
    expect(await page.locator('#store').textContent()).toBe('bootstrap');
    // No backend command of the workbench is registered: no sidebar, no editor, no "New connection".
    expect(await page.locator('nav.sidebar').count()).toBe(0);
    expect(await page.locator('text=New connection').count()).toBe(0);
    expect(await page.locator('.welcome h1').textContent()).toBe('Ondrel');
    // Nothing but probes reached the workbench's commands.
    expect(await callsOf(page, 'auto_connect_saved_profiles')).toEqual([]);
    await keepScreenshot(page, 'startup-without-features');
    expect(errors).toEqual([]);
    await close();
  });

  it('shows the sidebar and auto-connects once the tree and connect commands exist', async () => {
    const { page, errors, close } = await openPage(fullBackend());
    await page.waitForSelector('nav.sidebar .profile[data-profile="Local PG"]');
    expect(await page.locator('.workspace').evaluateAll((items) => items.map((item) => item.getAttribute('data-workspace'))))
      .toEqual(['Local', 'Clients']);
    await page.waitForFunction(() => document.body.dataset.bridge === 'connected');
    expect(await callsOf(page, 'auto_connect_saved_profiles')).toEqual([{}]);
    await keepScreenshot(page, 'startup-with-sidebar');
    expect(errors).toEqual([]);
    await close();
  });

  it('asks before quitting: Stay keeps everything, Quit goes through close_application', async () => {
    const { page, close } = await openPage(startupOnly());
    await page.waitForFunction(() => document.body.dataset.bridge === 'connected');
    await emit(page, 'request-application-quit', null);
    await page.waitForSelector('#quit-prompt');
    await page.getByRole('button', { name: 'Cancel' }).click();
    expect(await page.locator('#quit-prompt').count()).toBe(0);
    await emit(page, 'request-application-quit', null);
    await page.getByRole('button', { name: 'Quit' }).click();
    await expect.poll(() => callsOf(page, 'close_application')).toEqual([{}]);
    await close();
  });

  it('shows the recovery view for a store that cannot be read, and starts fresh only after confirmation', async () => {
    const { page, errors, close } = await openPage(startupOnly({
      load_settings: [{ err: answers.storeCorrupt }, { ok: {} }],
      reset_secure_storage: [{ ok: 'bootstrap' }],
    }));
    await page.waitForSelector('[data-view="recovery"]');
    expect(await page.locator('.recovery-panel [role="alert"]').textContent()).toBe("damaged: Ondrel's encrypted local data could not be verified.");
    expect(await page.locator('body').getAttribute('data-store')).toBe('damaged');
    await page.waitForFunction(() => document.body.dataset.bridge === 'connected');
    await keepScreenshot(page, 'recovery');
    await page.getByRole('button', { name: 'Start fresh' }).click();
    await page.getByRole('button', { name: 'Cancel' }).click();
    expect(await callsOf(page, 'reset_secure_storage')).toEqual([]);
    // Confirmed: the store is set aside and made anew, and the page asks again.
    await page.getByRole('button', { name: 'Start fresh' }).click();
    await page.locator('#reset-store').getByRole('button', { name: 'Start fresh' }).click();
    await page.waitForSelector('.welcome');
    expect(await callsOf(page, 'reset_secure_storage')).toEqual([{}]);
    expect(await page.locator('body').getAttribute('data-store')).toBe('bootstrap');
    expect(errors).toEqual([]);
    await close();
  });

  it('says why a reset failed and stays in the recovery view', async () => {
    const { page, close } = await openPage(startupOnly({
      load_settings: [{ err: answers.storeCorrupt }],
      reset_secure_storage: [{ err: { code: 'secure_storage_unavailable', message: 'The credential store is not reachable.' } }],
    }));
    await page.getByRole('button', { name: 'Start fresh' }).click();
    await page.locator('#reset-store').getByRole('button', { name: 'Start fresh' }).click();
    await page.getByText('The credential store is not reachable.').waitFor();
    expect(await page.locator('[data-view="recovery"]').count()).toBe(1);
    await close();
  });

  it('shows a store that cannot be reached with its reason, without the recovery view', async () => {
    const { page, close } = await openPage(startupOnly({
      load_settings: [{ err: { code: 'profile_store_unavailable', message: 'Ondrel could not access saved connections.' } }],
    }));
    await page.waitForFunction(() => document.body.dataset.store === 'unavailable');
    expect(await page.locator('#store').textContent()).toBe('unavailable: Ondrel could not access saved connections.');
    expect(await page.locator('[data-view="recovery"]').count()).toBe(0);
    await close();
  });

  it('is readable in the dark theme', async () => {
    const { page, close } = await openPage(fullBackend(), { colorScheme: 'dark' });
    await page.waitForSelector('nav.sidebar');
    const colours = await page.evaluate(() => {
      const body = getComputedStyle(document.body);
      const name = getComputedStyle(document.querySelector('.profile .name') as Element);
      return { background: body.backgroundColor, text: name.color };
    });
    expect(colours).toEqual({ background: 'rgb(20, 24, 31)', text: 'rgb(229, 233, 240)' });
    await keepScreenshot(page, 'dark-theme');
    await close();
  });
});
