// How long the explorer takes from a changed setting to redrawn charts, measured in the browser.
//   node bench/redraw.mjs [--changes 40] [--scenario-type 0]
// Starts `fennow serve` (FENNOW, default build/release/cli/fennow) and headless chromium, then changes
// the licence density to a new value again and again (so that no sweep comes from the cache) and
// prints the times the page measured: from the change event to the frame after the last chart was
// drawn, and its parts. Run it under `taskset -c 0,1` to see what two cores take.
import { availableParallelism } from 'node:os';
import { parseArgs } from 'node:util';
import { launchBrowser, startServer, waitForDraw } from '../tests/harness.mjs';

const { values: options } = parseArgs({
  options: { changes: { type: 'string', default: '40' }, 'scenario-type': { type: 'string', default: '0' } },
});
const changes = Number(options.changes);

const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 1000 });
  await page.goto(server.url);
  let explorer = await waitForDraw(page, 0);
  if (options['scenario-type'] !== '0') {
    await page.select('#setting-scenario_type', options['scenario-type']);
    explorer = await waitForDraw(page, explorer.draws);
  }
  const first = explorer.timings.length;
  for (let i = 0; i < changes; i += 1) {
    const draws = explorer.draws;
    // 5.01, 5.02, ...: every change a sweep the server has not run yet.
    await page.$eval('#setting-licence_density', (input, value) => {
      input.value = value;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    }, (5 + (i + 1) / 100).toFixed(2));
    explorer = await waitForDraw(page, draws);
    if (explorer.error) throw new Error(explorer.error);
  }
  const timings = explorer.timings.slice(first);
  const levels = timings[0].levels;
  const stats = (key) => {
    const sorted = timings.map((t) => t[key]).sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    return { median: at(0.5), p90: at(0.9), min: sorted[0], max: sorted[sorted.length - 1] };
  };
  const row = (name, key) => {
    const s = stats(key);
    return `${name.padEnd(26)}${[s.median, s.p90, s.min, s.max].map((v) => v.toFixed(1).padStart(9)).join('')}`;
  };
  console.log(`fennow explorer: ${changes} changes of a type-${options['scenario-type']} sweep (${levels} simulations), ` +
    `${availableParallelism()} cores`);
  console.log(`${'milliseconds'.padEnd(26)}${['median', 'p90', 'min', 'max'].map((h) => h.padStart(9)).join('')}`);
  console.log(row('change to redrawn charts', 'milliseconds'));
  console.log(row('  sweep (run and wait)', 'sweep'));
  console.log(row('    the engine\'s run', 'engine'));
  console.log(row('  fetching the views', 'fetch'));
  console.log(row('  drawing', 'draw'));
} finally {
  await browser.close();
  await server.stop();
}
