// The explorer's uncertainty: a switch, the number of draws, the seed, a target and the description of
// which profile fields vary and how (its fields, distributions and bounds from the catalogue). With it
// on, the regulations run as an ensemble on the server: medians with 10-90 % whiskers, intervals and
// the probability of the target, the run without uncertainty marked, progress over the draws with
// cancel, and a view of how the summary settles as draws accumulate.
import { ApiError, Superseded, finished, getJson } from '/api.js';
import { drawConvergence, formatNumber } from '/charts.js';
import { SHOWN, columnOf, csvDownload, drawScatter } from '/regulations.js';

const $ = (id) => document.getElementById(id);

// What the table starts with: uncertain growth and catchability, and year-to-year recruitment.
const STARTING = [
  { field: 'biology.growthIncrement', dist: 'lognormal', cv: 0.1 },
  { field: 'angling.catchability', dist: 'lognormal', cv: 0.2 },
];
const STARTING_RECRUITMENT = { sd: 0.3, autocorrelation: 0.5 };
const STARTING_TARGET = 'B_B0 >= 0.4';

let terms = null; // the catalogue's uncertainty terms, numbers and fields
let rows = STARTING.map((r) => ({ ...r }));
let onChange = () => {};
let running = null; // id of the ensemble this page waits for
let cancelledByUser = false;
let shown = null; // { id, answer, targets } of the ensemble drawn now
const state = { runs: 0, error: null, answer: null, id: null, cancelled: false, convergence: 0 };
window.fennowUncertainty = state;

const distributions = () => terms.terms.filter((t) => t.name !== 'recruitment');
const termOf = (name) => terms.terms.find((t) => t.name === name);
const numberOf = (name) => terms.numbers.find((n) => n.name === name);
const members = (term) => (term?.members ? term.members.split(',') : []);

// Every member a field's distribution may take, the longest list's order first.
function fieldMembers() {
  const all = [];
  for (const t of [...distributions()].sort((a, b) => members(b).length - members(a).length)) {
    for (const m of members(t)) if (!all.includes(m)) all.push(m);
  }
  return all;
}

function numberInput(value, label, onInput, bounds) {
  const input = document.createElement('input');
  Object.assign(input, { type: 'number', step: 'any', value: value ?? '' });
  input.setAttribute('aria-label', label);
  if (bounds) {
    if (!bounds.minimum_excluded) input.min = bounds.minimum;
    if (!bounds.maximum_excluded) input.max = bounds.maximum;
    input.title = `${bounds.words}; accepted ${bounds.accepted}`;
  }
  input.addEventListener('change', () => onInput(input.value === '' ? null : Number(input.value)));
  return input;
}

// ---- The description ------------------------------------------------------------------------------------

function buildFields() {
  const table = $('uncertainty-fields');
  table.replaceChildren();
  const names = fieldMembers();
  const head = table.createTHead().insertRow();
  for (const title of ['field', 'distribution', ...names, '']) {
    head.append(Object.assign(document.createElement('th'), { textContent: title }));
  }
  const cv = numberOf('cv');
  if (cv) head.cells[2 + names.indexOf('cv')].title = `${cv.words}; accepted ${cv.accepted}`;
  const body = table.createTBody();
  rows.forEach((row, r) => {
    const tr = body.insertRow();
    tr.dataset.field = row.field;
    const field = document.createElement('select');
    field.setAttribute('aria-label', 'the field that varies');
    const sections = new Map();
    for (const f of terms.fields) {
      const [section] = f.name.split('.');
      if (!sections.has(section)) sections.set(section, Object.assign(document.createElement('optgroup'), { label: section }));
      const option = new Option(`${f.name.slice(section.length + 1)}${f.unit ? ` (${f.unit})` : ''}`, f.name, false, f.name === row.field);
      option.title = `${f.words}; accepted ${f.accepted}`;
      sections.get(section).append(option);
    }
    field.append(...sections.values());
    field.title = terms.fields.find((f) => f.name === row.field)?.words ?? '';
    field.addEventListener('change', () => { row.field = field.value; buildFields(); changed(); });
    tr.insertCell().append(field);
    const dist = document.createElement('select');
    dist.setAttribute('aria-label', `${row.field}: distribution`);
    for (const t of distributions()) dist.append(new Option(t.name, t.name, false, t.name === row.dist));
    dist.title = termOf(row.dist)?.words ?? '';
    dist.addEventListener('change', () => { row.dist = dist.value; buildFields(); changed(); });
    tr.insertCell().append(dist);
    const term = termOf(row.dist);
    const required = term.required ? term.required.split(',') : [];
    const meta = terms.fields.find((f) => f.name === row.field);
    for (const name of names) {
      const cell = tr.insertCell();
      if (!members(term).includes(name)) continue;
      const input = numberInput(row[name], `${row.field}: ${name}`, (v) => { row[name] = v; changed(); }, name === 'cv' ? cv : null);
      input.placeholder = required.includes(name) ? 'needed' : name === 'mean' ? "profile's" : "field's range";
      if (name !== 'cv' && meta) input.title = `${meta.words}; accepted ${meta.accepted}`;
      cell.append(input);
    }
    const remove = Object.assign(document.createElement('button'), { type: 'button', textContent: 'remove' });
    remove.addEventListener('click', () => { rows.splice(r, 1); buildFields(); changed(); });
    tr.insertCell().append(remove);
  });
  const words = [...new Set(rows.map((row) => row.dist))].map((name) => `${name}: ${termOf(name).words}`);
  $('uncertainty-words').textContent = words.join('. ');
}

function buildRecruitment() {
  const box = $('uncertainty-recruitment');
  const term = termOf('recruitment');
  if (!term) return;
  box.replaceChildren(Object.assign(document.createElement('span'), { textContent: 'recruitment', title: term.words }));
  for (const name of members(term)) {
    const bounds = numberOf(`recruitment.${name}`);
    const label = document.createElement('label');
    label.append(name, numberInput(STARTING_RECRUITMENT[name], `recruitment ${name}`, () => changed(), bounds));
    label.lastChild.dataset.member = name;
    box.append(label);
  }
}

// The description as the server takes it: each field's distribution with the members given, and the
// recruitment error where it has a member other than its neutral value.
export function description() {
  const out = {};
  for (const row of rows) {
    const term = termOf(row.dist);
    const given = Object.fromEntries(members(term).filter((m) => row[m] != null).map((m) => [m, row[m]]));
    out[row.field] = { dist: row.dist, ...given };
  }
  const recruitment = {};
  for (const input of $('uncertainty-recruitment').querySelectorAll('input')) {
    if (input.value !== '') recruitment[input.dataset.member] = Number(input.value);
  }
  if (Object.keys(recruitment).length > 0) out.recruitment = recruitment;
  return out;
}

// The ensemble record of a request: draws, seed, targets and the description.
function ensembleRequest() {
  const target = $('uncertainty-target').value.trim();
  return {
    draws: Number($('uncertainty-draws').value),
    seed: Number($('uncertainty-seed').value),
    targets: target ? [target] : [],
    uncertainty: description(),
  };
}

// ---- Running ---------------------------------------------------------------------------------------------

function showProgress(done, total) {
  const bar = $('ensemble-progress');
  bar.hidden = false;
  bar.max = Math.max(total, 1);
  bar.value = done;
  $('ensemble-status-text').textContent = `Drawing: ${done} of ${total} draws`;
  $('ensemble-cancel').hidden = false;
}

function showIdle(text) {
  $('ensemble-progress').hidden = true;
  $('ensemble-cancel').hidden = true;
  $('ensemble-status-text').textContent = text;
  $('regulation-view').classList.remove('drawing');
}

function showMessage(text) {
  document.querySelectorAll('#uncertainty-fields tr.bad').forEach((tr) => tr.classList.remove('bad'));
  $('uncertainty-message').hidden = !text;
  $('uncertainty-message').textContent = text ?? '';
  if (!text) return;
  for (const tr of document.querySelectorAll('#uncertainty-fields tbody tr')) {
    if (text.includes(`uncertainty.${tr.dataset.field}`)) tr.classList.add('bad');
  }
}

function stopRunning() {
  if (running) fetch(`/api/ensembles/${running}`, { method: 'DELETE' }).catch(() => {});
  running = null;
}

// Runs the regulations of `body` as an ensemble and draws it while `isCurrent()` holds.
async function evaluate(body, isCurrent) {
  stopRunning();
  cancelledByUser = false;
  const request = { ...body, ensemble: ensembleRequest() };
  const started = performance.now();
  $('regulation-view').classList.add('drawing');
  try {
    const { id } = await getJson('/api/ensembles', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(request),
    });
    if (!isCurrent()) {
      fetch(`/api/ensembles/${id}`, { method: 'DELETE' }).catch(() => {});
      return;
    }
    running = id;
    showProgress(0, request.ensemble.draws);
    const done = await finished(`/api/ensembles/${id}/events`, (p) => {
      if (running === id) showProgress(p.draws_done, p.draws_total);
    });
    if (running === id) running = null;
    if (!isCurrent()) return;
    shown = { id, answer: done.answer, targets: request.ensemble.targets };
    Object.assign($('ensemble-draws-csv'), { hidden: false, href: `/api/ensembles/${id}/draws?format=csv` });
    Object.assign(state, { answer: done.answer, id, error: null, cancelled: false });
    showMessage(null);
    drawEnsemble();
    await drawConvergenceView();
    const { draws } = done.answer.ensemble;
    showIdle(`${draws} draws of ${done.answer.names.length} regulations in ${((performance.now() - started) / 1000).toFixed(1)} s`);
    state.runs += 1;
  } catch (error) {
    if (!isCurrent()) return;
    if (error instanceof Superseded) {
      if (cancelledByUser) {
        state.cancelled = true;
        showIdle(`Cancelled after ${$('ensemble-progress').value} of ${$('ensemble-progress').max} draws${shown ? '; below: the last ensemble that finished' : ''}`);
      }
      return;
    }
    running = null;
    state.error = error.message;
    showIdle('The ensemble did not run.');
    showMessage(error instanceof ApiError ? `Not run: ${error.message}` : error.message);
  }
}

function cancel() {
  if (!running) return;
  cancelledByUser = true;
  stopRunning();
}

// ---- Views --------------------------------------------------------------------------------------------

const labelWords = (label) => label.replace('_B0', '/B0').replace('_E0', '/E0');
const percentText = (p) => `${Number((p * 100).toFixed(1))} %`;

// The answer's numbers: summary(regulation, statistic, column) and central(regulation, column).
function reader(answer) {
  const { statistics, summary } = answer.ensemble;
  return {
    stat: (r, statistic, c) => summary[r * statistics.length + statistics.indexOf(statistic)][c],
    central: (r, c) => answer.rows[r][c],
  };
}

function drawEnsemble() {
  const { answer, targets } = shown;
  const { stat, central } = reader(answer);
  const table = $('regulation-comparison');
  table.replaceChildren();
  const columns = SHOWN.map((label) => ({ label, index: columnOf(answer, label) })).filter((c) => c.index >= 0);
  const { probabilities, draws, seed, problems } = answer.ensemble;
  table.createCaption().textContent = `Medians of ${draws} draws (seed ${seed}) with their 10–90 % intervals; `
    + '◆ the run without uncertainty; * the status quo';
  const head = table.createTHead().insertRow();
  for (const title of ['regulation', ...columns.map((c) => labelWords(answer.columns[c.index])),
    ...probabilities.map((p) => `P(${labelWords(p.target)})`)]) {
    head.append(Object.assign(document.createElement('th'), { textContent: title }));
  }
  const body = table.createTBody();
  answer.names.forEach((name, r) => {
    const tr = body.insertRow();
    if (r === answer.status_quo) tr.className = 'status-quo';
    tr.insertCell().textContent = `${r === answer.status_quo ? '* ' : ''}${name}`;
    for (const c of columns) {
      const cell = tr.insertCell();
      cell.className = 'banded';
      cell.append(
        Object.assign(document.createElement('span'), { className: 'median', textContent: formatNumber(stat(r, 'q50', c.index)) }),
        Object.assign(document.createElement('span'), {
          className: 'interval', textContent: ` [${formatNumber(stat(r, 'q10', c.index))}, ${formatNumber(stat(r, 'q90', c.index))}]`,
        }),
        Object.assign(document.createElement('span'), {
          className: 'central', textContent: `◆ ${formatNumber(central(r, c.index))}`, title: 'the run without uncertainty',
        }),
      );
    }
    for (const p of probabilities) {
      Object.assign(tr.insertCell(), { className: 'probability', textContent: percentText(p.values[r]) });
    }
  });
  $('ensemble-problems').hidden = problems.length === 0;
  $('ensemble-problems').textContent = problems.length === 0 ? ''
    : `${problems.length} of ${draws} draws left out of the summaries:\n${problems.join('\n')}`;

  const xi = columnOf(answer, 'B_B0');
  const yi = columnOf(answer, 'WTP');
  const pairs = (c) => answer.names.map((_, r) => [stat(r, 'q10', c), stat(r, 'q90', c)]);
  drawScatter($('regulation-chart'), {
    names: answer.names,
    statusQuo: answer.status_quo,
    yLabel: answer.columns[yi],
    x: answer.names.map((_, r) => stat(r, 'q50', xi)),
    y: answer.names.map((_, r) => stat(r, 'q50', yi)),
    whiskers: { x: pairs(xi), y: pairs(yi) },
    central: { x: answer.names.map((_, r) => central(r, xi)), y: answer.names.map((_, r) => central(r, yi)) },
    what: `: the medians of ${draws} draws with 10–90 % whiskers, diamonds for the run without uncertainty`,
  });

  // The CSV: per regulation the run without uncertainty ("central") and every statistic, then the
  // probability of each target.
  const lines = [];
  answer.names.forEach((name, r) => {
    const chance = probabilities.map((p) => p.values[r]);
    lines.push([name, r === answer.status_quo ? 1 : 0, 'central', ...answer.rows[r], ...chance]);
    answer.ensemble.statistics.forEach((statistic) => {
      lines.push([name, r === answer.status_quo ? 1 : 0, statistic, ...answer.columns.map((_, c) => stat(r, statistic, c)), ...chance]);
    });
  });
  csvDownload($('regulation-csv'), ['name', 'status_quo', 'statistic', ...answer.columns,
    ...probabilities.map((p) => `P(${p.target})`)], lines);
  $('regulation-csv').download = 'regulations-ensemble.csv';
}

function fillConvergenceSelectors() {
  const { answer } = shown;
  const fill = (select, items) => {
    const chosen = select.value;
    select.replaceChildren(...items.map(([value, words]) => new Option(words, value)));
    if (items.some(([value]) => value === chosen)) select.value = chosen;
  };
  fill($('convergence-regulation'), answer.names.map((name, r) => [String(r), name]));
  if (!$('convergence-regulation').dataset.touched) $('convergence-regulation').value = String(Math.max(answer.status_quo, 0));
  const labels = SHOWN.map((label) => answer.columns[columnOf(answer, label)]).filter(Boolean);
  fill($('convergence-variable'), labels.map((label) => [label, labelWords(label)]));
  if (!$('convergence-variable').dataset.touched) $('convergence-variable').value = 'B_B0';
}

async function drawConvergenceView() {
  if (!shown) return;
  $('convergence-view').hidden = false;
  fillConvergenceSelectors();
  const { id, answer } = shown;
  const regulation = Number($('convergence-regulation').value);
  const column = $('convergence-variable').value;
  const query = new URLSearchParams({ regulation, column });
  const grid = await getJson(`/api/ensembles/${id}/convergence?${query}`);
  if (shown?.id !== id) return;
  const of = (name) => grid.rows.map((row) => row[grid.columns.indexOf(name)]);
  drawConvergence($('convergence'), {
    title: answer.names[regulation],
    yLabel: labelWords(column),
    n: of('n'),
    mean: of('mean'),
    q10: of('q10'),
    q50: of('q50'),
    q90: of('q90'),
    central: answer.rows[regulation][answer.columns.indexOf(column)],
  });
  $('convergence-csv').href = `/api/ensembles/${id}/convergence?${query}&format=csv`;
  state.convergence += 1;
}

// Back to the deterministic view: nothing of an ensemble stays on show.
function clear() {
  stopRunning();
  shown = null;
  state.answer = null;
  $('convergence-view').hidden = true;
  $('ensemble-problems').hidden = true;
  $('ensemble-draws-csv').hidden = true;
  $('regulation-csv').download = 'regulations.csv';
  showIdle('');
}

// The description as a CSV behind the section's link: a row per field that varies and one for the
// recruitment error, a column per member.
function describeCsv() {
  const given = description();
  const recruitment = members(termOf('recruitment'));
  const fieldColumns = fieldMembers();
  const lines = Object.entries(given).map(([name, d]) => (name === 'recruitment'
    ? [name, '', ...fieldColumns.map(() => null), ...recruitment.map((m) => d[m])]
    : [name, d.dist, ...fieldColumns.map((m) => d[m]), ...recruitment.map(() => null)]));
  csvDownload($('uncertainty-csv'), ['field', 'dist', ...fieldColumns, ...recruitment.map((m) => `recruitment_${m}`)], lines);
}

function changed() {
  describeCsv();
  if (active()) onChange();
}

function active() {
  return $('uncertainty-on').checked;
}

// Starts the controls from the catalogue; `whenChanged` is called when the ensemble is to run again
// (or, switched off, the deterministic table is to come back).
export function startUncertainty(catalogue, whenChanged) {
  terms = catalogue.uncertainty;
  onChange = whenChanged;
  $('uncertainty-draws').value = String(terms.draws);
  $('uncertainty-seed').value = String(terms.seed);
  $('uncertainty-target').value = STARTING_TARGET;
  buildFields();
  buildRecruitment();
  describeCsv();
  $('uncertainty-add').addEventListener('click', () => {
    const free = terms.fields.find((f) => !rows.some((row) => row.field === f.name));
    rows.push({ field: free.name, dist: distributions()[0].name });
    buildFields();
    changed();
  });
  for (const id of ['uncertainty-draws', 'uncertainty-seed', 'uncertainty-target']) $(id).addEventListener('change', changed);
  $('uncertainty-on').addEventListener('change', () => {
    $('uncertainty-body').hidden = !active();
    if (!active()) clear();
    whenChanged();
  });
  $('uncertainty-body').hidden = !active();
  $('ensemble-cancel').addEventListener('click', cancel);
  for (const id of ['convergence-regulation', 'convergence-variable']) {
    $(id).addEventListener('change', () => {
      $(id).dataset.touched = '1';
      drawConvergenceView().catch((error) => showMessage(error.message));
    });
  }
  return { active, evaluate, clear, ensembleRequest };
}
