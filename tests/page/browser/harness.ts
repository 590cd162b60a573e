// Runs the built page in Debian's Chromium with the fake bridge in place of the shell's, served
// under the same content security policy as the program sends, and collects every page error
// and console error (a refused script or style shows up there).

import { build } from 'esbuild';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { type Browser, type Page, chromium } from 'playwright-core';
import type { Scenario } from '../support/browser_fake';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const origin = 'http://ondrel.test';
// The policy of the program's own page scheme (see src/app/app_config.cpp).
const policy = "default-src 'self'; connect-src ipc: http://ipc.localhost https://feedback.ondrel.app; " +
  "img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self'";
const types: Record<string, string> = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

let dist: string | null = null;
function pageDist(): string {
  if (dist) return dist;
  const given = process.env.ONDREL_PAGE_DIST;
  if (given && existsSync(join(given, 'index.html'))) return (dist = given);
  const out = mkdtempSync(join(tmpdir(), 'ondrel-page-'));
  execFileSync(process.execPath, [join(root, 'src/app/page/build.mjs'), '--out', out, '--version', '1.0.0'], { stdio: 'inherit' });
  return (dist = out);
}

let fakeScript: string | null = null;
async function fakeBundle(): Promise<string> {
  if (fakeScript) return fakeScript;
  const result = await build({
    entryPoints: [join(root, 'tests/page/support/browser_fake.ts')], bundle: true, format: 'iife', write: false, target: 'chrome110',
  });
  return (fakeScript = result.outputFiles[0].text);
}

let browser: Browser | null = null;
export async function launch(): Promise<Browser> {
  if (browser) return browser;
  browser = await chromium.launch({
    executablePath: process.env.ONDREL_CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'],
  });
  return browser;
}

export async function closeBrowser() {
  await browser?.close();
  browser = null;
}

export interface OpenPage {
  page: Page;
  errors: string[];
  close(): Promise<void>;
}

export async function openPage(scenario: Scenario, options: { colorScheme?: 'light' | 'dark'; width?: number; height?: number } = {}): Promise<OpenPage> {
  const context = await (await launch()).newContext({
    viewport: { width: options.width ?? 1200, height: options.height ?? 800 },
    colorScheme: options.colorScheme ?? 'light',
  });
  const folder = pageDist();
  await context.route(`${origin}/**`, (route) => {
    const path = new URL(route.request().url()).pathname;
    const file = join(folder, path === '/' ? 'index.html' : path.slice(1));
    if (!file.startsWith(folder) || !existsSync(file)) return route.fulfill({ status: 404, body: 'not in the page bundle' });
    return route.fulfill({
      status: 200,
      headers: { 'content-type': types[extname(file)] ?? 'application/octet-stream', 'content-security-policy': policy },
      body: readFileSync(file),
    });
  });
  await context.addInitScript({ content: `${await fakeBundle()}\nwindow.__FAKE_SETUP__(${JSON.stringify(scenario)});` });
  const page = await context.newPage();
  page.setDefaultTimeout(15_000);
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.goto(`${origin}/index.html`);
  return { page, errors, close: () => context.close() };
}

// Every call the page made to one command, as the fake bridge recorded it.
export function callsOf(page: Page, command: string): Promise<Record<string, unknown>[]> {
  return page.evaluate((name) => window.__FAKE__.shell.callsOf(name), command);
}

export function emit(page: Page, event: string, payload: unknown): Promise<void> {
  return page.evaluate(([name, value]) => window.__FAKE__.shell.emit(name as string, value), [event, payload] as const);
}

// A screenshot kept with the test artefacts of the build tree, never committed.
export async function keepScreenshot(page: Page, name: string) {
  const folder = process.env.ONDREL_TEST_ARTEFACTS ?? join(root, 'build', 'test-artefacts', 'page');
  await page.screenshot({ path: join(folder, `${name}.png`) });
}
