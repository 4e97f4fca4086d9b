// The explorer page in a real browser: it loads cleanly, redraws when a setting changes, and the API
// it uses turns bad values away.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, startServer, waitForDraw } from './harness.mjs';

let server;
let browser;
let page;
const problems = []; // console errors, page errors and failed page loads

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 1000 });
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warn') problems.push(`${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`${response.status()} for ${response.url()}`);
  });
});

after(async () => {
  await browser?.close();
  const stopped = await server?.stop();
  assert.deepEqual(stopped, { code: 0, signal: null }, 'fennow serve stops cleanly on Ctrl-C');
});

// The points drawn per series, for every sweep panel.
const panelPoints = () => page.$$eval('#panels .chart', (charts) => charts.map((c) => JSON.parse(c.dataset.points)));

test('the page loads and draws the first sweep without console errors', async () => {
  await page.goto(server.url, { waitUntil: 'load' });
  const explorer = await waitForDraw(page, 0);
  assert.equal(explorer.error, null);
  assert.deepEqual(problems, []);
  const options = await page.$$eval('#setting-species_code option', (list) => list.map((o) => o.textContent));
  assert.ok(options.includes('pike') && options.includes('zander'), `species in words: ${options}`);
  assert.equal((await panelPoints()).length, 6, 'a type-0 sweep has six scenarios');
});

test('changing the species redraws every chart with 11 points per series', async () => {
  const before = await page.evaluate(() => ({ draws: window.fennowExplorer.draws, id: window.fennowExplorer.sweepId }));
  await page.select('#setting-species_code', '9');
  const explorer = await waitForDraw(page, before.draws);
  assert.equal(explorer.error, null);
  assert.notEqual(explorer.sweepId, before.id);
  const points = await panelPoints();
  assert.equal(points.length, 6);
  for (const series of points) assert.deepEqual(series, [11]);
  const trade = JSON.parse(await page.$eval('#tradeoff', (e) => e.dataset.points));
  assert.deepEqual(trade.slice(0, 6), [11, 11, 11, 11, 11, 11], 'one trade-off series of 11 levels per scenario');
  const years = JSON.parse(await page.$eval('#trajectory', (e) => e.dataset.points));
  assert.equal(years.length, 11, 'one trajectory per level');
  assert.equal(await page.$$eval('#comparison tbody tr', (rows) => rows.length), 11);
  assert.match(await page.$eval('#status-text', (e) => e.textContent), /zander/);
  assert.deepEqual(problems, []);
});

test('a second change while a sweep runs supersedes it: only the second is drawn', async () => {
  const before = await page.evaluate(() => window.fennowExplorer.draws);
  // Both changes in one task: the first sweep is still on its way when the second is asked for.
  await page.evaluate(() => {
    const species = document.getElementById('setting-species_code');
    species.value = '3';
    species.dispatchEvent(new Event('change', { bubbles: true }));
    const licences = document.getElementById('setting-licence_density');
    licences.value = '2.75';
    licences.dispatchEvent(new Event('change', { bubbles: true }));
  });
  const explorer = await waitForDraw(page, before);
  assert.equal(explorer.error, null);
  assert.equal(explorer.draws, before + 1);
  const drawn = await page.evaluate(async (id) => (await fetch(`/api/sweeps/${id}`)).json(), explorer.sweepId);
  assert.equal(drawn.settings.species_code, 3);
  assert.equal(drawn.settings.licence_density, 2.75);
  assert.match(await page.$eval('#status-text', (e) => e.textContent), /^perch/);
  assert.deepEqual(problems, []);
});

test('turning the mix of angler classes on starts from shares that give anglers', async () => {
  const before = await page.evaluate(() => window.fennowExplorer.draws);
  await page.select('#setting-class_mix', '1');
  const explorer = await waitForDraw(page, before);
  assert.equal(explorer.error, null);
  const shares = await page.$$eval('[name^="class_percent-"]', (inputs) => inputs.map((i) => Number(i.value)));
  assert.equal(shares.reduce((a, b) => a + b, 0), 100, `shares ${shares}`);
  assert.equal(await page.$eval('#class-percent-note', (e) => e.textContent), '');
  const values = await page.evaluate(async (id) => {
    const table = async (label) => (await fetch(`/api/sweeps/${id}/tables/${label}`)).json();
    const nonZero = async (label) => {
      const { columns, rows } = await table(label);
      const first = columns.length - (await (await fetch(`/api/sweeps/${id}`)).json()).repetitions;
      return rows.filter((row) => row.slice(first).some((v) => v !== 0)).length;
    };
    return Promise.all(['Class1', 'Class2', 'Class3'].map((c) => nonZero(`effort_angler${c}`)));
  }, explorer.sweepId);
  for (const rows of values) assert.ok(rows > 0, `rows with angler effort per class: ${values}`);
  // The status-quo table keeps a value and a change column for every variable and class.
  const cells = await page.$$eval('#comparison tbody tr', (rows) => rows.map((r) => r.cells.length));
  const grid = await page.evaluate(async (id) => (await fetch(`/api/sweeps/${id}/comparison`)).json(), explorer.sweepId);
  assert.deepEqual(cells, grid.rows.map((row) => row.length));
  const classes = await page.$$eval('#comparison thead tr:last-child th', (list) => list.map((t) => t.textContent));
  for (const c of ['Class1', 'Class2', 'Class3']) assert.ok(classes.includes(c), `class headings: ${classes}`);

  // Shares that do not add up to 100 are used as they stand; the page says so.
  const draws = await page.evaluate(() => window.fennowExplorer.draws);
  await page.$eval('[name="class_percent-2"]', (input) => {
    input.value = '0';
    input.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await waitForDraw(page, draws);
  assert.match(await page.$eval('#class-percent-note', (e) => e.textContent), /add up to 6\d %/);
  const back = await page.evaluate(() => window.fennowExplorer.draws);
  await page.select('#setting-class_mix', '0');
  await waitForDraw(page, back);
  assert.deepEqual(problems, []);
});

test('a bad value in the API gets 400 with the setting and its accepted values', async () => {
  const answer = await page.evaluate(async () => {
    const response = await fetch('/api/sweeps', { method: 'POST', body: JSON.stringify({ growth_index: 7 }) });
    return { status: response.status, body: await response.json() };
  });
  assert.equal(answer.status, 400);
  assert.equal(answer.body.setting, 'growth_index');
  assert.equal(answer.body.error, 'growth_index is 7, accepted 0..3');

  // The form's bad value: the page names the setting beside it and draws nothing new.
  const draws = await page.evaluate(() => window.fennowExplorer.draws);
  const setLicences = (value) => page.$eval('#setting-licence_density', (input, v) => {
    input.value = v;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, value);
  await setLicences('-1');
  await page.waitForFunction(() => window.fennowExplorer.error, { polling: 'raf' });
  assert.match(await page.$eval('#field-licence_density.bad .field-message', (e) => e.textContent),
    /licence_density is -1, accepted 0 or more/);
  assert.equal(await page.evaluate(() => window.fennowExplorer.draws), draws);
  await setLicences('2.75');
  await waitForDraw(page, draws);
  assert.equal(await page.$('#field-licence_density.bad'), null);
  problems.length = 0; // the 400s above were asked for
});

test('a screenshot of the page is written to the build folder', async () => {
  const path = process.env.FENNOW_SCREENSHOT ?? join(tmpdir(), 'fennow-explorer.png');
  mkdirSync(dirname(path), { recursive: true });
  await page.screenshot({ path, fullPage: true });
});
