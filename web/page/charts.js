// The explorer's charts, drawn with uPlot: the sweep panels, the trade-off scatter and the
// trajectories over the years. A chart is redrawn in place when only its numbers change.
import uPlot from '/vendor/uPlot.esm.js';

// Colours told apart with every common kind of colour blindness (Okabe and Ito), for series that
// are categories.
export const categoryColours = ['#0072b2', '#e69f00', '#009e73', '#d55e00', '#cc79a7', '#56b4e9', '#000000', '#f0e442'];

// Eleven colours from yellow-green to dark violet (viridis without its palest end), for the levels
// 0..10 in order: each stands out against the white chart.
export const levelColours = [
  '#a8db34', '#7ad151', '#52c569', '#2fb47c', '#20a386', '#23898e', '#2c728e', '#355f8d', '#414487', '#482777', '#440154',
];

export function formatNumber(value) {
  if (value == null || Number.isNaN(value)) return '–';
  if (value === 0) return '0';
  const size = Math.abs(value);
  if (size >= 1e6 || size < 1e-3) return value.toExponential(2);
  return Number(value.toPrecision(4)).toString();
}

const axisValues = (u, values) => values.map(formatNumber);

const measure = document.createElement('canvas').getContext('2d');

// The first of the labels (longest first) that fits the room in pixels, at 12 px or a little smaller.
function fitLabel(labels, room) {
  for (const text of labels) {
    for (const font of ['12px system-ui', '11px system-ui', '10px system-ui']) {
      measure.font = font;
      if (measure.measureText(text).width <= room) return { text, font };
    }
  }
  return { text: labels[labels.length - 1], font: '10px system-ui' };
}

// The y label is one text or a list of ever shorter ones, of which the first that fits beside a
// chart of this height is drawn.
function axes(xLabel, yLabel, height) {
  const common = { stroke: '#1d2a33', grid: { stroke: '#e3e8ec', width: 1 }, ticks: { stroke: '#c3ccd2' }, font: '12px system-ui' };
  const y = fitLabel([yLabel].flat().filter(Boolean), height - 70);
  return [
    { ...common, label: xLabel, labelFont: '12px system-ui', values: axisValues },
    { ...common, label: y.text, labelFont: y.font, values: axisValues, size: 56 },
  ];
}

// The chart's numbers as a table a screen reader reaches (and anyone can open): a details element
// right after the chart, which names it. `alt` is { caption, columns, rows }.
export function describeChart(element, alt) {
  let details = element.nextElementSibling;
  if (!details?.classList.contains('chart-data')) {
    details = document.createElement('details');
    details.className = 'chart-data';
    details.append(Object.assign(document.createElement('summary'), { textContent: 'The numbers of this chart' }));
    details.append(document.createElement('table'));
    element.after(details);
  }
  element.setAttribute('role', 'img');
  element.setAttribute('aria-label', `${alt.caption}; its numbers are in the table after it`);
  const table = details.querySelector('table');
  const caption = Object.assign(document.createElement('caption'), { textContent: alt.caption });
  const head = document.createElement('tr');
  for (const name of alt.columns) head.append(Object.assign(document.createElement('th'), { scope: 'col', textContent: name }));
  const body = alt.rows.map((row) => {
    const tr = document.createElement('tr');
    row.forEach((value, i) => {
      const cell = document.createElement(i === 0 ? 'th' : 'td');
      if (i === 0) cell.scope = 'row';
      cell.textContent = typeof value === 'number' || value == null ? formatNumber(value) : value;
      tr.append(cell);
    });
    return tr;
  });
  const thead = document.createElement('thead');
  thead.append(head);
  const tbody = document.createElement('tbody');
  tbody.append(...body);
  table.replaceChildren(caption, thead, tbody);
}

// Creates the chart in `element`, or only gives it the new numbers when its shape (`shape`: series,
// labels) is the same as last time. `element.dataset.points` lists the points drawn per series.
function draw(element, shape, makeOptions, data, alt) {
  describeChart(element, alt);
  const width = Math.max(element.clientWidth, 240);
  const counts = data.slice(1).map((series) => series.filter((v) => v != null && !Number.isNaN(v)).length);
  element.dataset.points = JSON.stringify(counts);
  const key = JSON.stringify(shape);
  if (element.plot && element.plotKey === key && element.plot.width === width) {
    element.plot.setData(data);
    return element.plot;
  }
  element.plot?.destroy();
  element.replaceChildren();
  element.plot = new uPlot(makeOptions(width), data, element);
  element.plotKey = key;
  return element.plot;
}

const yName = (yLabel) => [yLabel].flat()[0];

// One scenario of a sweep: the variable over the 11 levels of its lever, one line per repetition.
export function drawSweepPanel(element, { title, xLabel, yLabel, x, series }) {
  const shape = { title, xLabel, yLabel, names: series.map((s) => s.name) };
  return draw(
    element,
    shape,
    (width) => ({
      title,
      width,
      height: 210,
      scales: { x: { time: false } },
      axes: axes(xLabel, yLabel, 210),
      legend: { show: series.length > 1, live: false },
      series: [
        { label: xLabel, value: (u, v) => formatNumber(v) },
        ...series.map((s, i) => ({
          label: s.name,
          stroke: categoryColours[i % categoryColours.length],
          width: 2,
          points: { show: true, size: 6, fill: categoryColours[i % categoryColours.length] },
          value: (u, v) => formatNumber(v),
        })),
      ],
    }),
    [x, ...series.map((s) => s.y)],
    {
      caption: `${title ?? yName(yLabel)} against ${xLabel}`,
      columns: [xLabel, ...series.map((s) => s.name || yName(yLabel))],
      rows: x.map((value, i) => [value, ...series.map((s) => s.y[i])]),
    },
  );
}

// Two variables across the levels of one scenario: one line of markers per series (a repetition),
// in level order along x, each marker labelled with its level; the status-quo level is ringed.
// A series may carry `whiskers` ({ x, y }: [low, high] per level, an ensemble's 10-90 %) and `central`
// ({ x, y }: the run without uncertainty, drawn as diamonds); the scales then take them in.
export function drawTradeoff(element, { title, xLabel, yLabel, series, statusQuo }) {
  // uPlot draws series over one shared x: every series' x values together, gaps elsewhere.
  const xs = [...new Set(series.flatMap((s) => s.x.filter((v) => v != null && !Number.isNaN(v))))].sort((a, b) => a - b);
  const column = (s, values) => {
    const at = new Map();
    s.x.forEach((x, i) => at.set(x, values[i]));
    return xs.map((x) => (at.has(x) ? at.get(x) : null));
  };
  const data = [xs, ...series.map((s) => column(s, s.y))];
  const marked = series.map((s) => column({ x: [s.x[statusQuo]] }, [s.y[statusQuo]]));
  const banded = series.some((s) => s.whiskers);
  const shape = { title, xLabel, yLabel, names: series.map((s) => s.name), banded };
  const finite = (v) => v != null && Number.isFinite(v);
  // The range of an axis over the medians, whiskers and diamonds, with a little room on each side.
  const spanOf = (axis) => {
    const values = element.tradeoffSeries.flatMap((s) => [s[axis], s.whiskers?.[axis].flat() ?? [], s.central?.[axis] ?? []].flat())
      .filter(finite);
    const [low, high] = [Math.min(...values), Math.max(...values)];
    const room = high > low ? (high - low) * 0.06 : Math.abs(low) * 0.1 || 1;
    return [low - room, high + room];
  };
  // uPlot joins a series' points in the order of x; these lines join them in level order instead,
  // and each marker gets its level's number.
  // A redraw with new numbers keeps the chart and its hooks: the hook reads the series drawn now.
  element.tradeoffSeries = series;
  const levelPaths = (u) => {
    const { ctx } = u;
    const drawn = element.tradeoffSeries;
    const ratio = devicePixelRatio;
    ctx.save();
    ctx.font = `${Math.round(10 * ratio)}px system-ui`;
    drawn.forEach((s, i) => {
      const points = s.x.map((x, level) => ({ x, y: s.y[level], level }))
        .filter((p) => p.x != null && p.y != null && !Number.isNaN(p.x) && !Number.isNaN(p.y))
        .map((p) => ({ ...p, left: u.valToPos(p.x, 'x', true), top: u.valToPos(p.y, 'y', true) }));
      ctx.strokeStyle = categoryColours[i % categoryColours.length];
      ctx.lineWidth = ratio;
      ctx.beginPath();
      points.forEach((p, k) => (k === 0 ? ctx.moveTo(p.left, p.top) : ctx.lineTo(p.left, p.top)));
      ctx.stroke();
      ctx.fillStyle = '#1d2a33';
      for (const p of points) ctx.fillText(String(p.level), p.left + 5 * ratio, p.top - 4 * ratio);
      const at = (x, y) => [u.valToPos(x, 'x', true), u.valToPos(y, 'y', true)];
      ctx.strokeStyle = categoryColours[i % categoryColours.length];
      s.whiskers?.x.forEach(([low, high], level) => {
        const [yLow, yHigh] = s.whiskers.y[level];
        const [x, y] = [s.x[level], s.y[level]];
        if (!finite(x) || !finite(y)) return;
        ctx.beginPath();
        if (finite(low) && finite(high)) { ctx.moveTo(...at(low, y)); ctx.lineTo(...at(high, y)); }
        if (finite(yLow) && finite(yHigh)) { ctx.moveTo(...at(x, yLow)); ctx.lineTo(...at(x, yHigh)); }
        ctx.stroke();
      });
      ctx.strokeStyle = categoryColours[3];
      s.central?.x.forEach((x, level) => {
        const y = s.central.y[level];
        if (!finite(x) || !finite(y)) return;
        const [left, top] = at(x, y);
        const r = 5 * ratio;
        ctx.beginPath();
        ctx.moveTo(left, top - r); ctx.lineTo(left + r, top); ctx.lineTo(left, top + r); ctx.lineTo(left - r, top);
        ctx.closePath();
        ctx.stroke();
      });
    });
    ctx.restore();
  };
  return draw(
    element,
    shape,
    (width) => ({
      width,
      height: 260,
      scales: banded ? { x: { time: false, range: () => spanOf('x') }, y: { range: () => spanOf('y') } } : { x: { time: false } },
      legend: { show: series.length > 1, live: false },
      axes: axes(xLabel, yLabel, 260),
      hooks: { draw: [levelPaths] },
      series: [
        { label: xLabel, value: (u, v) => formatNumber(v) },
        ...series.map((s, i) => ({
          label: s.name,
          stroke: categoryColours[i % categoryColours.length],
          width: 1,
          paths: () => null,
          points: { show: true, size: 7, fill: categoryColours[i % categoryColours.length] },
          value: (u, v) => formatNumber(v),
        })),
        ...series.map((s, i) => ({
          label: `${s.name}: status quo`,
          class: 'status-quo',
          stroke: categoryColours[i % categoryColours.length],
          width: 0,
          paths: () => null,
          points: { show: true, size: 15, width: 2, fill: 'transparent' },
          value: (u, v) => formatNumber(v),
        })),
      ],
    }),
    [...data, ...marked],
    {
      caption: `${title}: ${yName(yLabel)} against ${xLabel}, one marker per level`,
      columns: ['level', ...series.flatMap((s) => {
        const named = (what) => (s.name ? `${s.name}: ${what}` : what);
        const banding = s.whiskers ? [named(`${xLabel} 10-90 %`), named(`${yName(yLabel)} 10-90 %`)] : [];
        const diamonds = s.central ? [named(`${xLabel} without uncertainty`), named(`${yName(yLabel)} without uncertainty`)] : [];
        return [named(xLabel), named(yName(yLabel)), ...banding, ...diamonds];
      })],
      rows: (series[0]?.x ?? []).map((_, level) => [String(level), ...series.flatMap((s) => {
        const interval = (pair) => (pair ? `${formatNumber(pair[0])} to ${formatNumber(pair[1])}` : null);
        const banding = s.whiskers ? [interval(s.whiskers.x[level]), interval(s.whiskers.y[level])] : [];
        const diamonds = s.central ? [s.central.x[level], s.central.y[level]] : [];
        return [s.x[level], s.y[level], ...banding, ...diamonds];
      })]),
    },
  );
}

// A hook that shades the years before the anglers arrive and marks their first year.
function shadeYears(firstYear, firstAnglingYear) {
  return (u) => {
    const { ctx, bbox } = u;
    const left = u.valToPos(firstYear, 'x', true);
    const start = u.valToPos(firstAnglingYear, 'x', true);
    ctx.save();
    ctx.fillStyle = 'rgba(90, 104, 114, 0.09)';
    ctx.fillRect(left, bbox.top, start - left, bbox.height);
    ctx.strokeStyle = 'rgba(90, 104, 114, 0.7)';
    ctx.setLineDash([4, 4]);
    ctx.beginPath();
    ctx.moveTo(start, bbox.top);
    ctx.lineTo(start, bbox.top + bbox.height);
    ctx.stroke();
    ctx.restore();
  };
}

// One variable over the years 1..150, one line per level; the years before the anglers arrive are
// shaded and their first year is marked.
export function drawTrajectories(element, { yLabel, years, levels, firstAnglingYear }) {
  const shape = { yLabel, names: levels.map((l) => l.name) };
  const shade = shadeYears(years[0], firstAnglingYear);
  return draw(
    element,
    shape,
    (width) => ({
      width,
      height: 380,
      scales: { x: { time: false } },
      legend: { live: false },
      axes: axes('year', yLabel, 380),
      hooks: { drawClear: [shade] },
      series: [
        { label: 'year' },
        ...levels.map((l, i) => ({
          label: l.name,
          stroke: levelColours[i % levelColours.length],
          width: 1.5,
          value: (u, v) => formatNumber(v),
        })),
      ],
    }),
    [years, ...levels.map((l) => l.y)],
    {
      caption: `${yName(yLabel)} over the years, one line per level`,
      columns: ['year', ...levels.map((l) => l.name)],
      rows: years.map((year, i) => [String(year), ...levels.map((l) => l.y[i])]),
    },
  );
}

// How an ensemble's summary of one variable settles as draws accumulate: over the first n draws, the
// median with its 10-90 % band and the mean; the run without uncertainty as a dashed line.
export function drawConvergence(element, { title, yLabel, n, mean, q10, q50, q90, central }) {
  const names = ['90 % quantile', '10 % quantile', 'median', 'mean', 'without uncertainty'];
  const shape = { title, yLabel, convergence: true };
  const flat = n.map(() => central);
  const band = 'rgba(0, 114, 178, 0.16)';
  return draw(
    element,
    shape,
    (width) => ({
      title,
      width,
      height: 280,
      scales: { x: { time: false } },
      legend: { live: false },
      axes: axes('draws so far', yLabel, 280),
      bands: [{ series: [1, 2], fill: band }],
      series: [
        { label: 'draws so far' },
        // The band's two edges have one entry in the legend, the band's.
        { label: '10–90 % band', stroke: band, width: 1, points: { show: false } },
        { label: names[1], class: 'band-edge', stroke: band, width: 1, points: { show: false } },
        { label: names[2], stroke: categoryColours[0], width: 2, points: { show: false } },
        { label: names[3], stroke: categoryColours[2], width: 1.5, dash: [6, 4], points: { show: false } },
        { label: names[4], stroke: categoryColours[3], width: 1.5, dash: [2, 3], points: { show: false } },
      ],
    }),
    [n, q90, q10, q50, mean, flat],
    {
      caption: `${title}: ${yName(yLabel)} over the first n draws`,
      columns: ['draws so far', 'median', '10 % quantile', '90 % quantile', 'mean'],
      rows: n.map((count, i) => [String(count), q50[i], q10[i], q90[i], mean[i]]),
    },
  );
}

// An ensemble's variable over x, one group per line (a repetition, a level): the median with its 50 %
// and 90 % bands (25-75 % and 5-95 %) in the group's colour, and the run without uncertainty dashed.
// `firstAnglingYear` (for x in years) shades the years before the anglers arrive.
// `name` names the chart in its text alternative; `title`, if given, is drawn above it.
export function drawBands(element, { name, title, xLabel, yLabel, x, groups, firstAnglingYear = null, height = 230 }) {
  const shape = { title, xLabel, yLabel, bands: groups.map((g) => g.name) };
  const tint = (colour, alpha) => `${colour}${Math.round(alpha * 255).toString(16).padStart(2, '0')}`;
  const series = [{ label: xLabel }];
  const bands = [];
  const data = [x];
  groups.forEach((g, i) => {
    const colour = categoryColours[i % categoryColours.length];
    const named = (what) => (g.name ? `${g.name}: ${what}` : what);
    const first = series.length;
    const edge = (label, alpha, hidden) => ({
      label, class: hidden ? 'band-edge' : undefined, stroke: tint(colour, alpha), width: 1, points: { show: false },
    });
    series.push(edge(named('5–95 %'), 0.25, false), edge(named('95 %'), 0.25, true),
      edge(named('25–75 %'), 0.45, false), edge(named('75 %'), 0.45, true),
      { label: named('median'), stroke: colour, width: 2, points: { show: x.length <= 20, size: 5, fill: colour } },
      { label: named('without uncertainty'), stroke: '#1d2a33', width: 1.2, dash: [4, 3], points: { show: false } });
    bands.push({ series: [first, first + 1], fill: tint(colour, 0.14) }, { series: [first + 2, first + 3], fill: tint(colour, 0.28) });
    data.push(g.q95, g.q05, g.q75, g.q25, g.q50, g.central);
  });
  // The 5-95 % series holds q95 and the hidden one q05 (the band between them), likewise 25-75 %.
  return draw(
    element,
    shape,
    (width) => ({
      title,
      width,
      height,
      scales: { x: { time: false } },
      legend: { live: false },
      axes: axes(xLabel, yLabel, height),
      bands,
      hooks: firstAnglingYear == null ? {} : { drawClear: [shadeYears(x[0], firstAnglingYear)] },
      series: series.map((s) => ({ ...s, value: (u, v) => formatNumber(v) })),
    }),
    data,
    {
      caption: `${name ?? title ?? yName(yLabel)}: ${yName(yLabel)}, median with 50 % and 90 % bands against ${xLabel}`,
      columns: [xLabel, ...groups.flatMap((g) => ['median', '25 %', '75 %', '5 %', '95 %', 'without uncertainty']
        .map((what) => (g.name ? `${g.name}: ${what}` : what)))],
      rows: x.map((value, i) => [value, ...groups.flatMap((g) => [g.q50[i], g.q25[i], g.q75[i], g.q05[i], g.q95[i], g.central[i]])]),
    },
  );
}
