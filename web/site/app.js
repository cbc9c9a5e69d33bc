// The page: the gimbal's port through Web Serial, the firmware file, Download
// with its log and progress, and the calibration commands, all through the
// core's module. Texts come from the core's string table and page-texts.js.
import { CoreApi, LANG_CHINESE, LANG_ENGLISH } from './core-api.js';
import { PAGE_TEXTS } from './page-texts.js';
import { fetchRelease, loadCatalogue } from './release-catalogue.js';
import { SerialLink } from './serial-link.js';

const $ = (id) => document.getElementById(id);
const PAUSE_MS = 150;

const state = {
  lang: (navigator.language || 'en').toLowerCase().startsWith('zh') ? 'zh' : 'en',
  core: null,
  link: null,
  pause: PAUSE_MS,
  file: null,  // {name, bytes}
  info: null,
  started: 0,
  quiet: false,  // a session restarted for a new pause repeats no start-up lines
  stepIndex: 0,
  catalogue: null,  // loadCatalogue's answer
  choice: null,  // what the catalogue offers the gimbal on the port
  releaseFault: null,  // why the offered release was refused, {error, detail}
};
const timers = new Map();

const texts = () => PAGE_TEXTS[state.lang];
const languageId = () => (state.lang === 'zh' ? LANG_CHINESE : LANG_ENGLISH);

// ------------------------------------------------------------------- host

const host = {
  write: (bytes) => state.link?.write(bytes),
  setTimer: (id, ms) => {
    clearInterval(timers.get(id));
    timers.set(id, setInterval(() => state.core.timer(id), ms));
  },
  killTimer: (id) => {
    clearInterval(timers.get(id));
    timers.delete(id);
  },
  event: (e) => onEvent(e),
  portOpen: () => state.link?.open ?? false,
};

function startSession(pause) {
  for (const handle of timers.values()) clearInterval(handle);
  timers.clear();
  if (!state.core.start(languageId(), pause)) return false;
  state.pause = pause;
  if (state.link?.open) state.core.openPort();
  if (state.file) state.info = state.core.load(state.file.name, state.file.bytes);
  return true;
}

// ----------------------------------------------------------------- events

function onEvent(e) {
  if (state.quiet && e.type === 'log') return;
  switch (e.type) {
    case 'log':
      appendLog(e.text);
      break;
    case 'progress':
      showProgress(e);
      break;
    case 'ended':
      showEnd(e);
      break;
    case 'calibration':
      showReply(e);
      if (e.command === 'read-version' && e.hardware !== undefined) chooseRelease(e);
      break;
    case 'calibration-failed':
      statusFor(e.group).textContent = e.outcome === 'port-closed' ? '' : texts().noReply;
      break;
    case 'device-lost':
      $('port-status').textContent = texts().portLost;
      break;
    case 'message':
      // The core's message boxes (no file chosen, port not open, ...), on every page.
      $('message').textContent = e.text + (e.detail ? '\n' + e.detail : '');
      break;
  }
}

function appendLog(text) {
  const log = $('log');
  log.textContent += text + '\n';
  log.scrollTop = log.scrollHeight;
}

function showProgress(p) {
  const fraction = p.upper > 0 ? Math.min(1, p.position / p.upper) : 0;
  setProgress(fraction);
  const seconds = (performance.now() - state.started) / 1000;
  if (fraction > 0 && seconds > 0 && state.info) {
    const bytes = fraction * state.info.image_area;
    $('speed').textContent = (bytes / 1024 / seconds).toFixed(1) + ' KiB/s';
    $('time-left').textContent = Math.round((seconds * (1 - fraction)) / fraction) + ' s';
  }
}

function setProgress(fraction) {
  const percent = Math.floor(fraction * 100) + ' %';
  $('progress').value = fraction;
  $('progress').setAttribute('aria-valuetext', percent);
  $('percent').textContent = percent;
}

// Speed and time left belong to a running upgrade only.
function clearFigures() {
  $('speed').textContent = $('time-left').textContent = '–';
}

function showEnd(e) {
  document.body.classList.remove('running');
  if (e.outcome === 'complete') setProgress(1);
  clearFigures();
  const words = state.core.outcomeText(e.outcome, languageId()) || e.outcome;
  $('result').textContent = e.reason ? `${words}: ${e.reason}` : words;
  $('result').className = e.outcome === 'complete' ? 'good' : 'bad';
  $('result').dataset.outcome = e.outcome;
  setControls();
}

// A command's group names the page section that shows its buttons and replies.
function statusFor(group) {
  return $(group === 'joystick' ? 'joystick-status' : 'attitude-status');
}

function showReply(reply) {
  statusFor(reply.group).textContent = reply.status.replace(/^\n+/, '');
  for (const reading of reply.readings) {
    const box = $(reading.name);
    if (!box) continue;
    box.value = String(reading.value);
    box.className = reading.ok ? 'good' : 'bad';
    nameReading(box);
  }
  const runs = commandSteps();
  if (runs[state.stepIndex]?.command === reply.command) {
    state.stepIndex = Math.min(runs.length, state.stepIndex + 1);
    showSteps();
  }
}

// ---------------------------------------------------------------- drawing

// What a screen reader says of a reading box: "Acc Z, -1000, out of range".
function nameReading(box) {
  const label = state.core.text(Number(box.dataset.label), languageId()).replace(/[:：\s]+$/, '')
    .replace(/\s+/g, ' ');
  const parts = [box.dataset.axis ? `${label} ${box.dataset.axis}` : label];
  if (box.value !== '') {
    parts.push(box.value);
    parts.push(box.className === 'good' ? texts().inRange : texts().outOfRange);
  }
  box.setAttribute('aria-label', parts.join(', '));
}

// The joystick steps that run a command; state.stepIndex counts those done.
function commandSteps() {
  return state.core.joystickSteps().filter((s) => s.command);
}

function showSteps() {
  const steps = state.core.joystickSteps();
  const runs = steps.filter((s) => s.command);
  const current = runs[state.stepIndex];
  const list = $('steps');
  list.replaceChildren(...steps.map((step) => {
    const item = document.createElement('li');
    // The list numbers its items itself.
    item.textContent = state.core.text(step.string, languageId()).replace(/^\d+[.、]\s*/, '');
    const run = runs.indexOf(step);
    if (run >= 0 && run < state.stepIndex) item.className = 'done';
    if (step === current) {
      item.className = 'current';
      item.setAttribute('aria-current', 'step');
    }
    return item;
  }));
  for (const button of document.querySelectorAll('#joystick [data-command]'))
    button.classList.toggle('next', current?.command === button.dataset.command);
}

// The facts `gimbalctl info` prints, from the binding's description of the file.
function showInfo() {
  const info = state.info;
  const t = texts();
  const table = $('info');
  table.replaceChildren();
  $('file-error').textContent = info?.error ? info.error.trim() : '';
  if (!info || info.kind === undefined) return;
  const row = (label, value) => {
    const tr = table.insertRow();
    const head = document.createElement('th');
    head.scope = 'row';
    head.textContent = label;
    tr.append(head);
    tr.insertCell().textContent = value;
  };
  row(t.file, info.file.replace(/^\/firmware\//, ''));
  row(t.kind, `${info.kind} (${t.kinds[info.kind] ?? info.kind_text})`);
  row(t.brand, info.brand);
  row(t.versions, `${t.hardware} ${info.hardware}, ${t.firmware} ${info.firmware}`);
  row(t.imageArea, `${info.image_area} ${t.bytes}`);
  for (const image of info.images) {
    let text = t.plan(image);
    text += image.relayed_to ? `, ${t.relayedTo} ${image.relayed_to.join(', ')}`
                             : ` ${t.fromOffset} ${image.offset}`;
    row(`${t.images}: ${image.board}`, text);
  }
  if (info.fetched_by.length) row(t.fetchedBy, info.fetched_by.join(', '));
  row(t.packets, t.packetsInAll(info.packets, info.progress_upper));
}

function showTexts() {
  document.documentElement.lang = state.lang === 'zh' ? 'zh-CN' : 'en';
  for (const el of document.querySelectorAll('[data-text]')) el.textContent = texts()[el.dataset.text];
  for (const el of document.querySelectorAll('[data-string]'))
    el.textContent = state.core.text(Number(el.dataset.string), languageId());
  $('port-status').textContent = state.link?.open ? texts().portOpen : texts().portNone;
  document.title = texts().title;
  $('language').value = state.lang;
  $('progress').setAttribute('aria-label', texts().progress);
  for (const box of document.querySelectorAll('output[data-label]')) nameReading(box);
  showInfo();
  showSteps();
  showRelease();
}

// Without Web Serial nothing that needs a port is offered; the message
// beside the port bar says why.
function setControls() {
  const running = state.core.running();
  const noSerial = state.link === null;
  $('download').disabled = running || noSerial || !state.info?.legal;
  $('choose-port').disabled = running || noSerial;
  $('file').disabled = running;
  $('no-pause').disabled = running || noSerial;
  $('update').disabled = running || noSerial;
  for (const b of document.querySelectorAll('[data-command]')) b.disabled = running || noSerial;
}

// ---------------------------------------------------------------- actions

async function choosePort() {
  try {
    await state.link.choose();
    $('port-status').textContent = texts().portOpen;
    state.core.openPort();
    // With a catalogue the gimbal's versions choose its release.
    if (state.catalogue?.text !== undefined) state.core.calibrate('read-version');
  } catch (e) {
    if (e && e.name === 'NotFoundError') return;  // the user chose none
    const failed = state.core.outcomeText('port-failed', languageId());
    $('port-status').textContent = `${failed}: ${e.message ?? e}`;
  }
}

async function takeFile(file) {
  if (!file) return;
  if (state.core.running()) {
    $('busy').hidden = false;
    return;
  }
  takeBytes(file.name, new Uint8Array(await file.arrayBuffer()));
}

// A chosen, dropped or catalogue file: loaded as the tool loads a file.
function takeBytes(name, bytes) {
  state.file = { name, bytes };
  state.info = state.core.load(name, bytes);
  showInfo();
  setControls();
}

function download() {
  if (state.core.running()) {
    $('busy').hidden = false;
    return;
  }
  $('busy').hidden = true;
  const pause = $('no-pause').checked ? 0 : PAUSE_MS;
  if (pause !== state.pause) {
    state.quiet = true;
    startSession(pause);
    state.quiet = false;
  }
  $('result').textContent = '';
  $('message').textContent = '';
  setProgress(0);
  clearFigures();
  state.started = performance.now();
  state.core.download();
  if (state.core.running()) document.body.classList.add('running');
  setControls();
}

// ------------------------------------------------------------- catalogue

function chooseRelease(version) {
  state.choice = state.core.catalogueChoice(state.catalogue.text, version.hardware, version.firmware);
  state.releaseFault = null;
  showRelease();
}

function showRelease() {
  const t = texts();
  const section = $('release');
  const catalogue = state.catalogue;
  section.hidden = !catalogue || catalogue.absent;
  if (section.hidden) return;
  const status = $('release-status');
  const notes = $('release-notes');
  const button = $('update');
  notes.textContent = '';
  button.hidden = true;
  status.className = '';
  $('release-unsigned').hidden = !(catalogue.text !== undefined && !catalogue.signed);
  if (catalogue.error) {
    status.textContent = t.catalogueRefused[catalogue.error];
    status.className = 'bad';
    return;
  }
  const choice = state.choice;
  if (!choice) {
    status.textContent = t.releaseWaiting;
    return;
  }
  if (choice.error) {
    status.textContent = `${t.catalogueInvalid}: ${choice.error}`;
    status.className = 'bad';
    return;
  }
  const gimbal = `${t.gimbal}: ${t.hardware} ${choice.hardware}, ${t.firmware} ${choice.firmware}`;
  const release = choice.release;
  const offer = {
    update: () => `${t.updateTo} ${release.firmware}`,
    'up-to-date': () => t.upToDate,
    'no-release': () => t.noRelease.replace('%s', choice.hardware),
  }[choice.outcome]();
  status.textContent = `${gimbal} — ${offer}`;
  status.dataset.outcome = choice.outcome;
  if (release) {
    const text = (state.lang === 'zh' && release.notes.zh) || release.notes.en;
    notes.textContent = `${release.file}, ${t.firmware} ${release.firmware}, ${release.date}` +
                        (text ? `: ${text}` : '');
  }
  if (choice.outcome === 'update') {
    button.hidden = false;
    button.textContent = offer;
  }
  if (state.releaseFault) {
    const fault = state.releaseFault;
    status.textContent += `\n${t.releaseRefused[fault.error]} (${fault.detail})`;
    status.className = 'bad';
  }
}

// One click: the release's bytes, checked against the catalogue, take the
// place of a chosen file, then Download as ever.
async function updateFromCatalogue() {
  const release = state.choice?.release;
  if (!release || state.core.running()) return;
  $('update').disabled = true;
  const fetched = await fetchRelease(document.baseURI, release);
  $('update').disabled = state.core.running();
  state.releaseFault = fetched.error ? fetched : null;
  showRelease();
  if (fetched.error) return;
  takeBytes(release.file.split('/').pop(), fetched.bytes);
  if (state.info?.legal) download();
}

function calibrate(name) {
  if (state.core.running()) return;
  $('message').textContent = '';
  if (name === 'joystick-middle') {
    state.stepIndex = 0;
    showSteps();
  }
  state.core.calibrate(name);
}

function selectTab(name) {
  for (const b of document.querySelectorAll('#tabs button')) {
    const selected = b.dataset.tab === name;
    b.classList.toggle('selected', selected);
    b.setAttribute('aria-selected', String(selected));
    b.tabIndex = selected ? 0 : -1;
  }
  for (const page of document.querySelectorAll('.page')) page.hidden = page.id !== name;
}

// Arrow keys, Home and End move along the tab list and select as they go.
function onTabKey(e) {
  const tabs = [...document.querySelectorAll('#tabs button')];
  const at = tabs.indexOf(document.activeElement);
  if (at < 0) return;
  const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: tabs.length - 1 }[e.key];
  if (to === undefined) return;
  e.preventDefault();
  const tab = tabs[(to + tabs.length) % tabs.length];
  selectTab(tab.dataset.tab);
  tab.focus();
}

// ------------------------------------------------------------------ start

// The calibration buttons, from the core's command table: each in its group's
// section, its text by string id like the page's other controls.
function makeCommandButtons() {
  for (const c of state.core.calibrationCommands()) {
    const button = document.createElement('button');
    button.dataset.command = c.command;
    button.dataset.string = String(c.string);
    button.addEventListener('click', () => calibrate(c.command));
    document.querySelector(`.buttons[data-group="${c.group}"]`).append(button);
  }
}

async function main() {
  const module = await window.createGimbalCore({ host });
  state.core = new CoreApi(module);
  state.core.start(languageId(), PAUSE_MS);
  makeCommandButtons();
  const serial = navigator.serial;
  if (serial) {
    state.link = new SerialLink(serial, {
      onBytes: (bytes) => state.core.feed(bytes),
      onLost: (reason) => state.core.hangUp(reason),
    });
  } else {
    $('no-serial').hidden = false;
    for (const b of document.querySelectorAll('#choose-port, #download, #no-pause, [data-command]'))
      b.setAttribute('aria-describedby', 'no-serial');
  }

  $('choose-port').addEventListener('click', choosePort);
  $('file').addEventListener('change', (e) => takeFile(e.target.files[0]));
  const zone = $('drop-zone');
  zone.addEventListener('dragover', (e) => {
    e.preventDefault();
    zone.classList.add('over');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('over'));
  zone.addEventListener('drop', (e) => {
    e.preventDefault();
    zone.classList.remove('over');
    takeFile(e.dataTransfer.files[0]);
  });
  $('download').addEventListener('click', download);
  $('update').addEventListener('click', updateFromCatalogue);
  for (const b of document.querySelectorAll('#tabs button'))
    b.addEventListener('click', () => selectTab(b.dataset.tab));
  $('tabs').addEventListener('keydown', onTabKey);
  $('language').addEventListener('change', (e) => {
    state.lang = e.target.value;
    state.core.setLanguage(languageId());
    showTexts();
  });
  window.addEventListener('beforeunload', (e) => {
    if (!state.core.running()) return;
    e.preventDefault();
    e.returnValue = texts().leave;
  });

  state.catalogue = await loadCatalogue(document.baseURI);
  showTexts();
  setControls();
  document.body.dataset.readyMs = performance.now().toFixed(0);
  // Offline once loaded: the worker keeps the page and its module.
  navigator.serviceWorker?.register('service-worker.js').catch(() => {});
}

main();
