// The page in headless Chromium against a simulated gimbal on a
// pseudo-terminal, through the Web Serial stand-in and its WebSocket bridge.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, openPage, serveSite } from '../support/browser.mjs';
import { SerialBridge } from '../support/serial-bridge.mjs';
import { fnv1a64, SimulatedGimbal } from '../support/simulated-gimbal.mjs';
import { loadNodeModule, makeSample } from '../support/virtual-bench.mjs';

let site;
let chromium;
let samples;  // the Node module makes the files and knows each board's image
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'gimbal-web-files-'));

before(async () => {
  site = await serveSite(process.env.GIMBAL_WEB_SITE);
  chromium = await launchBrowser();
  samples = await loadNodeModule();
});

after(async () => {
  await chromium?.close();
  site?.server.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

function sampleFile(kind, sizes, name) {
  const sample = makeSample(samples, kind, sizes);
  sample.path = path.join(folder, name ?? sample.name);
  fs.writeFileSync(sample.path, sample.file);
  return sample;
}

// A simulated gimbal, its bridge and a page whose port is that gimbal.
async function rig(simulateArgs = [], language = 'en-US') {
  const gimbal = await SimulatedGimbal.start(simulateArgs);
  const bridge = await SerialBridge.start(gimbal.path);
  const page = await openPage(chromium.browser, site.url, { bridgeUrl: bridge.url, language });
  await page.click('#choose-port');
  await page.waitForFunction(() => window.serialStandIn.openOptions !== null);
  return {
    gimbal, bridge, page,
    async close() {
      await page.close();
      await bridge.stop();
      return gimbal.stop();
    },
  };
}

async function chooseFile(page, file) {
  const input = await page.$('#file');
  await input.uploadFile(file);
  await page.waitForFunction(() => document.querySelector('#info').rows.length > 0 ||
                                   document.querySelector('#file-error').textContent !== '');
}

async function downloadToEnd(page, noPause = false) {
  if (noPause) await page.click('#no-pause');
  await page.click('#download');
  await page.waitForSelector('#result[data-outcome]', { timeout: 120_000 });
  return page.$eval('#result', (r) => r.dataset.outcome);
}

const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const figures = (page) => page.$$eval('#speed, #time-left', (es) => es.map((e) => e.textContent));

const axeSource = fs.readFileSync(new URL('../node_modules/axe-core/axe.min.js', import.meta.url),
                                  'utf8');

// What axe-core finds wrong on the page as it shows now.
async function axeViolations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  return page.evaluate(async () => (await window.axe.run(document)).violations
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
}

// `gimbalctl info FILE` as "key: value" pairs, in its order.
function gimbalctlInfo(file) {
  const out = execFileSync(process.env.GIMBALCTL, ['info', file], { encoding: 'utf8' });
  return out.split('\n').map((line) => /^([\w ]+):\s+(.*)$/.exec(line)).filter(Boolean)
    .map(([, key, value]) => [key, value]);
}

test('the page opens the port as the tool does and shows what a file holds', async () => {
  const r = await rig();
  try {
    assert.deepEqual(await r.page.evaluate(() => window.serialStandIn.openOptions),
                     { baudRate: 115200, dataBits: 8, stopBits: 1, parity: 'none',
                       flowControl: 'none' });
    assert.deepEqual(await r.page.evaluate(() => window.serialStandIn.signals),
                     { dataTerminalReady: false, requestToSend: false });
    const sample = sampleFile(0x12, { id1: 1056 + 5, id2: 2 * 1056, id3: 100 });
    await chooseFile(r.page, sample.path);
    const rows = await r.page.$$eval('#info tr', (trs) => trs.map((tr) => tr.textContent));
    assert.ok(rows.some((row) => row.includes('0x12')), rows.join('\n'));
    assert.ok(rows.some((row) => row.includes('ID1') && row.includes('1061')), rows.join('\n'));
    assert.ok(rows.some((row) => row.includes('ID3, ID2, ID1')), rows.join('\n'));
    // Every fact the command line tells of the file, in the same words.
    const cells = Object.fromEntries(await r.page.$$eval('#info tr', (trs) =>
      trs.map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent])));
    const info = Object.fromEntries(gimbalctlInfo(sample.path));
    assert.equal(cells['Firmware file'], path.basename(sample.path));
    assert.equal(cells.Kind, info.kind);
    assert.equal(cells.Brand, info.brand);
    assert.equal(cells.Versions, info.versions);
    assert.equal(cells['Image area'], info['image area']);
    for (const board of ['ID1', 'ID2', 'ID3'])
      assert.equal(cells[`Images: ${board}`], info[board]);
    assert.equal(cells.Packets, info.packets);
    assert.equal(await r.page.$eval('#download', (b) => b.disabled), false);
    // A file dropped on the page takes the chosen one's place.
    const dropped = makeSample(samples, 3);
    await r.page.evaluate((bytes, name) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.querySelector('#drop-zone').dispatchEvent(
        new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, Array.from(dropped.file), dropped.name);
    await r.page.waitForFunction(() => document.querySelector('#info').textContent.includes('0x03'));
    assert.match(await text(r.page, '#info'), /ID3.*relayed to ID2, ID1/);
    assert.deepEqual(r.page.errors, []);
  } finally {
    await r.close();
  }
});

test('kind-3 and three-image downloads leave every board with the file\'s image', async () => {
  const cases = [
    { kind: 3, noPause: false },
    { kind: 0x13, noPause: true },
  ];
  for (const c of cases) {
    const r = await rig();
    let stored;
    const sample = sampleFile(c.kind);
    try {
      await chooseFile(r.page, sample.path);
      assert.equal(await downloadToEnd(r.page, c.noPause), 'complete', `kind ${c.kind}`);
      assert.equal(await r.page.$eval('#progress', (p) => p.value), 1);
      assert.deepEqual(await figures(r.page), ['–', '–']);
      assert.equal(await text(r.page, '#result'), 'Upgrade complete');
      assert.match(await text(r.page, '#log'), /Firmware upgrade Complete/);
    } finally {
      stored = await r.close();
    }
    for (const board of [1, 2, 3]) {
      const expected = sample.expected[board];
      assert.deepEqual(stored[board], { size: expected.length, fnv: fnv1a64(expected) },
                       `kind ${c.kind} ID${board}`);
    }
  }
});

test('an illegal file is refused before any byte is sent', async () => {
  const r = await rig();
  try {
    const junk = path.join(folder, 'junk.bin');
    fs.writeFileSync(junk, new Uint8Array(300).fill(7));
    await chooseFile(r.page, junk);
    assert.match(await text(r.page, '#file-error'), /Illegal file/);
    assert.equal(await r.page.$eval('#download', (b) => b.disabled), true);
    // Even a Download forced past the disabled button sends nothing.
    await r.page.$eval('#download', (b) => {
      b.disabled = false;
      b.click();
    });
    await r.page.waitForSelector('#result[data-outcome]');
    assert.equal(await r.page.evaluate(() => window.serialStandIn.bytesWritten), 0);
    assert.equal(r.bridge.fromPage, 0);
  } finally {
    await r.close();
  }
});

test('Read Acc shows green and red readings, and the joystick steps advance', async () => {
  const cases = [
    { acc: '4,-12,1000', colours: ['good', 'good', 'good'] },
    { acc: '4,-12,1010', colours: ['good', 'good', 'bad'] },
  ];
  for (const c of cases) {
    const r = await rig(['--acc', c.acc]);
    try {
      await r.page.click('#tabs [data-tab="attitude"]');
      await r.page.click('[data-command="read-acc"]');
      await r.page.waitForFunction(() => document.querySelector('#acc-x').value !== '');
      const boxes = await r.page.$$eval('#acc-x, #acc-y, #acc-z',
                                        (os) => os.map((o) => [o.value, o.className]));
      assert.deepEqual(boxes, c.acc.split(',').map((v, i) => [v, c.colours[i]]));
      assert.equal(await text(r.page, '#attitude-status'), 'Read Acc success');
    } finally {
      await r.close();
    }
  }
  const r = await rig();
  try {
    const steps = () => r.page.$$eval('#steps li', (ls) => ls.map((l) => [l.textContent, l.className]));
    await r.page.click('#tabs [data-tab="joystick"]');
    assert.equal(await r.page.$eval('#joystick .next', (b) => b.dataset.command), 'joystick-middle');
    const shown = await steps();
    assert.equal(shown.length, 7);
    assert.deepEqual(shown.slice(0, 2), [
      ['Power off the Gimbal, connect the gimbal to the computer via the USB cable, and then run ' +
       'the calibrate software. Open the correct serial port.', ''],
      ['Release the joystick(the joystick is in the middle position),click the "Middle" button, ' +
       'two value are returned and both two value\'s range are from 1700 to 2300.', 'current']]);
    await r.page.click('[data-command="joystick-middle"]');
    await r.page.waitForFunction(() => document.querySelector('#joystick .next')?.dataset.command ===
                                       'joystick-up');
    assert.deepEqual((await steps()).slice(1, 4).map(([, c]) => c), ['done', 'current', '']);
    assert.equal(await r.page.$eval('#joystick-1', (o) => o.className), 'good');
    assert.equal(await text(r.page, '#joystick-status'), 'Middle calibrate successfully');
  } finally {
    await r.close();
  }
});

test('a Chinese browser gets the Chinese texts, and the switch changes them', async () => {
  const page = await openPage(chromium.browser, site.url, { language: 'zh-CN' });
  try {
    assert.equal(await text(page, '#download'), '下载');
    assert.equal(await text(page, '#tabs [data-tab="attitude"]'), '姿态校正');
    assert.equal(await text(page, '#choose-port'), '选择串口');
    assert.equal(await text(page, '[data-command="read-acc"]'), '读加速度');
    assert.match(await text(page, '#log'), /1、请先选择串口/);
    // No port chosen yet: the command is refused with the core's own text.
    await page.click('#tabs [data-tab="attitude"]');
    await page.click('[data-command="read-acc"]');
    assert.equal(await text(page, '#message'), '请先打开串口!');
    // Nothing listens on the stand-in's bridge: the port fails to open, said in the core's words.
    await page.click('#choose-port');
    await page.waitForFunction(() => document.querySelector('#port-status').textContent !== '未选择串口');
    assert.equal(await text(page, '#port-status'), '串口无法打开: Failed to open serial port.');
    await page.select('#language', 'en');
    assert.equal(await text(page, '#download'), 'Download');
    assert.equal(await text(page, '#tabs [data-tab="attitude"]'), 'Attitude Calibration');
    assert.equal(await text(page, '[data-command="read-acc"]'), 'Read Acc');
  } finally {
    await page.close();
  }
});

// The outcome names the loss, so the loss ended the run, not a time-out.
test('a hang-up mid-transfer is reported as the device lost', async () => {
  const r = await rig(['--hangup-after', '4000']);
  try {
    await chooseFile(r.page, sampleFile(0x13).path);
    await r.page.click('#download');
    await r.page.waitForSelector('#result[data-outcome]', { timeout: 60_000 });
    assert.equal(await r.page.$eval('#result', (e) => e.dataset.outcome), 'device-lost');
    assert.notEqual(r.bridge.hungUpAt, null);
    assert.equal(await text(r.page, '#port-status'), 'The port went away');
    assert.deepEqual(await figures(r.page), ['–', '–']);
  } finally {
    await r.close();
  }
});

test('a second upgrade is refused while one runs, and leaving asks first', async () => {
  const r = await rig();
  let stored;
  const sample = sampleFile(3);
  try {
    await chooseFile(r.page, sample.path);
    await r.page.click('#download');
    await r.page.waitForFunction(() => document.querySelector('#progress').value > 0);
    assert.equal(await r.page.$eval('#download', (b) => b.disabled), true);
    assert.deepEqual(await r.page.$$eval('[data-command]', (bs) => bs.map((b) => b.disabled)),
                     Array(12).fill(true), 'every calibration button waits for the upgrade');
    await r.page.$eval('#download', (b) => {
      b.disabled = false;
      b.click();
    });
    assert.equal(await r.page.$eval('#busy', (p) => p.hidden), false);
    const dialog = new Promise((resolve) => r.page.once('dialog', async (d) => {
      resolve(d.type());
      await d.dismiss();
    }));
    await r.page.reload({ timeout: 5_000 }).catch(() => {});
    assert.equal(await dialog, 'beforeunload');
    await r.page.waitForSelector('#result[data-outcome]', { timeout: 60_000 });
    assert.equal(await r.page.$eval('#result', (e) => e.dataset.outcome), 'complete');
    const log = await text(r.page, '#log');
    assert.equal(log.split('Start download firmware').length - 1, 1, log);
  } finally {
    stored = await r.close();
  }
  assert.equal(stored[3].fnv, fnv1a64(sample.expected[3]));
});

test('a browser without Web Serial says which browsers serve and offers nothing that needs a port', async () => {
  const page = await openPage(chromium.browser, site.url, { bridgeUrl: null });
  try {
    assert.equal(await page.$eval('#no-serial', (p) => p.hidden), false);
    assert.match(await text(page, '#no-serial'), /Chrome, Edge or Opera/);
    assert.equal(await page.$eval('#no-serial', (p) => p.closest('main') !== null), true);
    // The build's default link: the desktop programs beside the site.
    assert.equal(await page.$eval('#no-serial a', (a) => a.href), new URL('releases/', site.url).href);
    // A legal file is still described, but nothing that needs a port is offered, and each
    // refusal points at the message.
    await chooseFile(page, sampleFile(3).path);
    const buttons = await page.$$eval('#choose-port, #download, [data-command]', (bs) =>
      bs.map((b) => [b.dataset.command ?? b.id, b.disabled, b.getAttribute('aria-describedby')]));
    assert.equal(buttons.length, 14);
    for (const [name, disabled, describedBy] of buttons) {
      assert.equal(disabled, true, name);
      assert.equal(describedBy, 'no-serial', name);
    }
    assert.deepEqual(await axeViolations(page), []);
  } finally {
    await page.close();
  }
});

// What the page measures of itself at a width: elements that reach past the
// right edge, and how far the document scrolls sideways.
function overflowAt(page) {
  return page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const cut = [...document.querySelectorAll('body *')].filter((e) => {
      const box = e.getBoundingClientRect();
      return box.width > 0 && box.right > width + 0.5;
    }).map((e) => `${e.tagName.toLowerCase()}#${e.id}`);
    return { cut, scroll: document.documentElement.scrollWidth - width };
  });
}

test('every tab in both languages: no axe-core violation, nothing cut at 360 px, named readings', async () => {
  const cases = [
    { language: 'en-US', accZ: 'Acc Z, 1010, out of range', accX: 'Acc X, 4, in range',
      value1: /^Value1, \d+, in range$/, progress: 'Upgrade progress' },
    { language: 'zh-CN', accZ: '加速度 Z, 1010, 超出范围', accX: '加速度 X, 4, 在范围内',
      value1: /^值1, \d+, 在范围内$/, progress: '升级进度' },
  ];
  for (const c of cases) {
    const r = await rig(['--acc', '4,-12,1010'], c.language);
    try {
      await r.page.setViewport({ width: 360, height: 740 });
      await chooseFile(r.page, sampleFile(0x13).path);
      assert.equal(await downloadToEnd(r.page, true), 'complete');
      await r.page.click('#tabs [data-tab="attitude"]');
      await r.page.click('[data-command="read-acc"]');
      await r.page.waitForFunction(() => document.querySelector('#acc-z').value !== '');
      await r.page.click('#tabs [data-tab="joystick"]');
      await r.page.click('[data-command="joystick-middle"]');
      await r.page.waitForFunction(() => document.querySelector('#joystick-1').value !== '');
      // What a screen reader says of a box, asked while its tab shows.
      const names = {
        firmware: { '#progress': c.progress },
        attitude: { '#acc-z': c.accZ, '#acc-x': c.accX },
        joystick: { '#joystick-1': c.value1 },
      };
      for (const tab of ['firmware', 'attitude', 'joystick']) {
        await r.page.click(`#tabs [data-tab="${tab}"]`);
        for (const [selector, expected] of Object.entries(names[tab])) {
          const node = await r.page.accessibility.snapshot({ root: await r.page.$(selector),
                                                             interestingOnly: false });
          if (expected instanceof RegExp) assert.match(node?.name, expected, selector);
          else assert.equal(node?.name, expected, selector);
        }
        assert.deepEqual(await axeViolations(r.page), [], `${c.language} ${tab}`);
        assert.deepEqual(await overflowAt(r.page), { cut: [], scroll: 0 }, `${c.language} ${tab}`);
      }
    } finally {
      await r.close();
    }
  }
});

test('the tabs are a tab list: arrow keys, Home and End move the selection', async () => {
  const page = await openPage(chromium.browser, site.url);
  try {
    const shown = () => page.evaluate(() => ({
      selected: [...document.querySelectorAll('#tabs [role="tab"][aria-selected="true"]')]
        .map((t) => t.dataset.tab),
      focused: document.activeElement.dataset.tab,
      visible: [...document.querySelectorAll('[role="tabpanel"]')].filter((p) => !p.hidden)
        .map((p) => p.id),
    }));
    assert.equal(await page.$eval('#tabs', (t) => t.getAttribute('role')), 'tablist');
    await page.focus('#tabs [data-tab="firmware"]');
    const keys = [
      ['ArrowRight', 'attitude'], ['ArrowRight', 'joystick'], ['ArrowRight', 'firmware'],
      ['ArrowLeft', 'joystick'], ['Home', 'firmware'], ['End', 'joystick'], ['Home', 'firmware'],
    ];
    for (const [key, tab] of keys) {
      await page.keyboard.press(key);
      assert.deepEqual(await shown(), { selected: [tab], focused: tab, visible: [tab] }, key);
    }
    // One Tab stop for the list: Tab leaves it for the selected page's first control.
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'file');
  } finally {
    await page.close();
  }
});

test('once loaded, the page works with the network cut and can be installed', async () => {
  const own = await serveSite(process.env.GIMBAL_WEB_SITE);
  const page = await openPage(chromium.browser, own.url);
  try {
    const failed = [];
    // The release list is optional beside the site: its absence is a 404 the page expects.
    const optional = /\/catalogue\.(json|pub|json\.sig)$/;
    page.on('response', (res) => res.status() >= 400 && !optional.test(new URL(res.url()).pathname) &&
                                 failed.push(`${res.status()} ${res.url()}`));
    await page.reload();
    await page.waitForSelector('body[data-ready-ms]');
    assert.deepEqual(failed, []);
    assert.equal(await page.$eval('link[rel="icon"]', (l) => l.href), new URL('icon.svg', own.url).href);
    assert.equal(await page.evaluate(async () => (await fetch('icon.svg')).headers.get('content-type')),
                 'image/svg+xml');
    const cdp = await page.createCDPSession();
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    await page.evaluate(() => navigator.serviceWorker.ready);

    own.server.closeAllConnections();
    await new Promise((resolve) => own.server.close(resolve));
    await page.setOfflineMode(true);
    await page.reload();
    await page.waitForSelector('body[data-ready-ms]');
    assert.equal(await text(page, '#download'), 'Download');
    // The module runs: a file is described as online.
    await chooseFile(page, sampleFile(3).path);
    assert.match(await text(page, '#info'), /one image for ID3, ID2 and ID1/);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.close();
    own.server.close();
  }
});
