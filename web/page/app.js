// The explorer page: a form of every setting, built from the server's catalogue, and four views of
// the sweep those settings give. Any change of a setting runs the sweep (or finds it in the server's
// cache) and redraws every view; a change while a sweep runs supersedes it.
import { ApiError, Superseded, SweepRunner, comparisonUrl, getJson, tableUrl, trajectoryUrl } from '/api.js';
import { drawSweepPanel, drawTradeoff, drawTrajectories, formatNumber } from '/charts.js';
import { startRegulations } from '/regulations.js';
import { startProfile } from '/profile.js';
import { startSweepBands } from '/sweep_bands.js';
import { startUncertainty } from '/uncertainty.js';

// The form shows the settings in this order; any the server adds later follow.
const FIELD_ORDER = [
  'species_code', 'scenario_type', 'licence_density', 'stocking_interval_index', 'habitat_dd_index',
  'habitat_slope_index', 'growth_index', 'survival_index', 'class_mix', 'angler_class', 'class_percent',
];

// What tests and the benchmark read: the time from each change to its redrawn charts.
const explorer = { ready: false, draws: 0, timings: [], sweepId: null, error: null };
window.fennowExplorer = explorer;

const $ = (id) => document.getElementById(id);
let catalogue = null;
let descriptions = new Map(); // setting name -> its description from the catalogue
let sweep = null; // the state of the sweep drawn now
let regulations = null; // the regulations section, redrawn with every change of a setting
let profile = null; // the user's own profile, run in place of the species code when chosen
let bands = null; // with uncertainty on, the bands of the sweep's ensemble over its panels and trajectory
const view = {
  panelVariable: 'Nd_lake',
  tradeoffX: 'Harvest_D',
  tradeoffY: null, // the first angler group's willingness to pay
  trajectoryVariable: 'Nd_lake',
  trajectoryScenario: 0,
  trajectoryRepetition: 0,
  comparisonScenario: 0,
  comparisonRepetition: 0,
  statusQuo: 0,
};

const runner = new SweepRunner(({ levels_done: done, levels_total: total }) => showProgress(done, total));

// ---- Words -------------------------------------------------------------------------------------------

// The catalogue's description of a table or trajectory label ("WTPClass1": the variable WTP of the
// Class1 anglers).
// `full` names it in the catalogue's words; `short` (for axes) and `name` (for table headings) keep
// the words before any explanation (a colon, "for ...", a comma) and leave the angler class to the
// selector.
function describe(label, variables = catalogue.variables) {
  const named = (v, angler) => {
    const suffix = angler ? `, ${angler} anglers` : '';
    const core = v.words.split(/:| for |, /)[0].replace(' of the angler class', '');
    return {
      ...v, angler, full: `${v.words} (${v.unit})${suffix}`, short: `${core} (${v.unit})`, name: `${core}${suffix}`,
    };
  };
  const exact = variables.find((v) => v.label === label);
  if (exact) return named(exact, null);
  for (const v of variables.filter((v) => v.per_angler_class)) {
    const angler = catalogue.angler_classes.find((name) => label === v.label + name);
    if (angler) return named(v, angler);
  }
  return { label, words: label, unit: '', full: label, short: label, name: label };
}

// An axis label and a shorter one for a small chart: the unit alone (the view's selector names the
// variable).
const axisLabels = (described) => [described.short, described.unit];

function scenarioName(s) {
  return `${s.lever_words} sweep`;
}

// "minimum size limit in cm: 50.4" for the engine's axis words "the minimum size limit in cm".
function repetitionName(s, r) {
  if (!s.axis) return '';
  return `${s.axis_words.replace(/^the /, '')}: ${formatNumber(s.axis_values[r])}`;
}

// ---- The form ----------------------------------------------------------------------------------------

function option(value, words, selected) {
  const element = document.createElement('option');
  element.value = String(value);
  element.textContent = words;
  element.selected = selected;
  return element;
}

function fieldBox(name, words) {
  const box = document.createElement('div');
  box.className = 'field';
  box.id = `field-${name}`;
  const label = document.createElement('label');
  label.textContent = words;
  label.htmlFor = `setting-${name}`;
  box.append(label);
  return box;
}

function buildField(description) {
  const { name, words, kind } = description;
  const box = fieldBox(name, words);
  if (kind === 'choice') {
    const select = document.createElement('select');
    select.id = `setting-${name}`;
    select.name = name;
    for (const c of description.choices) select.append(option(c.value, c.words, c.value === description.default));
    select.addEventListener('change', settingsChanged);
    box.append(select);
  } else if (kind === 'number') {
    const pair = document.createElement('div');
    pair.className = 'pair';
    const range = document.createElement('input');
    Object.assign(range, { type: 'range', min: 0, max: 20, step: 0.5, value: description.default });
    range.setAttribute('aria-label', `${words} (slider)`);
    const number = document.createElement('input');
    Object.assign(number, { type: 'number', min: description.minimum ?? 0, step: 0.1, value: description.default });
    number.id = `setting-${name}`;
    number.name = name;
    range.addEventListener('input', (event) => {
      number.value = range.value;
      settingsChanged(event);
    });
    number.addEventListener('change', (event) => {
      range.value = number.value;
      settingsChanged(event);
    });
    pair.append(range, number);
    box.append(pair);
  } else if (kind === 'percentages') {
    const shares = document.createElement('div');
    shares.className = 'shares';
    description.default.forEach((value, i) => {
      const label = document.createElement('label');
      const input = document.createElement('input');
      Object.assign(input, { type: 'number', min: description.minimum, max: description.maximum, step: 1, value });
      input.name = `${name}-${i}`;
      if (i === 0) input.id = `setting-${name}`;
      input.addEventListener('change', settingsChanged);
      label.append(`${catalogue.angler_classes[i + 1]} %`, input);
      shares.append(label);
    });
    const note = document.createElement('div');
    note.className = 'note';
    note.id = 'class-percent-note';
    box.append(shares, note);
  }
  return box;
}

function buildForm() {
  const fields = $('fields');
  const names = [...FIELD_ORDER.filter((n) => descriptions.has(n)),
    ...[...descriptions.keys()].filter((n) => !FIELD_ORDER.includes(n))];
  for (const name of names) fields.append(buildField(descriptions.get(name)));
  $('settings').addEventListener('submit', (event) => event.preventDefault());
}

function readSettings() {
  const settings = {};
  for (const [name, description] of descriptions) {
    if (description.kind === 'percentages') {
      settings[name] = description.default.map((_, i) =>
        Math.round(Number(document.querySelector(`[name="${name}-${i}"]`).value)));
    } else {
      settings[name] = Number($(`setting-${name}`).value);
    }
  }
  const own = profile?.current();
  if (own) settings.profile = own;
  return settings;
}

// The shares a mix of classes starts with: those at load if they give any anglers, else an even split
// that adds up to 100 (34, 33, 33).
function startingShares() {
  const shares = descriptions.get('class_percent').default;
  if (shares.some((share) => share > 0)) return shares;
  const even = Math.floor(100 / shares.length);
  return shares.map((_, i) => even + (i < 100 - even * shares.length ? 1 : 0));
}

// Turning the mix on with every share 0 would sweep a lake without anglers: fill in a starting mix.
function fillStartingShares() {
  const inputs = [...document.querySelectorAll('[name^="class_percent-"]')];
  if (inputs.some((input) => Number(input.value) !== 0)) return;
  startingShares().forEach((share, i) => { inputs[i].value = String(share); });
}

// The shares are used as they stand, not rescaled: their sum is the part of the licence holders who fish.
function sharesNote(sum) {
  if (sum === 100) return '';
  if (sum === 0) return 'The shares add up to 0 %: no angler fishes. Give the classes shares that add up to 100 %.';
  return `The shares add up to ${sum} %, not 100 %: they are used as they stand, so the anglers are ${sum} % of the licence holders.`;
}

// Shows only the settings that take part with the others as they are.
function updateDependentFields(settings) {
  const mix = settings.class_mix !== 0;
  $('field-angler_class').hidden = mix;
  $('field-class_percent').hidden = !mix;
  const sum = settings.class_percent.reduce((a, b) => a + b, 0);
  $('class-percent-note').textContent = sharesNote(sum);
  // The capacity change applies only while productivity is unchanged (its value at load).
  const unchanged = settings.habitat_dd_index === descriptions.get('habitat_dd_index').default;
  $('field-habitat_slope_index').classList.toggle('off', !unchanged);
  $(`setting-habitat_slope_index`).disabled = !unchanged;
}

// ---- Status ------------------------------------------------------------------------------------------

function showProgress(done, total) {
  const bar = $('progress');
  bar.hidden = false;
  bar.max = Math.max(total, 1);
  bar.value = done;
  $('status-text').textContent = `Simulating: ${done} of ${total} levels`;
}

function showDone(state, milliseconds) {
  $('progress').hidden = true;
  const species = catalogue.species.find((s) => s.code === state.settings.species_code);
  $('status-text').textContent =
    `${profile?.words(state.settings) ?? species?.words ?? ''}: ${state.levels_total} simulations of 150 years, drawn in ${Math.round(milliseconds)} ms`;
}

// A message of the server: beside the setting it names, else below the form.
function showMessage(text, setting) {
  document.querySelectorAll('.field.bad').forEach((f) => f.classList.remove('bad'));
  document.querySelectorAll('.field-message').forEach((m) => m.remove());
  const field = setting ? $(`field-${setting}`) : null;
  const message = $('message');
  message.hidden = !text || field != null;
  message.textContent = field ? '' : text ?? '';
  if (text && field) {
    field.classList.add('bad');
    field.append(Object.assign(document.createElement('div'), { className: 'field-message message', textContent: text }));
  }
}

// Dims the charts of an older sweep and says why; null shows them as current.
function showStale(text) {
  document.body.classList.toggle('stale', text != null);
  $('stale').hidden = text == null;
  $('stale').textContent = text ?? '';
}

// A value far outside what a lake sees (the slider's range for a number) runs, with a warning beside it.
function showPlausibility(settings) {
  for (const [name, description] of descriptions) {
    if (description.kind !== 'number') continue;
    const box = $(`field-${name}`);
    box.querySelector('.plausibility')?.remove();
    const range = box.querySelector('input[type="range"]');
    const value = settings[name];
    if (range && Number.isFinite(value) && value > 10 * Number(range.max)) {
      box.append(Object.assign(document.createElement('div'), {
        className: 'plausibility note',
        textContent: `${formatNumber(value)} is far beyond the usual 0–${range.max}: check the value (it runs as given).`,
      }));
    }
  }
}

// ---- The page address: the whole scenario, so that it can be bookmarked and shared ----------------

// The settings and the views' choices in the address's fragment ("#species_code=9&licence_density=5...").
function saveAddress(settings) {
  const query = new URLSearchParams();
  // A profile is too long for an address: it stays in the page (and its downloads).
  for (const [name, value] of Object.entries(settings)) if (name !== 'profile') query.set(name, [value].flat().join(','));
  for (const [name, value] of Object.entries(view)) if (value != null) query.set(`view.${name}`, String(value));
  history.replaceState(null, '', `#${query}`);
}

// Puts the settings and view choices of the page address into the form and the views.
function loadAddress() {
  const query = new URLSearchParams(location.hash.slice(1));
  for (const [key, value] of query) {
    if (key.startsWith('view.')) {
      const name = key.slice(5);
      if (name in view) view[name] = typeof view[name] === 'number' ? Number(value) : value;
      continue;
    }
    const description = descriptions.get(key);
    if (!description) continue;
    if (description.kind === 'percentages') {
      value.split(',').forEach((share, i) => {
        const input = document.querySelector(`[name="${key}-${i}"]`);
        if (input) input.value = share;
      });
    } else {
      $(`setting-${key}`).value = value;
      const range = $(`field-${key}`).querySelector('input[type="range"]');
      if (range) range.value = value;
    }
  }
}

// ---- Views -------------------------------------------------------------------------------------------

function fillSelect(select, items, chosen) {
  const key = JSON.stringify(items);
  if (select.dataset.items !== key) {
    select.replaceChildren(...items.map(([value, words]) => option(value, words, false)));
    select.dataset.items = key;
  }
  const values = items.map(([value]) => String(value));
  select.value = values.includes(String(chosen)) ? String(chosen) : values[0] ?? '';
  return select.value;
}

// The table of the angler variable `variable` ("WTP") of the sweep's first angler class.
function classTable(variable, state) {
  return state.tables.find((label) => {
    const described = describe(label);
    return described.angler && described.label === variable;
  }) ?? state.tables[0];
}

// A chosen table of an angler class the sweep lacks (after a change between one class and a mix): the
// same variable of the sweep's first angler class.
function sameVariable(label, state) {
  if (label == null || state.tables.includes(label)) return label;
  const { angler, label: variable } = describe(label);
  return angler ? classTable(variable, state) : label;
}

// The view selectors for the tables and scenarios of this sweep; keeps each choice that still exists.
function fillSelectors(state) {
  const tables = state.tables.map((label) => [label, describe(label).full]);
  view.panelVariable = fillSelect($('panel-variable'), tables, sameVariable(view.panelVariable, state));
  view.tradeoffX = fillSelect($('tradeoff-x'), tables, sameVariable(view.tradeoffX, state));
  view.tradeoffY = fillSelect($('tradeoff-y'), tables, sameVariable(view.tradeoffY, state) ?? classTable('WTP', state));
  const trajectories = state.trajectory_columns.slice(1)
    .map((label) => [label, describe(label, catalogue.trajectory_variables).full]);
  view.trajectoryVariable = fillSelect($('trajectory-variable'), trajectories, view.trajectoryVariable);
  const scenarios = state.scenarios.map((s, i) => [i, scenarioName(s)]);
  view.trajectoryScenario = Number(fillSelect($('trajectory-scenario'), scenarios, view.trajectoryScenario));
  view.comparisonScenario = Number(fillSelect($('comparison-scenario'), scenarios, view.comparisonScenario));
  const repetitions = (s) => s.axis_values.slice(0, state.repetitions).map((_, r) => [r, repetitionName(s, r)]);
  const trajectoryReps = repetitions(state.scenarios[view.trajectoryScenario]);
  view.trajectoryRepetition = Number(fillSelect($('trajectory-repetition'), trajectoryReps, view.trajectoryRepetition));
  $('trajectory-repetition-label').hidden = state.repetitions < 2;
  const comparisonReps = repetitions(state.scenarios[view.comparisonScenario]);
  view.comparisonRepetition = Number(fillSelect($('comparison-repetition'), comparisonReps, view.comparisonRepetition));
  $('comparison-repetition-label').hidden = state.repetitions < 2;
  const levels = [...Array(catalogue.levels).keys()].map((l) => [l, `level ${l}`]);
  view.statusQuo = Number(fillSelect($('comparison-status-quo'), levels, view.statusQuo));
}

const settingsColumns = () => catalogue.settings_columns.length;
const rowsOf = (table, scenario) => table.rows.slice(scenario * catalogue.levels, (scenario + 1) * catalogue.levels);

function leverValues(table, scenario) {
  const column = table.columns.indexOf(scenario.column_label);
  return (s) => rowsOf(table, s).map((row) => row[column]);
}

// The container with one panel (a heading and a chart) per scenario.
function panelsFor(container, wanted) {
  while (container.children.length > wanted) container.lastChild.remove();
  while (container.children.length < wanted) {
    const panel = document.createElement('div');
    panel.className = 'panel';
    panel.append(document.createElement('h3'), Object.assign(document.createElement('div'), { className: 'chart' }));
    container.append(panel);
  }
  return container;
}

// A CSV download of rows made in the page: numbers in their shortest text that reads back the same.
function csvLink(link, name, columns, rows) {
  const quoted = (text) => (/[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text);
  const field = (v) => (typeof v === 'number' ? (Number.isFinite(v) ? String(v) : '') : v == null ? '' : quoted(String(v)));
  const text = [columns, ...rows].map((row) => row.map(field).join(',')).join('\r\n');
  if (link.dataset.url) URL.revokeObjectURL(link.dataset.url);
  link.dataset.url = URL.createObjectURL(new Blob([`${text}\r\n`], { type: 'text/csv' }));
  link.href = link.dataset.url;
  link.download = name;
}

async function loadPanels(state) {
  const table = await getJson(tableUrl(state.id, view.panelVariable));
  return () => {
    const yLabel = axisLabels(describe(view.panelVariable));
    const container = panelsFor($('panels'), state.scenarios.length);
    state.scenarios.forEach((s, i) => {
      const panel = container.children[i];
      panel.querySelector('h3').textContent = scenarioName(s);
      const x = leverValues(table, s)(i);
      const series = [...Array(state.repetitions).keys()].map((r) => ({
        name: repetitionName(s, r) || table.columns[settingsColumns() + r],
        y: rowsOf(table, i).map((row) => row[settingsColumns() + r]),
      }));
      drawSweepPanel(panel.querySelector('.chart'), { xLabel: `${s.lever_words} (${s.unit})`, yLabel, x, series });
    });
    $('panel-csv').href = tableUrl(state.id, view.panelVariable, 'csv');
  };
}

async function loadTradeoff(state) {
  const [tx, ty] = await Promise.all([getJson(tableUrl(state.id, view.tradeoffX)), getJson(tableUrl(state.id, view.tradeoffY))]);
  return () => {
    const container = panelsFor($('tradeoff'), state.scenarios.length);
    const xLabel = describe(view.tradeoffX).short;
    const yLabel = axisLabels(describe(view.tradeoffY));
    const csv = [];
    state.scenarios.forEach((s, i) => {
      const series = [];
      for (let r = 0; r < state.repetitions; r += 1) {
        const column = settingsColumns() + r;
        const x = rowsOf(tx, i).map((row) => row[column]);
        const y = rowsOf(ty, i).map((row) => row[column]);
        series.push({ name: repetitionName(s, r), x, y });
        x.forEach((value, level) => csv.push([i + 1, s.lever_words, r + 1, s.axis_values[r] ?? null, level, rowsOf(tx, i)[level][tx.columns.indexOf(s.column_label)], value, y[level]]));
      }
      const panel = container.children[i];
      panel.querySelector('h3').textContent = scenarioName(s);
      drawTradeoff(panel.querySelector('.chart'), { title: scenarioName(s), xLabel, yLabel, series, statusQuo: 0 });
    });
    csvLink($('tradeoff-csv'), `tradeoff-${view.tradeoffX}-${view.tradeoffY}.csv`,
      ['scenario', 'lever', 'repetition', 'axis_value', 'level', 'lever_value', view.tradeoffX, view.tradeoffY], csv);
  };
}

async function loadTrajectories(state) {
  const query = { scenario: view.trajectoryScenario, repetition: view.trajectoryRepetition, variables: [view.trajectoryVariable] };
  const grid = await getJson(trajectoryUrl(state.id, query));
  return () => {
    const scenario = state.scenarios[view.trajectoryScenario];
    const levelColumn = grid.columns.indexOf('level');
    const yearColumn = grid.columns.indexOf('year');
    const leverColumn = grid.columns.indexOf('lever_value');
    const valueColumn = grid.columns.indexOf(view.trajectoryVariable);
    const levels = [...Array(catalogue.levels).keys()].map((l) => {
      const rows = grid.rows.filter((row) => row[levelColumn] === l);
      return { name: `level ${l}: ${formatNumber(rows[0]?.[leverColumn])} ${scenario.unit}`, rows };
    });
    drawTrajectories($('trajectory'), {
      yLabel: axisLabels(describe(view.trajectoryVariable, catalogue.trajectory_variables)),
      years: levels[0].rows.map((row) => row[yearColumn]),
      levels: levels.map((l) => ({ name: l.name, y: l.rows.map((row) => row[valueColumn]) })),
      firstAnglingYear: catalogue.first_angling_year,
    });
    $('trajectory-csv').href = trajectoryUrl(state.id, query, 'csv');
  };
}

// A change in percent with its sign: one decimal below 1000, none above, in thousands ("+12K") from
// ten thousand on unless `full`.
function percentText(percent, full = false) {
  if (percent == null) return '–';
  const size = Math.abs(percent);
  const format = !full && size >= 1e4 ? { notation: 'compact', maximumFractionDigits: 0 }
    : { maximumFractionDigits: size >= 1000 ? 0 : 1, minimumFractionDigits: size >= 1000 ? 0 : 1 };
  return `${percent > 0 ? '+' : ''}${percent.toLocaleString('en', format)}`;
}

// The comparison's variables in column order, the columns of one variable's angler classes together:
// [{ variable, columns: [{ column, described }] }], each column the index of a value (its change follows).
function comparisonGroups(columns) {
  const groups = [];
  for (let c = 2; c < columns.length; c += 2) {
    const described = describe(columns[c]);
    const last = groups.at(-1);
    if (described.angler && last?.variable.label === described.label && last.variable.angler) {
      last.columns.push({ column: c, described });
    } else {
      groups.push({ variable: described, columns: [{ column: c, described }] });
    }
  }
  return groups;
}

async function loadComparison(state) {
  const query = { scenario: view.comparisonScenario, repetition: view.comparisonRepetition, statusQuo: view.statusQuo };
  const grid = await getJson(comparisonUrl(state.id, query));
  return () => {
    const table = $('comparison');
    const cell = (tag, text, className) => Object.assign(document.createElement(tag), { textContent: text, className: className ?? '' });
    const heading = (text, title, className, span, scope = span.col > 1 ? 'colgroup' : 'col') => {
      const th = cell('th', text, className);
      th.scope = scope;
      if (title) th.title = title;
      if (span.col > 1) th.colSpan = span.col;
      if (span.row > 1) th.rowSpan = span.row;
      return th;
    };
    const scenario = state.scenarios[view.comparisonScenario];
    // Two heading rows: each variable over its columns, then per column its angler class (or, for a
    // lake variable, its unit) and "%" for its change; the full words are in each heading's tooltip.
    const top = document.createElement('tr');
    const bottom = document.createElement('tr');
    top.append(heading('level', '', 'key', { row: 2 }),
      heading(`${scenario.lever_words} (${scenario.unit})`, '', 'key lever', { row: 2 }));
    const change = `change from the status quo (level ${grid.status_quo}) in percent, or absolute (Δ) where a percentage says nothing`;
    for (const group of comparisonGroups(grid.columns)) {
      const angler = group.columns[0].described.angler;
      const words = angler ? group.variable.full.replace(/, \w+ anglers$/, '') : group.variable.full;
      const name = angler ? group.variable.short : group.variable.name;
      top.append(heading(name, words, 'group', { col: 2 * group.columns.length }));
      for (const { described } of group.columns) {
        bottom.append(heading(described.angler ?? described.unit, described.full, 'start', {}),
          heading('%', `${described.name}: ${change}`, '', {}));
      }
    }
    const base = grid.rows.find((row) => row[0] === grid.status_quo) ?? [];
    const rows = grid.rows.map((row) => {
      const tr = document.createElement('tr');
      if (row[0] === grid.status_quo) tr.className = 'status-quo';
      const level = cell('th', String(row[0]), 'key');
      level.scope = 'row';
      tr.append(level, cell('td', formatNumber(row[1]), 'key lever'));
      for (let c = 2; c < row.length; c += 2) {
        const percent = row[c + 1];
        const difference = row[c] != null && base[c] != null ? row[c] - base[c] : null;
        const direction = difference > 0 ? ' up' : difference < 0 ? ' down' : '';
        // Where the status quo is zero or of the other sign, or the change runs to ten thousand percent
        // and more, a percentage says nothing: the absolute change is shown instead, marked "Δ".
        const absolute = difference != null && (base[c] === 0 || Math.sign(row[c]) * Math.sign(base[c]) < 0
          || (percent != null && Math.abs(percent) >= 1e4));
        const text = absolute ? `Δ ${difference > 0 ? '+' : ''}${formatNumber(difference)}` : percentText(percent);
        const changed = cell('td', text, `change${direction}`);
        if (absolute) changed.title = `absolute change from the status quo${percent != null ? ` (${percentText(percent, true)} %)` : ''}`;
        tr.append(cell('td', formatNumber(row[c]), 'start'), changed);
      }
      return tr;
    });
    const caption = cell('caption', `${scenarioName(scenario)}: each level at year 150 and its change from the status quo (level ${grid.status_quo})`);
    table.replaceChildren(caption, cell('thead', ''), cell('tbody', ''));
    table.tHead.append(top, bottom);
    table.tBodies[0].append(...rows);
    $('comparison-csv').href = comparisonUrl(state.id, query, 'csv');
  };
}

const loaders = { panels: loadPanels, tradeoff: loadTradeoff, trajectories: loadTrajectories, comparison: loadComparison };

// Fetches what the views need, then draws them all in one go, so that no view shows an older sweep.
// Resolves with the times at which the data had arrived and the charts were drawn.
async function drawViews(state, names, isCurrent) {
  fillSelectors(state);
  const painters = await Promise.all(names.map((name) => loaders[name](state)));
  if (!isCurrent()) throw new Superseded();
  const fetched = performance.now();
  for (const paint of painters) paint();
  bands?.sweepDrawn(state);
  sweep = state;
  explorer.sweepId = state.id;
  const painted = performance.now();
  await new Promise((resolve) => requestAnimationFrame(() => resolve()));
  return { fetched, painted };
}

// ---- Changes -----------------------------------------------------------------------------------------

async function settingsChanged(event) {
  const started = event?.timeStamp ?? performance.now();
  regulations?.settingsChanged();
  if (event?.target?.name === 'class_mix' && event.target.value !== '0') fillStartingShares();
  const settings = readSettings();
  updateDependentFields(settings);
  showPlausibility(settings);
  explorer.error = null; // the error of the latest change only
  document.body.classList.add('busy');
  try {
    const state = await runner.run(settings);
    const swept = performance.now();
    const generation = runner.generation;
    const { fetched, painted } = await drawViews(state, Object.keys(loaders), () => runner.isCurrent(generation));
    const milliseconds = performance.now() - started;
    // The whole time, and its parts: the sweep (of which the engine's run on the server), fetching the
    // views' data, drawing, the next frame.
    explorer.timings.push({
      milliseconds, sweep: swept - started, engine: state.run_milliseconds, fetch: fetched - swept, draw: painted - fetched,
      id: state.id, levels: state.levels_total,
    });
    explorer.draws += 1;
    explorer.ready = true;
    explorer.error = null;
    showMessage(null);
    showStale(null);
    saveAddress(settings);
    showDone(state, milliseconds);
    document.body.classList.remove('busy');
  } catch (error) {
    if (error instanceof Superseded) return;
    document.body.classList.remove('busy');
    $('progress').hidden = true;
    explorer.error = error.message;
    $('status-text').textContent = error.setting ? 'The sweep did not run: see the setting marked in red.' : 'The sweep did not run.';
    showMessage(error.message, error instanceof ApiError ? error.setting : null);
    if (sweep) {
      const field = error.setting ? descriptions.get(error.setting)?.words : null;
      showStale(`These charts are of the last sweep that ran, not of the settings in the form: ${field ? `${field}: ` : ''}${error.message}`);
    }
  }
}

// A view's own selector redraws that view from the sweep already run.
function viewChanged(name, update) {
  return async (event) => {
    update(event.target.value);
    if (!sweep) return;
    const state = sweep;
    const generation = runner.generation;
    try {
      await drawViews(state, [name], () => runner.isCurrent(generation) && sweep === state);
      saveAddress(readSettings());
    } catch (error) {
      if (!(error instanceof Superseded)) showMessage(error.message);
    }
  };
}

function connectViews() {
  $('panel-variable').addEventListener('change', viewChanged('panels', (v) => { view.panelVariable = v; }));
  $('tradeoff-x').addEventListener('change', viewChanged('tradeoff', (v) => { view.tradeoffX = v; }));
  $('tradeoff-y').addEventListener('change', viewChanged('tradeoff', (v) => { view.tradeoffY = v; }));
  $('trajectory-variable').addEventListener('change', viewChanged('trajectories', (v) => { view.trajectoryVariable = v; }));
  $('trajectory-scenario').addEventListener('change', viewChanged('trajectories', (v) => { view.trajectoryScenario = Number(v); }));
  $('trajectory-repetition').addEventListener('change', viewChanged('trajectories', (v) => { view.trajectoryRepetition = Number(v); }));
  $('comparison-scenario').addEventListener('change', viewChanged('comparison', (v) => { view.comparisonScenario = Number(v); }));
  $('comparison-repetition').addEventListener('change', viewChanged('comparison', (v) => { view.comparisonRepetition = Number(v); }));
  $('comparison-status-quo').addEventListener('change', viewChanged('comparison', (v) => { view.statusQuo = Number(v); }));
  let width = window.innerWidth;
  window.addEventListener('resize', () => {
    if (!sweep || window.innerWidth === width) return;
    width = window.innerWidth;
    drawViews(sweep, ['panels', 'tradeoff', 'trajectories'], () => true).catch(() => {});
  });
}

async function start() {
  try {
    catalogue = await getJson('/api/catalogue');
  } catch (error) {
    $('status-text').textContent = `The server did not answer: ${error.message}`;
    return;
  }
  descriptions = new Map(catalogue.settings.map((d) => [d.name, d]));
  buildForm();
  profile = startProfile(catalogue, {
    changed: () => settingsChanged(null),
    speciesCode: () => Number($('setting-species_code').value),
  });
  loadAddress();
  connectViews();
  const uncertainty = startUncertainty(catalogue, () => {
    regulations?.changed();
    bands?.uncertaintyChanged();
  });
  regulations = startRegulations(catalogue, readSettings, uncertainty);
  bands = startSweepBands(catalogue, uncertainty, view, () => {
    if (sweep) drawViews(sweep, ['panels', 'tradeoff', 'trajectories', 'comparison'], () => true).catch(() => {});
  }, (label, trajectory) => axisLabels(describe(label, trajectory ? catalogue.trajectory_variables : catalogue.variables)));
  await settingsChanged(null);
}

start();
