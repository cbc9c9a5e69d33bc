// The page in headless Chromium against a simulated gimbal on a
// pseudo-terminal, through the Web Serial stand-in and its WebSocket bridge.
import assert from 'node:assert/strict';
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
    assert.match(await text(page, '#log'), /1、请先选择串口/);
    // No port chosen yet: the command is refused with the core's own text.
    await page.click('#tabs [data-tab="attitude"]');
    await page.click('[data-command="read-acc"]');
    assert.equal(await text(page, '#message'), '请先打开串口!');
    await page.select('#language', 'en');
    assert.equal(await text(page, '#download'), 'Download');
    assert.equal(await text(page, '#tabs [data-tab="attitude"]'), 'Attitude Calibration');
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

test('a browser without Web Serial says which browsers serve', async () => {
  const page = await openPage(chromium.browser, site.url, { bridgeUrl: null });
  try {
    assert.equal(await page.$eval('#no-serial', (p) => p.hidden), false);
    assert.match(await text(page, '#no-serial'), /Chrome, Edge or Opera/);
    assert.equal(await page.$eval('#choose-port', (b) => b.disabled), true);
  } finally {
    await page.close();
  }
});
