// With uncertainty on, the sweep's panels and the trajectory of one level get bands: after a sweep is
// drawn, an ensemble of the whole sweep (the draws of the uncertainty controls) runs on the server,
// and each panel is drawn again as the median with its 50 % and 90 % bands over the same lever, the
// run without uncertainty dashed; the kept trajectory of the chosen level likewise over the years.
import { Superseded, finished, getJson } from '/api.js';
import { drawBands, drawTradeoff, formatNumber } from '/charts.js';
import { SHOWN, columnOf, csvDownload } from '/regulations.js';

const $ = (id) => document.getElementById(id);

let catalogue = null;
let uncertainty = null;
let view = null; // the page's view choices (variable, scenario, repetition of the trajectory)
let sweep = null; // the sweep drawn now
let redraw = () => {}; // draws the deterministic panels and trajectory again
let axisLabel = (label) => label; // the axis words of a variable (or, `trajectory` true, of a trajectory column)
let running = null; // { key, id } of the ensemble this page waits for
let done = null; // { key, id, answer } of the last ensemble that finished
let cancelledByUser = false;
let cancelledKey = null; // a cancelled ensemble runs again only once something changes
const state = { runs: 0, error: null, cancelled: false, painted: 0 };
window.fennowSweepBands = state;

// The row of a level simulation in the ensemble's tables, in plan order.
const rowOf = (scenario, repetition, level) => (scenario * sweep.repetitions + repetition) * catalogue.levels + level;

function request() {
  const ensemble = uncertainty.ensembleRequest();
  const level = Number($('trajectory-band-level').value);
  return {
    settings: sweep.settings,
    sweep: true,
    trajectory_row: rowOf(view.trajectoryScenario, view.trajectoryRepetition, level),
    ensemble,
  };
}

function showProgress(done, total) {
  const bar = $('sweep-ensemble-progress');
  bar.hidden = false;
  bar.max = Math.max(total, 1);
  bar.value = done;
  $('sweep-ensemble-text').textContent = `Drawing: ${done} of ${total} level simulations`;
  $('sweep-ensemble-cancel').hidden = false;
}

function showIdle(text) {
  $('sweep-ensemble-progress').hidden = true;
  $('sweep-ensemble-cancel').hidden = true;
  $('sweep-ensemble-text').textContent = text;
}

function stopRunning() {
  if (running) fetch(`/api/ensembles/${running.id}`, { method: 'DELETE' }).catch(() => {});
  running = null;
}

async function run(body, key) {
  stopRunning();
  cancelledByUser = false;
  const started = performance.now();
  try {
    const { id } = await getJson('/api/ensembles', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
    });
    running = { key, id };
    showProgress(0, 0);
    const finishedState = await finished(`/api/ensembles/${id}/events`, (p) => {
      if (running?.id === id) showProgress(p.done, p.total);
    });
    if (running?.id !== id) return;
    running = null;
    done = { key, id, answer: finishedState.answer };
    state.error = null;
    state.cancelled = false;
    paint();
    showIdle(`${body.ensemble.draws} draws of the sweep in ${((performance.now() - started) / 1000).toFixed(1)} s`);
    state.runs += 1;
  } catch (error) {
    if (error instanceof Superseded) {
      if (cancelledByUser) {
        state.cancelled = true;
        showIdle('Cancelled: the charts show the sweep without uncertainty.');
      }
      return;
    }
    running = null;
    state.error = error.message;
    showIdle(`The ensemble of the sweep did not run: ${error.message}`);
  }
}

// The statistics of one column for the given rows: { q05, q10, q25, q50, q75, q90, q95, central, mean }.
function statisticsOf(answer, rows, label) {
  const column = answer.columns.indexOf(label);
  const { statistics, summary } = answer.ensemble;
  const of = (statistic) => rows.map((r) => summary[r * statistics.length + statistics.indexOf(statistic)][column]);
  return {
    q05: of('q05'), q10: of('q10'), q25: of('q25'), q50: of('q50'), q75: of('q75'), q90: of('q90'), q95: of('q95'),
    mean: of('mean'),
    central: rows.map((r) => answer.rows[r][column]),
  };
}

function paintPanels(answer) {
  const panels = [...$('panels').children];
  const csv = [];
  sweep.scenarios.forEach((s, i) => {
    const chart = panels[i]?.querySelector('.chart');
    if (!chart) return;
    const leverColumn = answer.lead_columns.indexOf(s.column_label);
    const levels = [...Array(catalogue.levels).keys()];
    const x = levels.map((l) => answer.lead[rowOf(i, 0, l)][leverColumn]);
    const groups = [...Array(sweep.repetitions).keys()].map((r) => {
      const rows = levels.map((l) => rowOf(i, r, l));
      const numbers = statisticsOf(answer, rows, view.panelVariable);
      rows.forEach((row, l) => csv.push([i + 1, s.lever_words, r + 1, l, x[l], numbers.central[l], numbers.mean[l],
        ...answer.ensemble.statistics.slice(1).map((statistic) => answer.ensemble.summary[row * answer.ensemble.statistics.length
          + answer.ensemble.statistics.indexOf(statistic)][answer.columns.indexOf(view.panelVariable)])]));
      return { name: sweep.repetitions > 1 ? `repetition ${r + 1}` : '', ...numbers };
    });
    drawBands(chart, {
      name: panels[i].querySelector('h3').textContent,
      xLabel: `${s.lever_words} (${s.unit})`,
      yLabel: axisLabel(view.panelVariable, false),
      x,
      groups,
    });
  });
  csvDownload($('panel-csv'), ['scenario', 'lever', 'repetition', 'level', 'lever_value', 'central',
    ...answer.ensemble.statistics], csv);
  $('panel-csv').download = `sweep-ensemble-${view.panelVariable}.csv`;
}

// Each trade-off panel: the levels' medians joined in level order with 10-90 % whiskers on both axes
// and the run without uncertainty as diamonds.
function paintTradeoff(answer) {
  const panels = [...$('tradeoff').children];
  const csv = [];
  sweep.scenarios.forEach((s, i) => {
    const chart = panels[i]?.querySelector('.chart');
    if (!chart) return;
    const series = [...Array(sweep.repetitions).keys()].map((r) => {
      const rows = [...Array(catalogue.levels).keys()].map((l) => rowOf(i, r, l));
      const [x, y] = [view.tradeoffX, view.tradeoffY].map((label) => statisticsOf(answer, rows, label));
      const band = (numbers) => numbers.q10.map((low, l) => [low, numbers.q90[l]]);
      rows.forEach((_, l) => csv.push([i + 1, s.lever_words, r + 1, l,
        ...[x, y].flatMap((numbers) => [numbers.q50[l], numbers.q10[l], numbers.q90[l], numbers.central[l]])]));
      return {
        name: sweep.repetitions > 1 ? `repetition ${r + 1}` : '',
        x: x.q50,
        y: y.q50,
        whiskers: { x: band(x), y: band(y) },
        central: { x: x.central, y: y.central },
      };
    });
    drawTradeoff(chart, {
      title: panels[i].querySelector('h3').textContent,
      xLabel: axisLabel(view.tradeoffX, false)[0],
      yLabel: axisLabel(view.tradeoffY, false),
      series,
      statusQuo: 0,
    });
  });
  const columns = (label) => [`${label}_q50`, `${label}_q10`, `${label}_q90`, `${label}_central`];
  csvDownload($('tradeoff-csv'), ['scenario', 'lever', 'repetition', 'level', ...columns(view.tradeoffX), ...columns(view.tradeoffY)], csv);
  $('tradeoff-csv').download = `tradeoff-ensemble-${view.tradeoffX}-${view.tradeoffY}.csv`;
}

// The levels of the comparison's scenario with uncertainty: each main variable's median with its
// 10-90 % interval and the run without uncertainty, and the probability of each target.
function paintComparison(answer) {
  const table = $('comparison-bands');
  const scenario = sweep.scenarios[view.comparisonScenario];
  const levels = [...Array(catalogue.levels).keys()];
  const rows = levels.map((l) => rowOf(view.comparisonScenario, view.comparisonRepetition, l));
  const columns = SHOWN.map((label) => answer.columns[columnOf(answer, label)]).filter(Boolean);
  const numbers = columns.map((label) => statisticsOf(answer, rows, label));
  const { probabilities, draws } = answer.ensemble;
  const leverColumn = answer.lead_columns.indexOf(scenario.column_label);
  const cell = (tag, text, className = '') => Object.assign(document.createElement(tag), { textContent: text, className });
  const words = (label) => label.replace('_B0', '/B0').replace('_E0', '/E0');
  table.replaceChildren(cell('caption', `${scenario.lever_words} sweep with uncertainty: medians of ${draws} draws with their `
    + '10–90 % intervals, ◆ the run without uncertainty, and the probability of each target'));
  const head = table.createTHead().insertRow();
  for (const title of ['level', `${scenario.lever_words} (${scenario.unit})`, ...columns.map(words), ...probabilities.map((p) => `P(${words(p.target)})`)]) {
    const th = cell('th', title);
    th.scope = 'col';
    head.append(th);
  }
  const body = table.createTBody();
  const csv = [];
  levels.forEach((l) => {
    const tr = body.insertRow();
    if (l === view.statusQuo) tr.className = 'status-quo';
    const th = cell('th', String(l));
    th.scope = 'row';
    tr.append(th, cell('td', formatNumber(answer.lead[rows[l]][leverColumn])));
    numbers.forEach((n) => {
      const td = tr.insertCell();
      td.className = 'banded';
      td.append(cell('span', formatNumber(n.q50[l]), 'median'), cell('span', ` [${formatNumber(n.q10[l])}, ${formatNumber(n.q90[l])}]`, 'interval'),
        cell('span', `◆ ${formatNumber(n.central[l])}`, 'central'));
    });
    for (const p of probabilities) tr.append(cell('td', `${Number((p.values[rows[l]] * 100).toFixed(1))} %`, 'probability'));
    csv.push([l, answer.lead[rows[l]][leverColumn], ...numbers.flatMap((n) => [n.q50[l], n.q10[l], n.q90[l], n.central[l]]),
      ...probabilities.map((p) => p.values[rows[l]])]);
  });
  table.hidden = false;
  csvDownload($('comparison-bands-csv'), ['level', scenario.column_label,
    ...columns.flatMap((label) => [`${label}_q50`, `${label}_q10`, `${label}_q90`, `${label}_central`]),
    ...probabilities.map((p) => `P(${p.target})`)], csv);
  $('comparison-bands-csv').download = `comparison-ensemble-scenario${view.comparisonScenario + 1}.csv`;
}

function paintTrajectory(answer) {
  const { trajectory } = answer;
  const element = $('trajectory-bands');
  const column = trajectory?.columns.indexOf(view.trajectoryVariable) ?? -1;
  element.hidden = column < 0;
  if (column < 0) return;
  const level = Number($('trajectory-band-level').value);
  const years = trajectory.central.map((row) => row[trajectory.columns.indexOf('year')]);
  const pick = (rows) => rows.map((row) => row[column]);
  const group = {
    name: '', q05: pick(trajectory.q05), q25: pick(trajectory.q25), q50: pick(trajectory.q50), q75: pick(trajectory.q75),
    q95: pick(trajectory.q95), central: pick(trajectory.central),
  };
  const scenario = sweep.scenarios[view.trajectoryScenario];
  const lever = answer.lead[trajectory.row][answer.lead_columns.indexOf(scenario.column_label)];
  drawBands(element, {
    title: `level ${level} (${formatNumber(lever)} ${scenario.unit}): median of the draws with 50 % and 90 % bands`,
    xLabel: 'year', yLabel: axisLabel(view.trajectoryVariable, true), x: years, groups: [group],
    firstAnglingYear: catalogue.first_angling_year, height: 320,
  });
  csvDownload($('trajectory-bands-csv'), ['year', 'central', ...answer.ensemble.statistics],
    years.map((year, i) => [year, group.central[i], ...answer.ensemble.statistics.map((s) => trajectory[s][i][column])]));
  $('trajectory-bands-csv').download = `trajectory-ensemble-level${level}-${view.trajectoryVariable}.csv`;
}

function paint() {
  if (!done || !sweep || !uncertainty.active()) return;
  paintPanels(done.answer);
  paintTradeoff(done.answer);
  paintComparison(done.answer);
  paintTrajectory(done.answer);
  state.painted += 1;
}

function showControls(on) {
  $('trajectory-band-label').hidden = !on;
  $('trajectory-bands-csv').hidden = !on;
  $('comparison-bands-csv').hidden = !on;
  $('sweep-ensemble').hidden = !on;
  if (!on) {
    $('trajectory-bands').hidden = true;
    $('comparison-bands').hidden = true;
    $('panel-csv').download = '';
  }
}

// Called after the page has drawn a sweep's views (or when the uncertainty changes): draws the bands
// of the ensemble of these settings, running it first when it has not run.
function sweepDrawn(drawn) {
  sweep = drawn ?? sweep;
  const on = uncertainty.active() && sweep != null;
  showControls(on);
  if (!on) {
    stopRunning();
    return;
  }
  const body = request();
  const key = JSON.stringify(body);
  if (done?.key === key) {
    paint();
  } else if (running?.key !== key && cancelledKey !== key) {
    cancelledKey = null;
    run(body, key);
  }
}

// Uncertainty switched or changed: the deterministic charts come back (off) or the bands run again.
function uncertaintyChanged() {
  cancelledKey = null;
  if (!uncertainty.active()) {
    stopRunning();
    done = null;
    showControls(false);
    showIdle('');
    redraw();
    return;
  }
  sweepDrawn(null);
}

// Starts the bands: the catalogue, the uncertainty controls, the page's view choices, a way to draw the
// deterministic charts again and the axis words of a variable.
export function startSweepBands(pageCatalogue, pageUncertainty, pageView, redrawViews, axisWords) {
  catalogue = pageCatalogue;
  axisLabel = axisWords;
  uncertainty = pageUncertainty;
  view = pageView;
  redraw = redrawViews;
  const select = $('trajectory-band-level');
  for (let level = 0; level < catalogue.levels; level += 1) select.append(new Option(String(level), String(level)));
  select.addEventListener('change', () => sweepDrawn(null));
  $('sweep-ensemble-cancel').addEventListener('click', () => {
    cancelledByUser = true;
    cancelledKey = running?.key ?? null;
    stopRunning();
  });
  showControls(false);
  return { sweepDrawn, uncertaintyChanged };
}
