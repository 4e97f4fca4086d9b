// The explorer's regulations: a table a manager fills in (add, rename, mark the status quo), whose
// comparison is redrawn on every change, and a grid of two regulation fields drawn as a heat map.
// Every number comes from POST /api/evaluations; the fields, their units and meanings from the
// catalogue.
import { ApiError, getJson } from '/api.js';
import { describeChart, formatNumber } from '/charts.js';

const $ = (id) => document.getElementById(id);
export const SHOWN = ['Harvest_D', 'Catch_D', 'Effort', 'WTP', 'Welfare', 'Net_Benefit', 'B_B0', 'E_E0'];
const STARTING = [
  { name: 'today', min_size_cm: 45, bag: 3 },
  { name: 'slot 50-80', min_size_cm: 50, max_size_cm: 80, bag: 3 },
  { name: '60 cm + fingerlings', min_size_cm: 60, fingerlings: 200 },
];

let fields = [];
let readSettings = () => ({});
let rows = STARTING.map((r) => ({ ...r }));
let statusQuo = 0;
let pending = null;
let generation = 0;
let gridGeneration = 0;
let ensemble = null; // with uncertainty on, the table runs as an ensemble there instead
const state = { evaluations: 0, error: null, result: null };
window.fennowRegulations = state;

function post(body) {
  return getJson('/api/evaluations', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
}

// ---- The table a manager fills in ---------------------------------------------------------------------

function input(type, value, onChange, label) {
  const element = document.createElement('input');
  element.type = type;
  if (type === 'number') element.step = 'any';
  element.value = value ?? '';
  element.setAttribute('aria-label', label);
  element.addEventListener('change', onChange);
  return element;
}

function buildTable() {
  const table = $('regulation-table');
  table.replaceChildren();
  const head = table.createTHead().insertRow();
  for (const title of ['status quo', 'name', ...fields.map((f) => `${f.name} (${f.unit})`), '']) {
    const th = document.createElement('th');
    th.textContent = title;
    head.append(th);
  }
  for (const f of fields) head.cells[fields.indexOf(f) + 2].title = `${f.words}; empty: ${f.none}`;
  const body = table.createTBody();
  rows.forEach((row, r) => {
    const tr = body.insertRow();
    const radio = input('radio', '', () => { statusQuo = r; changed(); }, `status quo: ${row.name}`);
    radio.name = 'status-quo';
    radio.checked = r === statusQuo;
    tr.insertCell().append(radio);
    tr.insertCell().append(input('text', row.name, (e) => { row.name = e.target.value; changed(); }, 'name'));
    for (const f of fields) {
      tr.insertCell().append(input('number', row[f.name], (e) => {
        row[f.name] = e.target.value === '' ? null : Number(e.target.value);
        changed();
      }, `${row.name}: ${f.name}`));
    }
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'remove';
    remove.disabled = rows.length === 1;
    remove.addEventListener('click', () => {
      rows.splice(r, 1);
      statusQuo = Math.min(statusQuo === r ? 0 : statusQuo - (statusQuo > r ? 1 : 0), rows.length - 1);
      buildTable();
      changed();
    });
    tr.insertCell().append(remove);
  });
}

// ---- The comparison ---------------------------------------------------------------------------------------

export function columnOf(result, label) {
  const exact = result.columns.indexOf(label);
  if (exact >= 0) return exact;
  return result.columns.findIndex((c) => c.startsWith(label) && label === 'WTP');
}

function percent(value, base) {
  if (!(base > 0) || value == null) return '';
  const p = ((value - base) / base) * 100;
  return ` (${p >= 0 ? '+' : ''}${p.toFixed(0)} %)`;
}

function drawComparison(result) {
  const table = $('regulation-comparison');
  table.replaceChildren();
  const columns = SHOWN.map((label) => ({ label, index: columnOf(result, label) })).filter((c) => c.index >= 0);
  const head = table.createTHead().insertRow();
  for (const title of ['regulation', ...columns.map((c) => result.columns[c.index].replace('_B0', '/B0').replace('_E0', '/E0'))]) {
    const th = document.createElement('th');
    th.textContent = title;
    head.append(th);
  }
  const body = table.createTBody();
  result.rows.forEach((row, r) => {
    const tr = body.insertRow();
    if (r === result.status_quo) tr.className = 'status-quo';
    tr.insertCell().textContent = `${r === result.status_quo ? '* ' : ''}${result.names[r]}`;
    for (const c of columns) {
      const value = row[c.index];
      const base = result.rows[result.status_quo][c.index];
      tr.insertCell().textContent = `${value == null ? '–' : formatNumber(value)}${r === result.status_quo ? '' : percent(value, base)}`;
    }
  });
  const xi = columnOf(result, 'B_B0');
  const yi = columnOf(result, 'WTP');
  drawScatter($('regulation-chart'), {
    names: result.names, statusQuo: result.status_quo, yLabel: result.columns[yi],
    x: result.rows.map((r) => r[xi]), y: result.rows.map((r) => r[yi]),
  });
}

// Each regulation as a named marker over B/B0 (across) and the willingness to pay (up), the status
// quo ringed. With `whiskers` ({ x, y }: [low, high] per regulation) each marker gets a line over
// each interval, and `central` ({ x, y }) adds a diamond per regulation (the run without uncertainty).
export function drawScatter(element, { names, statusQuo, yLabel, x: xs, y: ys, whiskers = null, central = null, what = '' }) {
  const width = 600;
  const height = 300;
  const pad = { left: 64, right: 110, top: 16, bottom: 44 };
  const range = (values) => {
    const finite = values.filter((v) => v != null && Number.isFinite(v));
    let low = Math.min(...finite);
    let high = Math.max(...finite);
    if (!(high > low)) { low -= 0.5; high += 0.5; }
    const margin = (high - low) * 0.1;
    return [low - margin, high + margin];
  };
  const spread = (axis) => [whiskers?.[axis].flat() ?? [], central?.[axis] ?? []].flat();
  const [x0, x1] = range([...xs, 0, 1, ...spread('x')]);
  const [y0, y1] = range([...ys, ...spread('y')]);
  const px = (v) => pad.left + ((v - x0) / (x1 - x0)) * (width - pad.left - pad.right);
  const py = (v) => height - pad.bottom - ((v - y0) / (y1 - y0)) * (height - pad.top - pad.bottom);
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
  const caption = `${yLabel} against B/B0, one marker per regulation${what}`;
  const add = (name, attributes, text) => {
    const node = document.createElementNS(ns, name);
    for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, v);
    if (text != null) node.textContent = text;
    svg.append(node);
    return node;
  };
  add('rect', { x: pad.left, y: pad.top, width: width - pad.left - pad.right, height: height - pad.top - pad.bottom, fill: 'none', stroke: '#d6dde2' });
  add('line', { x1: px(1), x2: px(1), y1: pad.top, y2: height - pad.bottom, stroke: '#999', 'stroke-dasharray': '4 3' });
  add('text', { x: px(1) - 4, y: pad.top + 12, 'text-anchor': 'end', 'font-size': 11, fill: '#5a6872' }, 'unfished lake');
  for (const [v, anchor] of [[x0, 'start'], [x1, 'end']]) {
    add('text', { x: px(v), y: height - pad.bottom + 14, 'text-anchor': anchor, 'font-size': 11 }, formatNumber(v));
  }
  for (const v of [y0, y1]) add('text', { x: pad.left - 6, y: py(v) + 4, 'text-anchor': 'end', 'font-size': 11 }, formatNumber(v));
  add('text', { x: (pad.left + width - pad.right) / 2, y: height - 8, 'text-anchor': 'middle', 'font-size': 12 },
    'B/B0: biomass as a share of the unfished lake\'s');
  add('text', { x: 14, y: height / 2, 'text-anchor': 'middle', 'font-size': 12, transform: `rotate(-90 14 ${height / 2})` },
    `${yLabel} (against the status quo)`);
  const ok = (v) => v != null && Number.isFinite(v);
  names.forEach((name, r) => {
    const [wx, wy] = [whiskers?.x[r], whiskers?.y[r]];
    if (ok(ys[r]) && wx && ok(wx[0]) && ok(wx[1])) {
      add('line', { x1: px(wx[0]), x2: px(wx[1]), y1: py(ys[r]), y2: py(ys[r]), stroke: '#0072B2', 'stroke-width': 1.5, class: 'whisker' });
    }
    if (ok(xs[r]) && wy && ok(wy[0]) && ok(wy[1])) {
      add('line', { x1: px(xs[r]), x2: px(xs[r]), y1: py(wy[0]), y2: py(wy[1]), stroke: '#0072B2', 'stroke-width': 1.5, class: 'whisker' });
    }
    const [cx, cy] = [central?.x[r], central?.y[r]];
    if (ok(cx) && ok(cy)) {
      const [dx, dy] = [px(cx), py(cy)];
      add('path', { d: `M${dx} ${dy - 6}L${dx + 6} ${dy}L${dx} ${dy + 6}L${dx - 6} ${dy}Z`, fill: 'none', stroke: '#d55e00', 'stroke-width': 1.5, class: 'central-point' });
    }
    if (!ok(xs[r]) || !ok(ys[r])) return;
    add('circle', { cx: px(xs[r]), cy: py(ys[r]), r: 4, fill: '#0072B2', class: 'regulation-point' });
    if (r === statusQuo) add('circle', { cx: px(xs[r]), cy: py(ys[r]), r: 9, fill: 'none', stroke: '#1d2a33', 'stroke-width': 2 });
    add('text', { x: px(xs[r]) + 8, y: py(ys[r]) - 8, 'font-size': 11 }, name);
  });
  element.replaceChildren(svg);
  const interval = (pair) => (pair ? `${formatNumber(pair[0])} to ${formatNumber(pair[1])}` : null);
  describeChart(element, {
    caption,
    columns: ['regulation', 'B/B0', yLabel, ...(whiskers ? ['B/B0 10-90 %', `${yLabel} 10-90 %`] : []),
      ...(central ? ['B/B0 without uncertainty', `${yLabel} without uncertainty`] : [])],
    rows: names.map((name, r) => [`${r === statusQuo ? '* ' : ''}${name}`, xs[r], ys[r],
      ...(whiskers ? [interval(whiskers.x[r]), interval(whiskers.y[r])] : []),
      ...(central ? [central.x[r], central.y[r]] : [])]),
  });
}

// Every change evaluates the table again; a newer change supersedes the answer of an older one.
function changed() {
  clearTimeout(pending);
  pending = setTimeout(evaluate, 150);
}

// A change of a setting evaluates the table and the grid again.
function settingsChanged() {
  changed();
  runGrid();
}

async function evaluate() {
  const mine = ++generation;
  const regulations = rows.map((row) => Object.fromEntries(Object.entries(row).filter(([, v]) => v !== null && v !== '')));
  if (ensemble?.active()) {
    $('regulation-message').hidden = true;
    await ensemble.evaluate({ settings: readSettings(), regulations, status_quo: rows[statusQuo]?.name }, () => mine === generation);
    if (mine === generation) state.evaluations += 1;
    return;
  }
  ensemble?.clear();
  try {
    const result = await post({ settings: readSettings(), regulations, status_quo: rows[statusQuo]?.name });
    if (mine !== generation) return;
    state.result = result;
    state.error = null;
    $('regulation-message').hidden = true;
    drawComparison(result);
    setCsv($('regulation-csv'), result);
  } catch (error) {
    if (mine !== generation) return;
    state.error = error.message;
    $('regulation-message').textContent = error instanceof ApiError ? `Not evaluated: ${error.message}` : error.message;
    $('regulation-message').hidden = false;
  }
  state.evaluations += 1;
}

// The result as CSV behind a view's link: the names, then every column.
function setCsv(link, result) {
  csvDownload(link, ['name', 'status_quo', ...result.columns],
    result.rows.map((row, r) => [result.names[r], r === result.status_quo ? 1 : 0, ...row]));
}

// Rows as CSV behind a link: texts quoted where needed, numbers as JavaScript writes them (the shortest
// text that reads back the same), empty for none.
export function csvDownload(link, columns, rows) {
  const quote = (text) => (/[",\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text);
  const field = (v) => (v == null ? '' : typeof v === 'number' ? String(v) : quote(String(v)));
  const lines = [columns, ...rows].map((row) => row.map(field).join(','));
  if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([`${lines.join('\r\n')}\r\n`], { type: 'text/csv' }));
}

// ---- The grid ---------------------------------------------------------------------------------------------

function viridis(t) {
  const stops = [[68, 1, 84], [59, 82, 139], [33, 145, 140], [94, 201, 98], [253, 231, 37]];
  const x = Math.min(Math.max(t, 0), 1) * (stops.length - 1);
  const i = Math.min(Math.floor(x), stops.length - 2);
  const f = x - i;
  const c = stops[i].map((v, k) => Math.round(v + (stops[i + 1][k] - v) * f));
  return { background: `rgb(${c.join(',')})`, ink: t > 0.6 ? '#1d2a33' : '#ffffff' };
}

async function runGrid() {
  const mine = ++gridGeneration;
  const levers = [0, 1].map((i) => ({ field: $(`grid-field-${i}`).value, values: $(`grid-values-${i}`).value }));
  const variable = $('grid-variable').value;
  try {
    const result = await post({ settings: readSettings(), levers });
    if (mine !== gridGeneration) return;
    $('grid-message').hidden = true;
    const a = result.columns.indexOf(levers[0].field);
    const b = result.columns.indexOf(levers[1].field);
    const v = columnOf(result, variable);
    const firsts = [...new Set(result.rows.map((r) => r[a]))];
    const seconds = [...new Set(result.rows.map((r) => r[b]))];
    const values = result.rows.map((r) => r[v]).filter((x) => x != null);
    const low = Math.min(...values);
    const high = Math.max(...values);
    const table = $('grid-heat');
    table.replaceChildren();
    table.createCaption().textContent = `${result.columns[v]}: rows ${levers[0].field}, columns ${levers[1].field}`;
    const head = table.createTHead().insertRow();
    for (const title of [`${levers[0].field} \\ ${levers[1].field}`, ...seconds.map(formatNumber)]) {
      const th = document.createElement('th');
      th.textContent = title;
      head.append(th);
    }
    const body = table.createTBody();
    firsts.forEach((first, i) => {
      const tr = body.insertRow();
      tr.insertCell().textContent = formatNumber(first);
      seconds.forEach((_, j) => {
        const value = result.rows[i * seconds.length + j][v];
        const cell = tr.insertCell();
        cell.className = 'heat-cell';
        cell.textContent = value == null ? '–' : formatNumber(value);
        const colour = viridis(high > low ? (value - low) / (high - low) : 0.5);
        cell.style.background = colour.background;
        cell.style.color = colour.ink;
      });
    });
    setCsv($('grid-csv'), result);
    state.grid = result;
  } catch (error) {
    if (mine !== gridGeneration) return;
    $('grid-message').textContent = `Not run: ${error.message}`;
    $('grid-message').hidden = false;
  }
}

function buildGridControls() {
  const defaults = [['min_size_cm', '30:70:10'], ['bag', '0:5:1']];
  for (const i of [0, 1]) {
    const select = $(`grid-field-${i}`);
    for (const f of fields) select.append(new Option(`${f.name} (${f.unit})`, f.name, false, f.name === defaults[i][0]));
    $(`grid-values-${i}`).value = defaults[i][1];
  }
  for (const label of ['B_B0', 'E_E0', 'Harvest_D', 'Nd_lake', 'BiomassD', 'WTP', 'Welfare', 'Effort']) {
    $('grid-variable').append(new Option(label.replace('_B0', '/B0').replace('_E0', '/E0'), label));
  }
  $('grid-run').addEventListener('click', runGrid);
}

// Starts the section: the catalogue's fields and a way to read the page's settings; `settingsChanged`
// is to be called on every change of a setting, `changed` when the table is to be compared again.
// `uncertain` (optional) runs the table as an ensemble while its `active()` says so.
export function startRegulations(catalogue, settingsReader, uncertain = null) {
  fields = catalogue.regulation_fields ?? [];
  readSettings = settingsReader;
  ensemble = uncertain;
  buildTable();
  buildGridControls();
  $('regulation-add').addEventListener('click', () => {
    rows.push({ name: `proposal ${rows.length + 1}` });
    buildTable();
    changed();
  });
  return { settingsChanged, changed };
}
