// The explorer page in a real browser: it loads cleanly, redraws when a setting changes, and the API
// it uses turns bad values away.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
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
  assert.deepEqual(stopped, { code: 130, signal: null }, 'fennow serve stops on Ctrl-C');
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
  const trade = await page.$$eval('#tradeoff .chart', (charts) => charts.map((c) => JSON.parse(c.dataset.points)));
  assert.deepEqual(trade, Array(6).fill([11, 1]), 'one trade-off panel per scenario: 11 levels, the status quo ringed');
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
    /licence_density is -1, accepted 0, or 1e-09 to 1000/);
  assert.equal(await page.evaluate(() => window.fennowExplorer.draws), draws);
  await setLicences('2.75');
  await waitForDraw(page, draws);
  assert.equal(await page.$('#field-licence_density.bad'), null);
  problems.length = 0; // the 400s above were asked for
});

test('every chart has its numbers as a table, every view a CSV, and the page address restores the scenario', async () => {
  const draws = await page.evaluate(() => window.fennowExplorer.draws);
  await page.select('#setting-species_code', '9');
  await waitForDraw(page, draws);
  await page.select('#tradeoff-y', 'Nd_lake');
  await page.waitForFunction(() => /Nd_lake/.test(location.hash), { polling: 'raf' });

  const charts = await page.$$eval('.chart', (list) => list.filter((chart) => chart.offsetParent !== null).map((chart) => {
    const table = chart.nextElementSibling?.querySelector('table');
    return {
      role: chart.getAttribute('role'),
      label: chart.getAttribute('aria-label') ?? '',
      caption: table?.caption?.textContent ?? '',
      scoped: table ? [...table.querySelectorAll('th')].every((th) => th.scope) : false,
      rows: table?.tBodies[0]?.rows.length ?? 0,
    };
  }));
  assert.equal(charts.length, 6 + 6 + 1, 'six sweep panels, six trade-off panels and the trajectories');
  for (const chart of charts) {
    assert.equal(chart.role, 'img');
    assert.ok(chart.caption && chart.label.startsWith(chart.caption), `the chart names its table: ${JSON.stringify(chart)}`);
    assert.ok(chart.scoped && chart.rows >= 11, `a table of the chart's numbers: ${JSON.stringify(chart)}`);
  }
  const comparison = await page.$eval('#comparison', (t) => ({
    caption: t.caption?.textContent ?? '', scoped: [...t.querySelectorAll('th')].every((th) => th.scope),
  }));
  assert.ok(comparison.caption && comparison.scoped, 'the comparison table has a caption and scoped headings');

  const links = await page.$$eval('#views > section', (sections) => sections.map((s) => ({
    view: s.id, href: s.querySelector('a.csv')?.href ?? '',
  })));
  for (const { view, href } of links) assert.ok(href && !href.endsWith('#'), `${view} has a CSV link`);
  const tradeoffCsv = await page.$eval('#tradeoff-csv', async (a) => (await fetch(a.href)).text());
  const lines = tradeoffCsv.trim().split('\r\n');
  assert.equal(lines[0], 'scenario,lever,repetition,axis_value,level,lever_value,Harvest_D,Nd_lake');
  assert.equal(lines.length, 1 + 6 * 11);

  // The copied address opens the same sweep and view in a new tab.
  const address = page.url();
  const state = await page.evaluate(() => ({ id: window.fennowExplorer.sweepId }));
  const copy = await browser.newPage();
  await copy.setViewport({ width: 1400, height: 1000 });
  await copy.goto(address, { waitUntil: 'load' });
  const restored = await waitForDraw(copy, 0);
  assert.equal(restored.sweepId, state.id, 'the same settings give the same sweep');
  assert.equal(await copy.$eval('#setting-species_code', (e) => e.value), '9');
  assert.equal(await copy.$eval('#tradeoff-y', (e) => e.value), 'Nd_lake');
  await copy.close();
});

test('a failed sweep dims the charts with its reason; an extreme value runs with a warning', async () => {
  const draws = await page.evaluate(() => window.fennowExplorer.draws);
  const setLicences = (value) => page.$eval('#setting-licence_density', (input, v) => {
    input.value = v;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, value);
  await setLicences('-1');
  await page.waitForFunction(() => window.fennowExplorer.error, { polling: 'raf' });
  assert.ok(await page.$eval('body', (b) => b.classList.contains('stale')));
  assert.match(await page.$eval('#stale', (e) => e.textContent), /last sweep that ran.*licence/i);
  await setLicences('900');
  await waitForDraw(page, draws);
  assert.equal(await page.$eval('body', (b) => b.classList.contains('stale')), false);
  assert.match(await page.$eval('#field-licence_density .plausibility', (e) => e.textContent), /far beyond/);
  await setLicences('5');
  await waitForDraw(page, draws + 1);
  problems.length = 0; // the 400 above was asked for
});

test('screenshots of the page at desktop and phone width are written to the build folder', async () => {
  const path = process.env.FENNOW_SCREENSHOT ?? join(tmpdir(), 'fennow-explorer.png');
  mkdirSync(dirname(path), { recursive: true });
  // A full-page capture draws a sticky header where the window's top was: let it scroll with the page.
  await page.addStyleTag({ content: 'header, aside { position: static !important; }' });
  await page.screenshot({ path, fullPage: true });
  await page.setViewport({ width: 390, height: 844 });
  await new Promise((resolve) => setTimeout(resolve, 300));
  // At phone width the first thing below the header is a chart, not the form.
  const first = await page.evaluate(() => {
    const views = document.getElementById('views').getBoundingClientRect().top;
    const form = document.querySelector('aside').getBoundingClientRect().top;
    return { views, form };
  });
  assert.ok(first.views < first.form, `the results come before the settings at phone width: ${JSON.stringify(first)}`);
  await page.screenshot({ path: path.replace(/\.png$/, '-phone.png'), fullPage: false });
  await page.setViewport({ width: 1400, height: 1000 });
});

test('the regulation table is compared again on every change, and a grid is drawn as a heat map', async () => {
  await page.goto(server.url, { waitUntil: 'load' });
  await waitForDraw(page, 0);
  await page.waitForFunction(() => window.fennowRegulations?.result != null);
  const evaluations = () => page.evaluate(() => window.fennowRegulations.evaluations);
  const names = () => page.$$eval('#regulation-comparison tbody tr td:first-child', (cells) => cells.map((c) => c.textContent));
  assert.deepEqual(await names(), ['* today', 'slot 50-80', '60 cm + fingerlings']);

  let before = await evaluations();
  await page.click('#regulation-table tbody tr:nth-child(2) input[type=radio]');
  await page.waitForFunction((n) => window.fennowRegulations.evaluations > n, {}, before);
  assert.deepEqual(await names(), ['today', '* slot 50-80', '60 cm + fingerlings']);
  const wtp = await page.evaluate(() => {
    const r = window.fennowRegulations.result;
    return r.rows[r.status_quo][r.columns.indexOf('WTPGeneric')];
  });
  assert.equal(Math.abs(wtp), 0);

  before = await evaluations();
  await page.click('#regulation-add');
  await page.waitForFunction((n) => window.fennowRegulations.evaluations > n, {}, before);
  assert.equal((await names()).length, 4);
  before = await evaluations();
  const name = await page.$('#regulation-table tbody tr:nth-child(4) input[type=text]');
  await name.click({ clickCount: 3 });
  await name.type('closed season');
  await page.keyboard.press('Tab');
  await page.waitForFunction((n) => window.fennowRegulations.evaluations > n, {}, before);
  assert.equal((await names())[3], 'closed season');

  await page.evaluate(() => { window.fennowRegulations.grid = null; });
  await page.click('#grid-run');
  await page.waitForFunction(() => window.fennowRegulations.grid != null);
  assert.equal(await page.$$eval('#grid-heat td.heat-cell', (cells) => cells.length), 30);
  assert.deepEqual(problems, []);
});

test('your own profile: loaded from the species, a field edited and checked, run, downloaded and uploaded', async () => {
  await page.goto(server.url, { waitUntil: 'load' });
  let draws = (await waitForDraw(page, 0)).draws;
  const drawnProfile = async () => {
    const { sweepId } = await page.evaluate(() => window.fennowExplorer);
    return page.evaluate(async (id) => (await (await fetch(`/api/sweeps/${id}`)).json()).settings.profile, sweepId);
  };
  const setField = (name, value) => page.$eval(`[id="profile-field-${name}"]`, (input, v) => {
    input.value = v;
    input.dispatchEvent(new Event('change'));
  }, value);

  await page.click('#profile-use');
  draws = (await waitForDraw(page, draws)).draws;
  assert.equal((await drawnProfile()).name, 'Pike');
  assert.match(await page.$eval('#status-text', (e) => e.textContent), /^profile Pike:/);
  // The form's words come from the library's field table.
  assert.match(await page.$eval('[id="profile-box-angling.catchability"]', (e) => e.textContent), /catchability/);

  const evaluations = await page.evaluate(() => window.fennowRegulations.evaluations);
  await setField('biology.growthIncrement', '20.5');
  draws = (await waitForDraw(page, draws)).draws;
  assert.equal((await drawnProfile()).biology.growthIncrement, 20.5);
  await page.waitForFunction((n) => window.fennowRegulations.evaluations > n, {}, evaluations);

  // An unusual value runs, its warning beside it after the charts have been drawn.
  await setField('biology.weightB', '3.8');
  draws = (await waitForDraw(page, draws)).draws;
  assert.equal(await page.$eval('[id="profile-box-biology.weightB"] .profile-message', (e) => e.textContent),
    'warning: biology.weightB is 3.8, usually 2.5 to 3.5');

  // A value outside its range gets the checker's sentence beside it and runs nothing.
  await setField('biology.maxAge', '25');
  const sentence = await page.waitForSelector('[id="profile-box-biology.maxAge"] .profile-message');
  assert.equal(await sentence.evaluate((e) => e.textContent), 'error: biology.maxAge is 25, accepted a whole number 1 to 20');
  assert.equal((await page.evaluate(() => window.fennowExplorer)).draws, draws);
  await setField('biology.maxAge', '15');
  draws = (await waitForDraw(page, draws)).draws;
  assert.equal(await page.$('[id="profile-box-biology.maxAge"] .profile-message'), null);
  // The downloads hold the profile as edited, in both forms.
  const [json, csv] = await page.evaluate(() => Promise.all(['profile-json', 'profile-csv'].map(
    async (id) => (await fetch(document.getElementById(id).href)).text())));
  assert.equal(JSON.parse(json).biology.growthIncrement, 20.5);
  assert.equal(JSON.parse(json).biology.maxAge, 15);
  assert.match(csv, /\nbiology,growthIncrement,20\.5,/);
  assert.equal(await page.$eval('#profile-csv', (a) => a.download), 'Pike.profile.csv');

  // A CSV profile uploaded is run as it is.
  const file = join(mkdtempSync(join(tmpdir(), 'fennow-profile-')), 'lake.csv');
  writeFileSync(file, csv.replace('profile,name,Pike,', 'profile,name,Home lake,'));
  const input = await page.$('#profile-upload');
  await input.uploadFile(file);
  draws = (await waitForDraw(page, draws)).draws;
  assert.equal((await drawnProfile()).name, 'Home lake');
  assert.equal((await drawnProfile()).biology.growthIncrement, 20.5);
  rmSync(dirname(file), { recursive: true, force: true });
  await page.screenshot({ path: (process.env.FENNOW_SCREENSHOT ?? join(tmpdir(), 'fennow-explorer.png')).replace(/\.png$/, '-profile.png') });
  assert.deepEqual(problems, []);
});

test('with uncertainty on, sweeps and trajectories get bands, regulations medians with intervals, whiskers, P(target) and convergence; cancel stops a run', async () => {
  await page.goto(server.url, { waitUntil: 'load' });
  await waitForDraw(page, 0);
  await page.waitForFunction(() => window.fennowRegulations?.result != null);
  const runs = () => page.evaluate(() => window.fennowUncertainty.runs);
  const draws = 12;
  await page.$eval('#uncertainty-draws', (input, n) => { input.value = String(n); }, draws);
  await page.click('#uncertainty-on');
  await page.waitForFunction(() => window.fennowUncertainty.convergence > 0 || window.fennowUncertainty.error, { polling: 'raf' });
  assert.equal(await page.evaluate(() => window.fennowUncertainty.error), null);

  const table = await page.$eval('#regulation-comparison', (t) => ({
    heads: [...t.tHead.rows[0].cells].map((c) => c.textContent),
    cells: [...t.tBodies[0].rows].map((row) => [...row.cells].map((c) => c.textContent)),
  }));
  assert.equal(table.heads.at(-1), 'P(B/B0 >= 0.4)');
  assert.equal(table.cells.length, 3);
  for (const row of table.cells) {
    assert.match(row[1], /^\S+ \[\S+, \S+\]◆ \S+$/, 'median [q10, q90] and the run without uncertainty');
    const share = Number(row.at(-1).replace(' %', '')) / 100; // a share of the draws, to 0.1 %
    assert.ok(Math.abs(share * draws - Math.round(share * draws)) < 0.01, row.at(-1));
  }
  const chart = await page.$eval('#regulation-chart', (c) => ({
    whiskers: c.querySelectorAll('.whisker').length, central: c.querySelectorAll('.central-point').length,
    rows: c.nextElementSibling.querySelectorAll('tbody tr').length,
  }));
  assert.deepEqual(chart, { whiskers: 6, central: 3, rows: 3 }, 'two whiskers and a diamond per regulation, and their table');
  const convergence = JSON.parse(await page.$eval('#convergence', (c) => c.dataset.points));
  assert.deepEqual(convergence, [draws, draws, draws, draws, draws], 'band edges, median, mean and the run without uncertainty at every n');
  // The sweep's panels and the kept trajectory: the median with 50 % and 90 % bands and the run without
  // uncertainty, each of its six lines at every level (year).
  await page.waitForFunction(() => window.fennowSweepBands.painted > 0 || window.fennowSweepBands.error, { polling: 'raf' });
  assert.equal(await page.evaluate(() => window.fennowSweepBands.error), null);
  const banded = await page.$$eval('#panels .chart', (charts) => charts.map((c) => JSON.parse(c.dataset.points)));
  assert.deepEqual(banded, Array(6).fill(Array(6).fill(11)));
  assert.deepEqual(JSON.parse(await page.$eval('#trajectory-bands', (c) => c.dataset.points)), Array(6).fill(150));
  const tradeoffHeads = await page.$$eval('#tradeoff .chart-data thead', (heads) => heads.map((h) => h.textContent));
  assert.equal(tradeoffHeads.length, 6);
  for (const head of tradeoffHeads) assert.match(head, /10-90 %.*without uncertainty/, 'trade-offs with whiskers and the run without uncertainty');
  const levels = await page.$$eval('#comparison-bands tbody tr', (rows) => rows.map((row) => row.lastElementChild.textContent));
  assert.equal(levels.length, 11);
  assert.ok(levels.every((p) => / %$/.test(p)), `P(target) per level: ${levels}`);
  const panelCsv = await page.$eval('#panel-csv', async (a) => (await fetch(a.href)).text());
  assert.match(panelCsv, /^scenario,lever,repetition,level,lever_value,central,mean,q05,q10,q25,q50,q75,q90,q95\r\n/);
  assert.equal(panelCsv.trim().split('\r\n').length, 1 + 6 * 11);

  const csv = await page.$eval('#regulation-csv', async (a) => (await fetch(a.href)).text());
  const lines = csv.trim().split('\r\n');
  assert.match(lines[0], /^name,status_quo,statistic,.*,P\(B_B0 >= 0\.4\)$/);
  assert.equal(lines.length, 1 + 3 * 9, 'per regulation the run without uncertainty and eight statistics');

  // A description the library turns away is named beside its field and runs nothing.
  let before = await runs();
  const expected = problems.length; // the refusal below is answered 400, as it should be
  const cv = await page.$('#uncertainty-fields tbody tr:first-child input[aria-label$=": cv"]');
  await cv.click({ clickCount: 3 });
  await cv.type('-1');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => window.fennowUncertainty.error != null);
  assert.match(await page.$eval('#uncertainty-message', (m) => m.textContent), /uncertainty\.biology\.growthIncrement\.cv is -1, accepted 0 to 10/);
  assert.equal(await page.$$eval('#uncertainty-fields tr.bad', (list) => list.length), 1);
  problems.splice(expected);
  await cv.click({ clickCount: 3 });
  await cv.type('0.1');
  await page.keyboard.press('Tab');
  await page.waitForFunction((n) => window.fennowUncertainty.runs > n, {}, before);

  // Many draws: progress over the draws, and cancel stops them.
  await page.$eval('#uncertainty-draws', (input) => { input.value = '5000'; input.dispatchEvent(new Event('change')); });
  await page.waitForFunction(() => {
    const bar = document.getElementById('ensemble-progress');
    return !bar.hidden && bar.value > 0;
  }, { polling: 50 });
  await page.click('#ensemble-cancel');
  await page.waitForFunction(() => window.fennowUncertainty.cancelled);
  assert.match(await page.$eval('#ensemble-status-text', (s) => s.textContent), /^Cancelled after \d+ of 5000 draws/);

  // Off again: the deterministic table comes back.
  before = await page.evaluate(() => window.fennowRegulations.evaluations);
  await page.click('#uncertainty-on');
  await page.waitForFunction((n) => window.fennowRegulations.evaluations > n, {}, before);
  assert.equal(await page.$$eval('#regulation-comparison td.banded', (cells) => cells.length), 0);
  assert.equal(await page.$eval('#convergence-view', (v) => v.hidden), true);
  await page.waitForFunction(() => document.getElementById('trajectory-bands').hidden && document.getElementById('comparison-bands').hidden);
  assert.deepEqual(JSON.parse(await page.$eval('#panels .chart', (c) => c.dataset.points)), [11], 'the panels without bands again');
  assert.deepEqual(problems, []);
});
