// The JSON API of `fennow serve` as a script uses it: results equal the result files, bad requests are
// answered with the setting and its accepted values, and bursts are bounded.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { fennowPath, startServer } from './harness.mjs';

// The result files of the default Pike sweep (type 0), as the desktop call writes them.
const goldenDir = fileURLToPath(new URL('../../tests/host/data/pike_type0/', import.meta.url));

let server;
const api = (path, options) => fetch(new URL(path, server.url), options);
const post = (body) => api('/api/sweeps', { method: 'POST', body: typeof body === 'string' ? body : JSON.stringify(body) });

async function finished(id) {
  for (;;) {
    const state = await (await api(`/api/sweeps/${id}`)).json();
    if (!['queued', 'running'].includes(state.state)) return state;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

before(async () => {
  server = await startServer(['--sweeps', '2']);
});

after(async () => {
  // Ctrl-C ends it with the status of a program stopped by SIGINT, as in the other commands.
  assert.deepEqual(await server?.stop(), { code: 130, signal: null });
});

// A result file's header and rows without the repetition-axis cell (field 11) and the closing comma.
function readResultFile(path) {
  const lines = readFileSync(path, 'utf8').trimEnd().split('\n').map((line) => line.replace(/,\r?$/, '').split(','));
  const dropAxis = (fields) => [...fields.slice(0, 10), ...fields.slice(11)];
  return { columns: dropAxis(lines[0]), rows: lines.slice(1).map(dropAxis) };
}

// The files' stand-ins the API answers as missing: the upper size limit 240 (twice Pike's maximum
// length, "no upper limit"), and -1 of the stocked-fish variables on a row that stocks nothing.
const stocked = new Set(['aveL_stk', 'Bd_stocked', 'Density_stocked', 'Stk_cost', 'Cost_indiv']);
function withoutStandIns(label, columns, row) {
  const nothingStocked = row[columns.indexOf('YOY_stock_density_Nha')] === '0' &&
    row[columns.indexOf('NonYOY_stock_density_Nha')] === '0';
  return row.map((text, c) => {
    if (columns[c] === 'USL_cm' && Number(text) >= 240) return '';
    if (c >= 10 && stocked.has(label) && nothingStocked && text === '-1') return '';
    return text;
  });
}

test('every table of a sweep holds the numbers of its result file, as JSON and as CSV', async () => {
  const submitted = await post({});
  assert.equal(submitted.status, 202);
  const { id } = await submitted.json();
  const state = await finished(id);
  assert.equal(state.state, 'done', state.error);
  // The final output tables; the detail files ("..._line0.txt") are not tables of the API.
  const files = readdirSync(goldenDir).filter((name) => /_final_output_.*_Harv_regsvar0lic5\.txt$/.test(name));
  assert.ok(files.length > 30);
  for (const name of files) {
    const label = name.match(/_final_output_(.+)_Harv_regsvar/)[1];
    const file = readResultFile(`${goldenDir}${name}`);
    const expected = { columns: file.columns, rows: file.rows.map((row) => withoutStandIns(label, file.columns, row)) };
    const table = await (await api(`/api/sweeps/${id}/tables/${encodeURIComponent(label)}`)).json();
    assert.deepEqual(table.columns, expected.columns, label);
    const asNumber = (text) => (/nan/.test(text) || text === '' ? null : Number(text));
    assert.deepEqual(table.rows, expected.rows.map((row) => row.map(asNumber)), label);
    const csv = await (await api(`/api/sweeps/${id}/tables/${encodeURIComponent(label)}?format=csv`)).text();
    const csvLines = csv.trimEnd().split('\n').map((line) => line.split(','));
    assert.deepEqual(csvLines, [expected.columns, ...expected.rows], `${label} as CSV`);
  }
  const stockedBiomass = await (await api(`/api/sweeps/${id}/tables/Bd_stocked`)).json();
  assert.equal(stockedBiomass.rows[0][10], null, 'nothing stocked is null');
  assert.equal(stockedBiomass.rows[0][5], null, 'no upper limit is null');
});

test('identical settings are answered from the cache, with the same id', async () => {
  const first = await (await post({ species_code: 9, licence_density: 2.5 })).json();
  await finished(first.id);
  const again = await post({ licence_density: 2.5, species_code: 9, scenario_type: 0 });
  assert.equal(again.status, 200);
  assert.deepEqual(await again.json(), { id: first.id, cached: true });
  const other = await (await post({ species_code: 9, licence_density: 2.5000001 })).json();
  assert.notEqual(other.id, first.id);
});

test('trajectories and the status-quo comparison answer in the same shape', async () => {
  const { id } = await (await post({})).json();
  await finished(id);
  const years = await (await api(`/api/sweeps/${id}/trajectories?scenario=0&level=3&variables=Nd_lake`)).json();
  assert.deepEqual(years.columns, ['scenario', 'repetition', 'level', 'year', 'lever_value', 'axis_value', 'Nd_lake']);
  assert.equal(years.lever, 'MSL');
  assert.equal(years.rows.length, 150);
  const table = await (await api(`/api/sweeps/${id}/tables/Nd_lake`)).json();
  assert.deepEqual(years.rows[149].slice(0, 6), [0, 0, 3, 150, table.rows[3][4], null]);
  // The table holds the file's six digits, the trajectory every digit of the same double.
  assert.equal(Number(years.rows[149][6].toPrecision(6)), table.rows[3][10], 'year 150 is the final table value');
  const compared = await (await api(`/api/sweeps/${id}/comparison?scenario=0&status_quo=2&variables=Nd_lake`)).json();
  assert.deepEqual(compared.columns, ['level', 'MSL_cm', 'Nd_lake', 'Nd_lake_percent']);
  assert.equal(compared.rows.length, 11);
  assert.equal(compared.rows[2][3], 0);
  const [level, , value, percent] = compared.rows[5];
  const base = table.rows[2][10];
  assert.equal(level, 5);
  assert.ok(Math.abs(percent - (100 * (value - base)) / Math.abs(base)) < 1e-3 * Math.abs(percent));
  const csv = await (await api(`/api/sweeps/${id}/comparison?variables=Nd_lake&format=csv`)).text();
  assert.match(csv, /^level,MSL_cm,Nd_lake,Nd_lake_percent\n0,0,/);
});

test('the default comparison holds the variables and values of `fennow compare`, every angler group of a mix included', async () => {
  const { id } = await (await post({ class_mix: 1, class_percent: [50, 30, 20] })).json();
  assert.equal((await finished(id)).state, 'done');
  const compared = await (await api(`/api/sweeps/${id}/comparison?scenario=1`)).json();
  const served = new Map();
  for (let c = 2; c < compared.columns.length; c += 2) served.set(compared.columns[c], compared.rows.map((row) => row[c]));

  const csv = execFileSync(fennowPath, ['compare', '--class-mix', '50,30,20', '--scenario', '2', '--csv'], { encoding: 'utf8' });
  const [header, ...lines] = csv.trimEnd().split('\n').map((line) => line.split(','));
  const variable = header.indexOf('variable');
  const printed = new Map();
  for (const fields of lines) {
    const values = printed.get(fields[variable]) ?? [];
    values.push(fields[variable + 1] === '' ? null : Number(fields[variable + 1]));
    printed.set(fields[variable], values);
  }
  assert.deepEqual([...served.keys()], [...printed.keys()]);
  assert.equal([...served.keys()].filter((label) => label.startsWith('WTP')).length, 3, [...served.keys()].join());
  assert.deepEqual(served, printed);
});

test('bad requests get 400 naming the setting and its accepted values', async () => {
  const cases = [
    [{ species_code: 10 }, 'species_code', /^species_code is 10, accepted 1\.\.9 or 11\.\.13$/],
    [{ licence_density: 'many' }, 'licence_density', /^licence_density is 'many', accepted 0, or 1e-09 to 1000$/],
    [{ growth_index: 1.5 }, 'growth_index', /^growth_index is 1.5, accepted 0\.\.3$/],
    [{ class_percent: [50, 50] }, 'class_percent', /three whole numbers, each 0\.\.100/],
    [{ class_percent: { a: 1 } }, 'class_percent', /three whole numbers, each 0\.\.100/],
    [{ threads: 4 }, 'threads', /accepted settings: species_code/],
    [{ output_dir: '/tmp' }, 'output_dir', /is not a setting/],
    ['[1, 2]', 'body', /not a JSON object/],
    ['{"species_code": ', 'body', /not JSON/],
  ];
  for (const [body, setting, message] of cases) {
    const response = await post(body);
    const answer = await response.json();
    assert.equal(response.status, 400, JSON.stringify(body));
    assert.equal(answer.setting, setting, JSON.stringify(body));
    assert.match(answer.error, message, JSON.stringify(body));
  }
  const huge = await post(JSON.stringify({ species_code: 5, padding: 'x'.repeat(20000) }));
  assert.equal(huge.status, 413);
  assert.match((await huge.json()).error, /larger than 16384 bytes/);

  const { id } = await (await post({})).json();
  await finished(id);
  const lookups = [
    [`/api/sweeps/${id}/tables/Nd_lakes`, 404, /accepted labels: .*, Nd_lake, /],
    [`/api/sweeps/${id}/tables/..%2F..%2Fetc%2Fpasswd`, 404, /nothing at this path|no page/],
    [`/api/sweeps/${id}/trajectories?scenario=6`, 400, /scenario: '6' .*accepted values: 0 to 5/],
    [`/api/sweeps/${id}/trajectories?variables=Nd_lake,Bogus`, 400, /'Bogus' is not a trajectory/],
    [`/api/sweeps/${id}/comparison?status_quo=11`, 400, /status_quo: '11'/],
    [`/api/sweeps/${id}/tables/Nd_lake?format=xml`, 400, /accepted values: json, csv/],
    ['/api/sweeps/s999999', 404, /no sweep s999999/],
    ['/../../etc/passwd', 404, /no page|nothing/],
  ];
  for (const [path, status, message] of lookups) {
    const response = await api(path);
    assert.equal(response.status, status, path);
    assert.match((await response.json()).error, message, path);
  }
});

// A raw request, as fetch would not send it (its own Host and Origin, bytes that are not UTF-8); the
// answer's body must be JSON.
function rawRequest({ method = 'GET', path = '/api/catalogue', headers = {}, body = '' }) {
  const { port } = new URL(server.url);
  return new Promise((resolve, reject) => {
    const request = http.request({ port, path, method, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        const text = Buffer.concat(chunks);
        // A strict decoder: an answer that is not valid UTF-8 fails here.
        resolve({ status: response.statusCode, body: JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(text)) });
      });
    });
    request.on('error', reject);
    request.end(body);
  });
}

test('only requests for the address the server listens on, from its own page, are answered', async () => {
  const { port } = new URL(server.url);
  // The refused header, or null for an answer with a sweep id (the default sweep, run or cached).
  const cases = [
    [{ Host: `localhost:${port}` }, null],
    [{ Host: `127.0.0.1:${port}`, Origin: `http://127.0.0.1:${port}` }, null],
    [{ Host: `attacker.example:${port}` }, 'Host'],
    [{ Host: `127.0.0.1:${port}`, Origin: 'http://attacker.example' }, 'Origin'],
    // A name that resolves to this machine (DNS rebinding), with and without its own page's Origin.
    [{ Host: `127.0.0.1.evil.example:${port}` }, 'Host'],
    [{ Host: `127.0.0.1.evil.example:${port}`, Origin: `http://127.0.0.1.evil.example:${port}` }, 'Host'],
    [{ Host: `127.0.0.2:${port}` }, 'Host'],
    [{ Host: `[::1]:${port}` }, 'Host'],  // it listens on 127.0.0.1 only
    [{ Host: 'localhost' }, 'Host'],
    [{ Host: `localhost:${port}`, Origin: `http://localhost:${port}.evil.example` }, 'Origin'],
  ];
  for (const [headers, refused] of cases) {
    const answer = await rawRequest({ method: 'POST', path: '/api/sweeps', headers, body: '{}' });
    if (refused) {
      assert.equal(answer.status, 403, JSON.stringify(headers));
      assert.equal(answer.body.setting, refused);
    } else {
      assert.ok([200, 202].includes(answer.status) && answer.body.id, JSON.stringify(headers));
    }
  }
});

test('requests that quote bytes which are not UTF-8 get a 4xx with a JSON message', async () => {
  const cases = [
    [{ path: '/%FF' }, 404],
    [{ path: '/api/sweeps/s1/tables/%C3' }, 404],
    [{ path: `/api/sweeps/s1/tables/${'a'.repeat(39)}%C3%A9` }, 404],  // a character across the cut
    [{ path: '/api/sweeps/s1/trajectories?variables=%E2%82' }, 400],
    [{ path: '/api/sweeps/s1/tables/Nd_lake?format=%F0%9F%98' }, 400],
    [{ method: 'POST', path: '/api/sweeps', body: `{"${'a'.repeat(39)}é":1}` }, 400],
    [{ method: 'POST', path: '/api/sweeps', body: Buffer.from([0x7b, 0x22, 0xff, 0x22, 0x3a, 0x31, 0x7d]) }, 400],
  ];
  const { id } = await (await post({})).json();
  await finished(id);
  for (const [request, status] of cases) {
    request.path = request.path.replace('/s1/', `/${id}/`);
    const answer = await rawRequest(request);
    assert.equal(answer.status, status, request.path);
    assert.equal(typeof answer.body.error, 'string', request.path);
  }
});

test('SIGTERM and SIGHUP stop the server as Ctrl-C does, with 128 + the signal, while a sweep runs', async () => {
  for (const [signal, code] of [['SIGTERM', 143], ['SIGHUP', 129]]) {
    const other = await startServer(['--sweeps', '1']);
    const submitted = await fetch(new URL('/api/sweeps', other.url), { method: 'POST', body: '{"scenario_type": 4}' });
    assert.equal(submitted.status, 202);
    assert.deepEqual(await other.stop(signal), { code, signal: null }, signal);
    assert.match(other.output(), /fennow: stopped/);
  }
});

test('slow clients neither starve the others nor hold their connections past the deadline', async () => {
  const other = await startServer();
  const { port } = new URL(other.url);
  // Connections that send one header byte after another and never finish their headers.
  const slowClients = (count) => Array.from({ length: count }, () => {
    const socket = net.connect(port, '127.0.0.1');
    const client = { socket, answer: '' };
    client.closed = new Promise((resolve) => socket.on('close', resolve));
    socket.on('error', () => {});
    socket.on('data', (chunk) => { client.answer += chunk; });
    const header = 'GET /api/catalogue HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ';
    let sent = 0;
    client.timer = setInterval(() => socket.write(header[sent++ % header.length]), 200);
    socket.on('close', () => clearInterval(client.timer));
    return client;
  });
  const connected = (clients) => Promise.all(clients.map((c) => new Promise((resolve) => c.socket.once('connect', resolve))));

  const slow = slowClients(48);
  await connected(slow);
  for (let n = 0; n < 5; n += 1) {
    assert.equal((await fetch(new URL('/api/catalogue', other.url))).status, 200);
  }
  const { id } = await (await fetch(new URL('/api/sweeps', other.url), { method: 'POST', body: '{}' })).json();
  assert.ok(id);
  // The server closes every one of them once its headers' deadline has passed.
  await Promise.all(slow.map((c) => c.closed));
  assert.ok(slow.every((c) => c.answer === '' || /^HTTP\/1.1 4\d\d /.test(c.answer)), 'at most a 4xx to unfinished headers');

  // One client's connections beyond its bound are turned away at once.
  const greedy = slowClients(68);
  await connected(greedy);
  // Waits for the answers (a state, not a time): the bound's 64 get none before their deadline.
  const refused = await new Promise((resolve) => {
    const check = setInterval(() => {
      const answered = greedy.filter((c) => c.answer.includes('\r\n\r\n'));
      if (answered.length >= 4) {
        clearInterval(check);
        resolve(answered);
      }
    }, 20);
  });
  assert.equal(refused.length, 4);
  for (const c of refused) assert.match(c.answer, /^HTTP\/1.1 503 .*holds 64 connections/s);
  for (const c of greedy) c.socket.destroy();
  assert.equal((await other.stop()).code, 130);
});

test('a burst of sweeps is queued up to its bound, the rest is turned away, and the server keeps answering', async () => {
  const catalogue = await (await api('/api/catalogue')).json();
  const { running_sweeps: running, queued_sweeps: queued } = catalogue.limits;
  // Type-4 sweeps with distinct licence densities: none comes from the cache.
  const total = running + queued + 8;
  const answers = await Promise.all(
    Array.from({ length: total }, (_, i) => post({ scenario_type: 4, licence_density: 40 + i / 8 })));
  const statuses = answers.map((r) => r.status);
  assert.ok(statuses.every((s) => s === 202 || s === 503), `${statuses}`);
  const ids = await Promise.all(answers.filter((r) => r.status === 202).map(async (r) => (await r.json()).id));
  // Sweeps that end during the burst free their places, so the bound is checked against them: the queue
  // was filled (the workers may not have taken a sweep yet), and no more were accepted than there are
  // places plus the sweeps that had ended by the time the last answer came (those that ended later only
  // loosen the bound). The service's own test holds its workers and counts the places exactly.
  const ended = (await Promise.all(ids.map(async (id) => (await (await api(`/api/sweeps/${id}`)).json()).state)))
    .filter((state) => !['queued', 'running'].includes(state)).length;
  assert.ok(ids.length >= Math.min(total, queued), `${statuses}`);
  assert.ok(ids.length <= running + queued + ended, `${ids.length} accepted, ${ended} ended: ${statuses}`);
  assert.equal(statuses.filter((s) => s === 503).length, total - ids.length);
  // The server answers while sweeps run.
  assert.equal((await api('/api/catalogue')).status, 200);
  // Cancelling frees the queue again.
  for (const id of ids) assert.equal((await api(`/api/sweeps/${id}`, { method: 'DELETE' })).status, 200);
  const states = await Promise.all(ids.map(finished));
  assert.ok(states.every((s) => ['cancelled', 'done'].includes(s.state)), states.map((s) => s.state).join());
  const after = await post({ scenario_type: 4, licence_density: 39 });
  assert.equal(after.status, 202);
  await api(`/api/sweeps/${(await after.json()).id}`, { method: 'DELETE' });
});

// The settings of the verdict table that every host's tests read: the same verdict and sentence as
// the library's own check.
test('the verdict table gets the library\'s verdict and sentence', async () => {
  const table = readFileSync(new URL('../../tests/data/setting_verdicts.tsv', import.meta.url), 'utf8');
  const rows = table.split('\n').filter((line) => line !== '' && !line.startsWith('#'));
  assert.ok(rows.length >= 20);
  // A value as a JSON program sends it: a number, an array of numbers, or else the text.
  const asJson = (text) => {
    if (text.includes(',')) return text.split(',').map(Number);
    return /^-?[0-9.]+(e[-+]?[0-9]+)?$/.test(text) ? Number(text) : text;
  };
  for (const row of rows) {
    const [settings, verdict] = row.split('\t');
    const body = {};
    for (const pair of settings.split(' & ')) {
      const at = pair.indexOf('=');
      body[pair.slice(0, at)] = asJson(pair.slice(at + 1));
    }
    const response = await post(body);
    const answer = await response.json();
    if (verdict === 'accepted') {
      assert.ok(response.status === 200 || response.status === 202, `${settings}: ${JSON.stringify(answer)}`);
      await api(`/api/sweeps/${answer.id}`, { method: 'DELETE' });
    } else {
      assert.equal(response.status, 400, settings);
      assert.equal(answer.error, verdict, settings);
    }
  }
});

test('an ensemble of regulations: zero spread is the evaluation, targets get probabilities, a bad description is refused', async () => {
  const evaluate = async (body) => (await api('/api/evaluations', { method: 'POST', body: JSON.stringify(body) }));
  const regulations = [{ name: 'today', min_size_cm: 45, bag: 3 }, { name: 'slot', min_size_cm: 50, max_size_cm: 80, bag: 3 }];
  const plain = await (await evaluate({ regulations })).json();
  const zero = await (await evaluate({
    regulations,
    ensemble: { draws: 1, uncertainty: { 'biology.growthIncrement': { dist: 'lognormal', cv: 0 }, recruitment: { sd: 0 } } },
  })).json();
  const q50 = zero.ensemble.statistics.indexOf('q50');
  const perRegulation = zero.ensemble.statistics.length;
  for (const label of ['Harvest_D', 'Effort', 'Welfare', 'B_B0', 'E_E0']) {
    for (const row of [0, 1]) {
      const expected = plain.rows[row][plain.columns.indexOf(label)];
      assert.equal(zero.rows[row][zero.columns.indexOf(label)], expected, label);
      assert.equal(zero.ensemble.summary[row * perRegulation + q50][zero.columns.indexOf(label)], expected, label);
    }
  }

  const uncertain = {
    regulations,
    ensemble: {
      draws: 8, seed: 5, targets: ['B_B0 >= 0.3'],
      uncertainty: { 'biology.growthIncrement': { dist: 'lognormal', cv: 0.1 }, recruitment: { sd: 0.3, autocorrelation: 0.5 } },
    },
  };
  const first = await (await evaluate(uncertain)).json();
  const again = await (await evaluate(uncertain)).json();
  assert.deepEqual(first.ensemble, again.ensemble);
  const [probability] = first.ensemble.probabilities;
  assert.equal(probability.target, 'B_B0 >= 0.3');
  assert.equal(probability.values.length, 2);
  assert.ok(probability.values.every((p) => p >= 0 && p <= 1 && Number.isInteger(p * 8)), JSON.stringify(probability));

  const refused = await evaluate({ regulations, ensemble: { uncertainty: { 'biology.growthIncrement': { dist: 'lognormal', cv: -1 } } } });
  assert.equal(refused.status, 400);
  assert.ok((await refused.json()).error.includes('growthIncrement'));
});

test('regulations are evaluated against their status quo, and a bad one is refused naming its field', async () => {
  const evaluate = (body) => api('/api/evaluations', { method: 'POST', body: JSON.stringify(body) });
  const answer = await evaluate({
    regulations: [
      { name: 'slot', min_size_cm: 50, max_size_cm: 80, bag: 3 },
      { name: 'today', min_size_cm: 45, bag: 3, max_size_cm: null },
    ],
    status_quo: 'today',
  });
  assert.equal(answer.status, 200);
  const result = await answer.json();
  assert.deepEqual(result.names, ['slot', 'today']);
  assert.equal(result.status_quo, 1);
  const at = (row, label) => result.rows[row][result.columns.indexOf(label)];
  assert.equal(Math.abs(at(1, 'WTPGeneric')), 0); // 0 over a negative cost coefficient: -0
  assert.equal(at(0, 'USL_cm'), 80);
  assert.equal(at(1, 'max_size_cm'), null);
  assert.equal(at(0, 'B_B0'), at(0, 'BiomassD') / at(0, 'B0'));

  const grid = await (await evaluate({ levers: [{ field: 'min_size_cm', values: [40, 60] }, { field: 'bag', values: [1, 2, 3] }] })).json();
  assert.equal(grid.rows.length, 6);
  assert.equal(grid.names[5], 'min_size_cm=60, bag=3');

  for (const [body, words] of [
    [{ regulations: [{ name: 'x', min_size_cm: 80, max_size_cm: 50 }] }, 'max_size_cm is 50, below min_size_cm 80'],
    [{ regulations: [{ name: 'x', size: 1 }] }, "'size' is not a regulation field"],
    [{ regulations: [{ name: 'x', bag: 'three' }] }, 'bag is "three", not a number'],
    [{ levers: [{ field: 'bag', values: Array(60).fill(1) }, { field: 'fry', values: Array(60).fill(1) }] }, 'more than 2500'],
  ]) {
    const refused = await evaluate(body);
    assert.equal(refused.status, 400);
    const { error } = await refused.json();
    assert.ok(error.includes(words), error);
  }
});

test('a profile runs a sweep and an evaluation: the built-in gives the species code\'s numbers, the cache tells profiles apart', async () => {
  const builtin = await (await api('/api/profiles/9')).json();
  assert.equal(builtin.name, 'Zander');
  assert.equal(builtin.errors, 0);
  assert.match(builtin.csv, /^section,field,value,unit,meaning\n/);
  const csvOf = async (settings) => {
    const { id } = await (await post(settings)).json();
    assert.equal((await finished(id)).state, 'done');
    const table = await (await api(`/api/sweeps/${id}/tables/WTPGeneric?format=csv`)).text();
    const years = await (await api(`/api/sweeps/${id}/trajectories?scenario=4&format=csv`)).text();
    return { id, numbers: table + years };
  };
  const byCode = await csvOf({ species_code: 9, licence_density: 3 });
  const byProfile = await csvOf({ profile: builtin.profile, licence_density: 3 });
  assert.notEqual(byProfile.id, byCode.id);
  assert.equal(byProfile.numbers, byCode.numbers);

  // A changed profile is another sweep; the same profile as CSV text is the same sweep, from the cache.
  const changed = structuredClone(builtin.profile);
  changed.name = 'Home lake';
  changed.stocking.costCoef *= 2;
  const home = await (await post({ profile: changed, licence_density: 3 })).json();
  assert.equal(home.cached, false);
  const status = await finished(home.id);
  assert.equal(status.settings.profile.stocking.costCoef, builtin.profile.stocking.costCoef * 2);
  const checked = await (await api('/api/profiles/check', { method: 'POST', body: JSON.stringify({ profile: changed }) })).json();
  assert.deepEqual(await (await post({ profile: checked.csv, licence_density: 3 })).json(), { id: home.id, cached: true });
  const costs = await (await api(`/api/sweeps/${home.id}/tables/Stk_cost?format=csv`)).text();
  assert.notEqual(costs, await (await api(`/api/sweeps/${byCode.id}/tables/Stk_cost?format=csv`)).text());

  const evaluate = async (body) => (await api('/api/evaluations', { method: 'POST', body: JSON.stringify(body) })).json();
  const regulations = [{ name: 'today', min_size_cm: 45, bag: 3 }];
  const plain = await evaluate({ settings: { species_code: 9 }, regulations });
  assert.deepEqual(await evaluate({ profile: builtin.profile, regulations }), plain);
  assert.deepEqual(await evaluate({ settings: { profile: builtin.json }, regulations }), plain);
});

test('a profile that cannot run is refused with the library\'s sentence naming its field', async () => {
  const pike = { format: 'fennow-profile/1', based_on: 'Pike' };
  for (const [profile, field, words] of [
    [{ ...pike, biology: { maxAge: 25 } }, 'biology.maxAge', 'biology.maxAge is 25, accepted a whole number 1 to 20'],
    [{ ...pike, biology: { maxAeg: 3 } }, undefined, "did you mean 'maxAge'?"],
    [{ ...pike, angling: { catchability: -1 } }, 'angling.catchability', 'angling.catchability is -1'],
    [{ ...pike, biology: { growthIncrement: 2 } }, undefined, 'the dry run'],
    [{ format: 'fennow-profile/2' }, undefined, 'format is'],
    ['section,field,value\nprofile,format,fennow-profile/1\nprofile,based_on,Pike\nbiology,gsi,2\n', 'biology.gsi', 'biology.gsi is 2'],
    [7, undefined, 'profile is number'],
  ]) {
    for (const path of ['/api/sweeps', '/api/evaluations']) {
      const body = path === '/api/sweeps' ? { profile } : { settings: { profile }, regulations: [{ name: 'today' }] };
      const response = await api(path, { method: 'POST', body: JSON.stringify(body) });
      const answer = await response.json();
      assert.equal(response.status, 400, `${path} ${JSON.stringify(profile)}`);
      assert.equal(answer.setting, 'profile');
      assert.equal(answer.field, field, answer.error);
      assert.ok(answer.error.includes(words), answer.error);
    }
  }
  const twice = await api('/api/evaluations', {
    method: 'POST', body: JSON.stringify({ profile: pike, settings: { profile: pike }, regulations: [{ name: 'today' }] }),
  });
  assert.equal(twice.status, 400);

  // The check answers what runs with its warnings, each with the field it names.
  const unusual = await (await api('/api/profiles/check', {
    method: 'POST', body: JSON.stringify({ profile: { ...pike, biology: { weightB: 4 } } }),
  })).json();
  assert.equal(unusual.errors, 0);
  assert.ok(unusual.report.some((line) => line.level === 'warning' && line.field === 'biology.weightB'), JSON.stringify(unusual.report));
  // Changes are made by the library, in the order given; a change it refuses names its field.
  const check = async (body) => api('/api/profiles/check', { method: 'POST', body: JSON.stringify(body) });
  const edited = await (await check({ profile: pike, name: 'Home', set: [['biology.maxAge', 12], ['maxAge', 13]] })).json();
  assert.deepEqual([edited.name, edited.values['biology.maxAge'], JSON.parse(edited.json).biology.maxAge], ['Home', 13, 13]);
  const refused = await check({ profile: pike, set: { 'biology.maxAge': 'old' } });
  assert.equal(refused.status, 400);
  assert.equal((await refused.json()).field, 'biology.maxAge');
  const unknown = await api('/api/profiles/10');
  assert.equal(unknown.status, 404);
  assert.match((await unknown.json()).error, /accepted codes: 1, 2/);
  const catalogue = await (await api('/api/catalogue')).json();
  const maxAge = catalogue.profile_fields.find((f) => f.name === 'biology.maxAge');
  assert.deepEqual([maxAge.kind, maxAge.minimum, maxAge.maximum, maxAge.unit], ['whole', 1, 20, 'years']);
});
