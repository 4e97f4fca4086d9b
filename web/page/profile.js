// "Your own profile": the species as a profile the user edits, uploads and downloads, run in place of
// the species code. The server's library reads, changes and checks every profile; the form's fields,
// units, ranges and words come from the catalogue's profile field table.
import { ApiError, getJson } from '/api.js';

const $ = (id) => document.getElementById(id);
const SECTION_WORDS = {
  biology: 'Biology: growth, maturation, reproduction, mortality',
  stocking: 'Stocking: traits of stocked fish, costs, lengths and densities',
  angling: 'Angling: catchability, selectivity, limits',
  preference: "Anglers' preferences: utility coefficients per angler class",
};

const element = (tag, properties = {}, ...children) => {
  const made = Object.assign(document.createElement(tag), properties);
  made.append(...children);
  return made;
};
const post = (body) => getJson('/api/profiles/check', {
  method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
});
// A file name of the profile's name: letters, digits, '-' and '_'.
const fileName = (name, extension) => `${(name || 'profile').replace(/[^A-Za-z0-9_-]+/g, '_')}.profile.${extension}`;

// Builds the switch beside the species and the editor (in #profile-view). `changed` runs the sweep
// again; `speciesCode` names the species chosen in the form.
export function startProfile(catalogue, { changed, speciesCode }) {
  const fields = catalogue.profile_fields;
  let base = null; // the profile text the edits apply to: a built-in or an upload
  let edits = []; // [[field, value], ...] in the order made
  let name = null; // a new name, or null
  let runnable = null; // the canonical text of the last profile that runs
  let generation = 0;

  // The switch, in the settings form under the species.
  const use = element('input', { type: 'checkbox', id: 'profile-use' });
  const inUse = element('div', { className: 'note', id: 'profile-in-use' });
  const box = element('div', { className: 'field', id: 'field-profile' },
    element('label', { className: 'switch' }, use, ' your own profile instead of the species'), inUse);
  $('field-species_code').after(box);

  // The editor.
  const view = $('profile-view');
  const start = element('select', { id: 'profile-start' });
  for (const s of catalogue.species) start.append(element('option', { value: String(s.code), textContent: s.words }));
  const load = element('button', { type: 'button', id: 'profile-load', textContent: 'start from this species' });
  const upload = element('input', { type: 'file', id: 'profile-upload', accept: '.json,.csv,application/json,text/csv' });
  const nameInput = element('input', { type: 'text', id: 'profile-name', size: 24, maxLength: 100 });
  const jsonLink = element('a', { id: 'profile-json', textContent: 'JSON' });
  const csvLink = element('a', { id: 'profile-csv', textContent: 'CSV' });
  const preference = element('span', { id: 'profile-preference' });
  const report = element('ul', { className: 'profile-report', id: 'profile-report' });
  const message = element('p', { className: 'message', id: 'profile-problem', hidden: true, role: 'alert' });
  view.append(
    element('div', { className: 'view-head' }, element('h2', { textContent: 'Your own profile' }),
      element('label', {}, 'species ', start), load,
      element('label', {}, 'upload a profile (JSON or CSV) ', upload),
      element('span', { className: 'downloads' }, 'download ', jsonLink, ' ', csvLink)),
    element('div', { className: 'profile-head' },
      element('label', {}, 'name ', nameInput),
      element('span', { className: 'note' }, "anglers' preference record: ", preference)),
    message, report);

  const inputs = new Map(); // field name -> its input
  for (const section of [...new Set(fields.map((f) => f.section))]) {
    const own = fields.filter((f) => f.section === section);
    const grid = element('div', { className: 'profile-fields' });
    for (const f of own) grid.append(fieldRow(f));
    view.append(element('details', {},
      element('summary', { textContent: `${SECTION_WORDS[section] ?? section} (${own.length} fields)` }), grid));
  }
  view.append(element('p', {
    className: 'hint',
    textContent: 'Each field as the library checks it: its unit, the values it accepts and what it means. A field '
      + 'changed here is checked at once (a 150-year dry run without anglers included); the sweep runs when the '
      + 'profile has no error. Warnings say what is possible but unusual.',
  }));

  function fieldRow(f) {
    const id = `profile-field-${f.name}`;
    const input = f.kind === 'flag'
      ? element('input', { type: 'checkbox', id })
      : element('input', { type: 'number', id, step: f.kind === 'whole' ? 1 : 'any' });
    if (f.kind !== 'flag') {
      if (f.minimum != null) input.min = f.minimum;
      if (f.maximum != null) input.max = f.maximum;
    }
    input.name = f.name;
    input.addEventListener('change', () => {
      const value = f.kind === 'flag' ? (input.checked ? 1 : 0) : Number(input.value);
      if (f.kind !== 'flag' && (input.value.trim() === '' || !Number.isFinite(value))) {
        showFieldMessages([{ field: f.name, level: 'error', message: `${f.name}: give a number (${f.accepted})` }]);
        return;
      }
      edits = [...edits.filter(([key]) => key !== f.name), [f.name, value]];
      check();
    });
    inputs.set(f.name, input);
    const unit = f.unit ? ` (${f.unit})` : '';
    return element('div', { className: 'profile-field', id: `profile-box-${f.name}`, title: `read by: ${f.process}` },
      element('label', { htmlFor: id, textContent: f.key }), input,
      element('div', { className: 'note', textContent: `${f.words}${unit}; ${f.accepted}` }));
  }

  // The check's sentences: each beside the field it names, the others above the fields.
  function showFieldMessages(lines) {
    view.querySelectorAll('.profile-field .profile-message').forEach((m) => m.remove());
    view.querySelectorAll('.profile-field.bad, .profile-field.warn').forEach((b) => b.classList.remove('bad', 'warn'));
    report.replaceChildren();
    for (const line of lines) {
      const target = line.field ? $(`profile-box-${line.field}`) : null;
      const text = `${line.level}: ${line.message}`;
      if (target) {
        target.classList.add(line.level === 'error' ? 'bad' : 'warn');
        target.append(element('div', { className: `profile-message ${line.level === 'error' ? 'message' : 'plausibility'}`, textContent: text }));
        target.closest('details').open = true;
      } else {
        report.append(element('li', { className: line.level === 'error' ? 'message' : 'plausibility', textContent: text }));
      }
    }
  }

  function showProblem(error) {
    message.hidden = !error;
    message.textContent = error ? error.message : '';
    if (error?.field) showFieldMessages([{ field: error.field, level: 'error', message: error.message }]);
  }

  function download(link, text, extension, type) {
    if (link.dataset.url) URL.revokeObjectURL(link.dataset.url);
    link.dataset.url = URL.createObjectURL(new Blob([text], { type }));
    link.href = link.dataset.url;
    link.download = fileName(nameInput.value, extension);
  }

  // Shows the library's answer for the profile; runs the sweep when it runs.
  function apply(answer) {
    for (const [key, input] of inputs) {
      const value = answer.values[key];
      if (input.type === 'checkbox') input.checked = value === 1;
      else input.value = value == null ? '' : String(value);
    }
    nameInput.value = answer.name;
    preference.textContent = answer.preference || 'rows of its own';
    download(jsonLink, answer.json, 'json', 'application/json');
    download(csvLink, answer.csv, 'csv', 'text/csv');
    showProblem(null);
    showFieldMessages(answer.report);
    inUse.textContent = `${answer.name}${answer.errors > 0 ? ': has errors, the last profile that runs is used' : ''}`;
    if (answer.errors === 0) {
      runnable = answer.json;
      inUse.textContent = answer.name;
      if (use.checked) changed();
    }
  }

  async function ask(request, reset) {
    const mine = ++generation;
    try {
      const answer = await request();
      if (mine !== generation) return;
      if (reset) {
        base = answer.json;
        edits = [];
        name = null;
      }
      apply(answer);
    } catch (error) {
      if (mine !== generation) return;
      showProblem(error instanceof ApiError ? error : new ApiError(0, error.message));
    }
  }

  const check = () => ask(() => post({ profile: base, set: edits, ...(name != null ? { name } : {}) }), false);
  const loadBuiltin = (code) => ask(() => getJson(`/api/profiles/${code}`), true);

  load.addEventListener('click', () => loadBuiltin(start.value));
  upload.addEventListener('change', async () => {
    const [file] = upload.files;
    if (!file) return;
    const text = await file.text();
    await ask(() => post({ profile: text }), true);
    upload.value = '';
  });
  nameInput.addEventListener('change', () => {
    name = nameInput.value;
    check();
  });
  use.addEventListener('change', () => {
    view.hidden = !use.checked;
    $('field-species_code').classList.toggle('off', use.checked);
    if (use.checked && base == null) {
      start.value = String(speciesCode());
      loadBuiltin(start.value);
    } else {
      changed();
    }
  });
  view.hidden = true;

  return {
    // The profile a sweep runs with, or null for the species code.
    current: () => (use.checked ? runnable : null),
    // The words of what a sweep ran: the profile's name.
    words: (settings) => (settings.profile ? `profile ${settings.profile.name}` : null),
  };
}
