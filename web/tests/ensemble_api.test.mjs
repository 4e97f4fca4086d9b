// Ensembles through the web API as a script uses them: the numbers equal the command line's bit for
// bit, progress counts draws, a running ensemble can be cancelled, and the draws and convergence read
// back from a finished one.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { fennowPath, startServer } from './harness.mjs';

let server;
const api = (path, options) => fetch(new URL(path, server.url), options);
const submit = (body) => api('/api/ensembles', { method: 'POST', body: JSON.stringify(body) });

before(async () => {
  server = await startServer();
});

after(async () => {
  assert.deepEqual(await server?.stop(), { code: 130, signal: null });
});

// The events of an ensemble until its last one: [{ event, data }].
async function events(id) {
  const response = await api(`/api/ensembles/${id}/events`);
  const decoder = new TextDecoder();
  const seen = [];
  let text = '';
  for await (const chunk of response.body) {
    text += decoder.decode(chunk, { stream: true });
    let end;
    while ((end = text.indexOf('\n\n')) >= 0) {
      const block = text.slice(0, end);
      text = text.slice(end + 2);
      const event = block.match(/^event: (.*)$/m)?.[1];
      const data = block.match(/^data: (.*)$/m)?.[1];
      if (event) seen.push({ event, data: JSON.parse(data) });
    }
  }
  return seen;
}

const regulations = [
  { name: 'today', min_size_cm: 45, bag: 3 },
  { name: 'slot', min_size_cm: 50, max_size_cm: 80, bag: 3 },
  { name: 'stocked', min_size_cm: 60, fingerlings: 200 },
];
const uncertainty = {
  'biology.growthIncrement': { dist: 'lognormal', cv: 0.1 },
  'angling.catchability': { dist: 'lognormal', cv: 0.2 },
  recruitment: { sd: 0.3, autocorrelation: 0.5 },
};

test('an ensemble of a user profile gives the numbers of `fennow ensemble` bit for bit, with progress over the draws', async () => {
  // The lake's own pike: slower growth and easier to catch than the built-in one.
  const { profile: pike } = await (await api('/api/profiles/1')).json();
  const profile = structuredClone(pike);
  profile.name = 'home lake';
  profile.biology.growthIncrement *= 0.9;
  profile.angling.catchability *= 1.2;
  const draws = 12;
  const submitted = await submit({ profile, regulations, ensemble: { draws, seed: 3, targets: ['B_B0>=0.4'], uncertainty } });
  assert.equal(submitted.status, 202);
  const { id } = await submitted.json();
  const seen = await events(id);
  const last = seen.at(-1);
  assert.equal(last.event, 'done', JSON.stringify(last));
  const progress = seen.filter((e) => e.event === 'progress').map((e) => e.data);
  assert.ok(progress.every((p) => p.draws_total === draws && p.draws_done <= draws), JSON.stringify(progress));
  assert.ok(progress.some((p) => p.draws_done > 0), 'progress counts draws as they finish');
  const { answer } = last.data;
  assert.deepEqual(answer, (await (await api(`/api/ensembles/${id}`)).json()).answer, 'the state holds the same answer');

  const { statistics, summary, probabilities } = answer.ensemble;
  const builtin = await (await api('/api/evaluations', { method: 'POST', body: JSON.stringify({ regulations }) })).json();
  assert.notEqual(answer.rows[0][answer.columns.indexOf('Harvest_D')], builtin.rows[0][builtin.columns.indexOf('Harvest_D')],
    'the run without uncertainty is of the user profile, not the built-in species');
  const work = mkdtempSync(join(tmpdir(), 'fennow-ensemble-'));
  try {
    writeFileSync(join(work, 'regs.csv'), 'name,min_size_cm,max_size_cm,bag,fingerlings\ntoday,45,,3,\nslot,50,80,3,\nstocked,60,,,200\n');
    writeFileSync(join(work, 'u.json'), JSON.stringify(uncertainty));
    writeFileSync(join(work, 'home.json'), JSON.stringify(profile));
    execFileSync(fennowPath, ['ensemble', '--profile', join(work, 'home.json'), '--regulations', join(work, 'regs.csv'), '--uncertainty', join(work, 'u.json'),
      '--draws', String(draws), '--seed', '3', '--target', 'B_B0>=0.4', '--csv', join(work, 'cli.csv')], { stdio: 'ignore' });
    const [header, ...lines] = readFileSync(join(work, 'cli.csv'), 'utf8').trimEnd().split(/\r?\n/).map((l) => l.split(','));
    let compared = 0;
    for (const line of lines) {
      const [name, , statistic] = line;
      const r = answer.names.indexOf(name);
      const row = statistic === 'central' ? answer.rows[r] : summary[r * statistics.length + statistics.indexOf(statistic)];
      header.forEach((label, c) => {
        if (c < 3) return;
        const web = label.startsWith('P(') ? probabilities[0].values[r] : row[answer.columns.indexOf(label)];
        const cli = line[c] === '' ? null : Number(line[c]);
        // The same double: the shortest texts read back exactly, and NaN is empty (null) in both.
        assert.ok(Object.is(web, cli) || (web === null && Number.isNaN(cli)), `${name} ${statistic} ${label}: web ${web}, cli ${line[c]}`);
        compared += 1;
      });
    }
    assert.ok(compared > 3 * 9 * 40, `compared ${compared} numbers`);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }

  // The convergence over all draws is the summary; the draws read back one row per draw and regulation.
  const slot = answer.names.indexOf('slot');
  const convergence = await (await api(`/api/ensembles/${id}/convergence?regulation=${slot}&column=B_B0`)).json();
  assert.deepEqual(convergence.columns, ['n', 'mean', 'q10', 'q50', 'q90']);
  assert.equal(convergence.rows.length, draws);
  const all = convergence.rows.at(-1);
  const column = answer.columns.indexOf('B_B0');
  for (const statistic of ['mean', 'q10', 'q50', 'q90']) {
    assert.equal(all[convergence.columns.indexOf(statistic)], summary[slot * statistics.length + statistics.indexOf(statistic)][column], statistic);
  }
  const csv = await (await api(`/api/ensembles/${id}/draws?format=csv`)).text();
  const drawLines = csv.trimEnd().split('\n');
  assert.match(drawLines[0], /^draw,regulation,counts,biology\.growthIncrement,angling\.catchability,/);
  assert.equal(drawLines.length, 1 + draws * regulations.length);
});

test('an ensemble can be cancelled while it runs; bad requests are refused before anything runs', async () => {
  const submitted = await submit({ regulations, ensemble: { draws: 5000, uncertainty } });
  const { id } = await submitted.json();
  const stream = events(id);
  for (;;) {
    const state = await (await api(`/api/ensembles/${id}`)).json();
    if (state.draws_done > 0) break;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  assert.deepEqual(await (await api(`/api/ensembles/${id}`, { method: 'DELETE' })).json(), { id, cancelled: true });
  const last = (await stream).at(-1);
  assert.equal(last.event, 'cancelled');
  assert.ok(last.data.draws_done < 5000, JSON.stringify(last.data));
  assert.equal((await api(`/api/ensembles/${id}/convergence`)).status, 409, 'a cancelled ensemble has no results');

  for (const [body, setting, words] of [
    [{ regulations, ensemble: { uncertainty: { 'biology.growthIncrement': { dist: 'lognormal', cv: -1 } } } }, 'ensemble', 'uncertainty.biology.growthIncrement.cv is -1, accepted 0 to 10'],
    [{ regulations, ensemble: { uncertainty: { recruitment: { sd: 0.3, autocorrelation: 1 } } } }, 'ensemble', 'accepted above -1 and below 1'],
    [{ regulations, ensemble: { draws: 0 } }, 'ensemble', 'draws'],
    [{ regulations: [{ name: 'x', bag: 'three' }] }, 'regulations', 'bag is "three", not a number'],
  ]) {
    const refused = await submit(body);
    assert.equal(refused.status, 400, JSON.stringify(body));
    const answer = await refused.json();
    assert.equal(answer.setting, setting);
    assert.ok(answer.error.includes(words), answer.error);
  }
  const unknown = await api('/api/ensembles/e999/events');
  assert.equal(unknown.status, 404);
});

test('the catalogue describes the uncertainty terms and the fields they may be given to', async () => {
  const { uncertainty: terms } = await (await api('/api/catalogue')).json();
  assert.deepEqual(terms.terms.map((t) => t.name), ['uniform', 'normal', 'lognormal', 'recruitment']);
  assert.deepEqual(terms.numbers.map((n) => n.name), ['cv', 'recruitment.sd', 'recruitment.autocorrelation']);
  assert.equal(terms.draws, 48);
  assert.ok(terms.fields.some((f) => f.name === 'biology.growthIncrement' && f.unit === 'cm per year'), 'growth is a field');
  assert.ok(!terms.fields.some((f) => f.name === 'biology.maxAge'), 'whole-number fields take no distribution');
});

test('an ensemble of a sweep: without spread it is the sweep itself, and a kept trajectory has its bands', async () => {
  const settings = { species_code: 2, scenario_type: 0 };
  const zero = { 'biology.growthIncrement': { dist: 'lognormal', cv: 0 }, recruitment: { sd: 0 } };
  const level = 3;
  const submitted = await submit({ settings, sweep: true, trajectory_row: level, ensemble: { draws: 1, uncertainty: zero } });
  assert.equal(submitted.status, 202);
  const seen = await events((await submitted.json()).id);
  const last = seen.at(-1);
  assert.equal(last.event, 'done', JSON.stringify(last.data));
  assert.equal(last.data.unit, 'level simulations');
  const { answer } = last.data;
  assert.equal(answer.kind, 'sweep');
  assert.equal(answer.rows.length, 6 * 11, 'a type-0 sweep: six scenarios of 11 levels');
  const { statistics, summary } = answer.ensemble;
  // (The mean of a single -0 is +0: zeros compare without their sign.)
  const unsigned = (row) => row.map((v) => (v === 0 ? 0 : v));
  summary.forEach((row, i) => assert.deepEqual(unsigned(row), unsigned(answer.rows[Math.floor(i / statistics.length)]),
    `one draw without spread: ${statistics[i % statistics.length]}`));

  // The deterministic sweep of the same settings: the same year-150 values (its tables keep the result
  // files' six digits) with the same missing values, and the kept trajectory bit for bit.
  const sweep = await (await api('/api/sweeps', { method: 'POST', body: JSON.stringify(settings) })).json();
  for (let state = { state: 'queued' }; ['queued', 'running'].includes(state.state);) {
    await new Promise((resolve) => setTimeout(resolve, 20));
    state = await (await api(`/api/sweeps/${sweep.id}`)).json();
  }
  for (const label of ['Nd_lake', 'Harvest_D', 'aveL_stk']) {
    const table = await (await api(`/api/sweeps/${sweep.id}/tables/${label}`)).json();
    const valueColumn = table.columns.length - 1;
    table.rows.forEach((row, r) => {
      const value = answer.rows[r][answer.columns.indexOf(label)];
      assert.equal(value === null, row[valueColumn] === null, `${label} row ${r}: missing in both or neither`);
      if (value !== null) assert.equal(Number(value.toPrecision(6)), row[valueColumn], `${label} row ${r}`);
    });
  }
  const deterministic = await (await api(`/api/sweeps/${sweep.id}/trajectories?scenario=0&repetition=0`)).json();
  const { trajectory } = answer;
  assert.equal(trajectory.row, level);
  const rows = deterministic.rows.filter((row) => row[deterministic.columns.indexOf('level')] === level);
  for (const label of ['Nd_lake', 'Harvest_D', 'Effort']) {
    const expected = rows.map((row) => row[deterministic.columns.indexOf(label)]);
    for (const statistic of ['central', 'q05', 'q50', 'q95']) {
      assert.deepEqual(trajectory[statistic].map((row) => row[trajectory.columns.indexOf(label)]), expected, `${label} ${statistic}`);
    }
  }
});
