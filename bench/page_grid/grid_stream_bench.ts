// Time from a run to the first rows drawn, and to the last of 1,000,000 rows drawn, in the page's
// grid in Chromium. The rows come from the fake bridge, which plays the backend's side of the
// protocol (batches of 5,000, at most three ahead of the page's acknowledgements), so the figures
// are the page's own cost: decoding, storing, drawing and acknowledging.
// Run: npx vite-node bench/page_grid/grid_stream_bench.ts [rows] (ONDREL_PAGE_DIST picks a built page)

import { closeBrowser, openPage } from '../../tests/page/browser/harness';
import { fullBackend } from '../../tests/page/browser/scenarios';

const rows = Number(process.argv[2] ?? 1_000_000);
const runs = 3;

async function once(): Promise<{ first: number; last: number; heapMb: number }> {
  const { page, errors, close } = await openPage(fullBackend({ rows: { total: rows, batchSize: 5000 } }));
  await page.locator('.profile[data-profile="Local PG"] .profile-row').focus();
  await page.keyboard.press('Enter');
  await page.locator('.cm-content').click();
  await page.keyboard.insertText('select * from generate_series(1, 1000000);');
  // Marks taken in the page: the key press, the first grid row on screen, the last row counted
  // and then painted (the frame after it).
  await page.evaluate((total) => {
    const marks = ((window as unknown as { marks: Record<string, number> }).marks = {});
    document.addEventListener('keydown', () => { marks.run ??= performance.now(); }, { capture: true });
    new MutationObserver(() => {
      if (marks.first === undefined && document.querySelector('.grid-row')) {
        requestAnimationFrame(() => { marks.first = performance.now(); });
      }
      const counted = Number(document.querySelector('.row-count')?.getAttribute('data-rows') ?? 0);
      if (marks.last === undefined && counted === total) requestAnimationFrame(() => { marks.last = performance.now(); });
    }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-rows'] });
  }, rows);
  await page.keyboard.press('Control+Enter');
  await page.waitForFunction(() => (window as unknown as { marks: { last?: number } }).marks.last !== undefined, null, { timeout: 300_000 });
  const marks = await page.evaluate(() => (window as unknown as { marks: Record<string, number> }).marks);
  const heap = await page.evaluate(() => (performance as unknown as { memory?: { usedJSHeapSize: number } }).memory?.usedJSHeapSize ?? 0);
  if (errors.length) throw new Error(errors.join('\n'));
  await close();
  return { first: marks.first - marks.run, last: marks.last - marks.run, heapMb: heap / 1048576 };
}

const results = [];
for (let i = 0; i < runs; i++) results.push(await once());
await closeBrowser();
const median = (values: number[]) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`page grid, ${rows.toLocaleString('en-US')} rows in batches of 5,000 (median of ${runs} runs, Chromium):`);
console.log(`  run to first rows drawn: ${median(results.map((r) => r.first)).toFixed(0)} ms`);
console.log(`  run to last row drawn:   ${median(results.map((r) => r.last)).toFixed(0)} ms`);
console.log(`  page heap afterwards:    ${median(results.map((r) => r.heapMb)).toFixed(0)} MB`);
