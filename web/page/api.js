// The explorer's client of the JSON API: settings in, finished sweeps out. A newer request supersedes
// an older one: the older sweep is cancelled on the server and its answer is never drawn.

export class ApiError extends Error {
  constructor(status, message, setting) {
    super(message);
    this.status = status;
    this.setting = setting;
  }
}

export class Superseded extends Error {
  constructor() {
    super('superseded by a newer change');
  }
}

export async function getJson(url, options) {
  const response = await fetch(url, options);
  const body = await response.json().catch(() => ({}));
  if (!response.ok) throw new ApiError(response.status, body.error ?? response.statusText, body.setting);
  return body;
}

// Waits for the end of a sweep or an ensemble through its event stream (the URL); resolves with its
// final state.
export function finished(url, onProgress) {
  return new Promise((resolve, reject) => {
    const events = new EventSource(url);
    const end = (handler) => (event) => {
      events.close();
      handler(event);
    };
    events.addEventListener('progress', (event) => onProgress(JSON.parse(event.data)));
    events.addEventListener('done', end((event) => resolve(JSON.parse(event.data))));
    events.addEventListener('failed', end((event) => {
      const data = JSON.parse(event.data);
      reject(new ApiError(500, data.error, data.setting));
    }));
    events.addEventListener('cancelled', end(() => reject(new Superseded())));
    events.onerror = end(() => reject(new ApiError(0, 'the connection to the server was lost')));
  });
}

export class SweepRunner {
  constructor(onProgress) {
    this.onProgress = onProgress;
    this.generation = 0;
    this.running = null; // id of the sweep this page waits for
  }

  // Runs (or finds in the server's cache) the sweep of these settings; resolves with its state.
  async run(settings) {
    const generation = ++this.generation;
    const previous = this.running;
    const submitted = await getJson('/api/sweeps', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(settings),
    });
    if (previous && previous !== submitted.id) {
      fetch(`/api/sweeps/${previous}`, { method: 'DELETE' }).catch(() => {});
    }
    if (generation !== this.generation) throw new Superseded();
    this.running = submitted.id;
    let state = submitted.cached ? await getJson(`/api/sweeps/${submitted.id}`) : null;
    if (generation !== this.generation) throw new Superseded();
    if (state?.state !== 'done') {
      state = await finished(`/api/sweeps/${submitted.id}/events`, (progress) => {
        if (generation === this.generation) this.onProgress(progress);
      });
    }
    if (this.running === submitted.id) this.running = null;
    if (generation !== this.generation) throw new Superseded();
    return state;
  }

  isCurrent(generation) {
    return generation === this.generation;
  }
}

export function tableUrl(id, label, format) {
  return `/api/sweeps/${id}/tables/${encodeURIComponent(label)}${format ? `?format=${format}` : ''}`;
}

export function trajectoryUrl(id, { scenario, repetition, variables }, format) {
  const query = new URLSearchParams({ scenario, repetition });
  if (variables) query.set('variables', variables.join(','));
  if (format) query.set('format', format);
  return `/api/sweeps/${id}/trajectories?${query}`;
}

export function comparisonUrl(id, { scenario, repetition, statusQuo, variables }, format) {
  const query = new URLSearchParams({ scenario, repetition, status_quo: statusQuo });
  if (variables) query.set('variables', variables.join(','));
  if (format) query.set('format', format);
  return `/api/sweeps/${id}/comparison?${query}`;
}
