// The page with a release catalogue served beside it: the gimbal's versions
// choose its release, which is checked (SHA-256, and the signature where a
// key is deployed) and installed in one click.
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
let samples;
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'gimbal-web-catalogue-'));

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

const gimbalctl = (...args) => execFileSync(process.env.GIMBALCTL, args, { encoding: 'utf8' });

const RELEASES = [
  { hardware: 1004, firmware: 2010, seed: 11, en: 'First for 1.004', zh: '1.004 首个版本' },
  { hardware: 1005, firmware: 2010, seed: 12, en: 'First for 1.005', zh: '1.005 首个版本' },
  { hardware: 1005, firmware: 2020, seed: 13, en: 'Steadier pan', zh: '平移更稳' },
];
let made = 0;

// A site folder with a catalogue of RELEASES made by gimbalctl; signed (its
// public key deployed as catalogue.pub) when asked. Returns the folder and
// each release's sample, by "HW/FW" ("1.005/2.020").
function makeCatalogue({ signed }) {
  const dir = path.join(folder, `site${++made}`);
  fs.mkdirSync(dir);
  const files = {};
  for (const r of RELEASES) {
    const sample = makeSample(samples, 0x13, { hardware: r.hardware, firmware: r.firmware, seed: r.seed });
    const hw = (r.hardware / 1000).toFixed(3);
    const fw = (r.firmware / 1000).toFixed(3);
    sample.file_name = `hw${hw}/fw${fw}.bin`;
    fs.mkdirSync(path.join(dir, `hw${hw}`), { recursive: true });
    fs.writeFileSync(path.join(dir, sample.file_name), sample.file);
    gimbalctl('catalogue', 'add', path.join(dir, 'catalogue.json'), path.join(dir, sample.file_name),
              '--notes-en', r.en, '--notes-zh', r.zh);
    files[`${hw}/${fw}`] = sample;
  }
  if (signed) {
    const key = path.join(dir, '..', `key${made}`);
    gimbalctl('catalogue', 'keygen', key);
    gimbalctl('catalogue', 'sign', path.join(dir, 'catalogue.json'), '--key', key);
    fs.copyFileSync(`${key}.pub`, path.join(dir, 'catalogue.pub'));
  }
  return { dir, files };
}

// A simulated gimbal of `versions` and a page of the site with `catalogue`
// beside it, its port open.
async function rig(catalogue, versions, language = 'en-US') {
  site.overlay = catalogue.dir;
  const gimbal = await SimulatedGimbal.start(['--versions', versions]);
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

const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const offered = (page) => page.waitForSelector('#release-status[data-outcome]')
  .then(() => page.$eval('#release-status', (e) => [e.dataset.outcome, e.textContent]));

test('a gimbal is offered the newest release for its hardware and updated in one click', async (t) => {
  const catalogue = makeCatalogue({ signed: true });
  const cases = [
    { versions: '1.005,2.010', language: 'en-US', release: '1.005/2.020',
      offer: 'Gimbal: hardware 1.005, firmware 2.010 — update to 2.020', notes: 'Steadier pan' },
    { versions: '1.004,2.000', language: 'zh-CN', release: '1.004/2.010',
      offer: '云台: 硬件 1.004, 软件 2.000 — 更新到 2.010', notes: '1.004 首个版本' },
  ];
  for (const c of cases) {
    const r = await rig(catalogue, c.versions, c.language);
    const opened = performance.now();
    let stored;
    const sample = catalogue.files[c.release];
    try {
      assert.deepEqual(await offered(r.page), ['update', c.offer]);
      const offeredAt = performance.now();
      assert.match(await text(r.page, '#release-notes'), new RegExp(`${sample.file_name}.*${c.notes}`));
      assert.equal(await r.page.$eval('#release-unsigned', (p) => p.hidden), true);
      assert.equal(await text(r.page, '#update'), c.offer.split(' — ')[1]);
      await r.page.click('#update');
      await r.page.waitForFunction(() => document.querySelector('#progress').value > 0 ||
                                         document.querySelector('#result').dataset.outcome);
      // Figures only: port open to the offer, and the click to the first packet.
      t.diagnostic(`${c.versions}: offer ${(offeredAt - opened).toFixed(0)} ms after the port ` +
                   `opened, upgrade under way ${(performance.now() - offeredAt).toFixed(0)} ms later`);
      await r.page.waitForSelector('#result[data-outcome]', { timeout: 120_000 });
      assert.equal(await r.page.$eval('#result', (e) => e.dataset.outcome), 'complete', c.versions);
      // The release went through the page's file path: its versions are shown.
      const info = await text(r.page, '#info');
      for (const version of c.release.split('/')) assert.ok(info.includes(version), info);
      assert.deepEqual(r.page.errors, []);
    } finally {
      stored = await r.close();
    }
    for (const board of [1, 2, 3]) {
      const expected = sample.expected[board];
      assert.deepEqual(stored[board], { size: expected.length, fnv: fnv1a64(expected) },
                       `${c.versions} ID${board}`);
    }
  }
});

test('up to date and no release for the hardware offer no update; a local file still serves', async () => {
  const catalogue = makeCatalogue({ signed: false });
  const cases = [
    { versions: '1.005,2.020', outcome: 'up-to-date', words: /— up to date$/ },
    { versions: '1.005,2.030', outcome: 'up-to-date', words: /— up to date$/ },
    { versions: '1.003,2.010', outcome: 'no-release', words: /— no release for hardware 1\.003$/ },
  ];
  for (const c of cases) {
    const r = await rig(catalogue, c.versions);
    try {
      const [outcome, words] = await offered(r.page);
      assert.equal(outcome, c.outcome, c.versions);
      assert.match(words, c.words);
      assert.equal(await r.page.$eval('#update', (b) => b.hidden), true);
      assert.equal(await r.page.$eval('#release-unsigned', (p) => p.hidden), false);
      if (c.outcome === 'no-release') {
        const local = path.join(folder, 'local.bin');
        fs.writeFileSync(local, makeSample(samples, 3).file);
        await (await r.page.$('#file')).uploadFile(local);
        await r.page.waitForFunction(() => document.querySelector('#info').rows.length > 0);
        assert.equal(await r.page.$eval('#download', (b) => b.disabled), false);
      }
    } finally {
      await r.close();
    }
  }
});

test('a release file whose bytes differ from the catalogue\'s is refused before any byte', async () => {
  const catalogue = makeCatalogue({ signed: false });
  const changed = path.join(catalogue.dir, catalogue.files['1.005/2.020'].file_name);
  const bytes = fs.readFileSync(changed);
  bytes[100] ^= 0x01;  // same size: only the hash can tell
  fs.writeFileSync(changed, bytes);
  const r = await rig(catalogue, '1.005,2.010');
  let stored;
  try {
    assert.equal((await offered(r.page))[0], 'update');
    const before = await r.page.evaluate(() => window.serialStandIn.bytesWritten);
    await r.page.click('#update');
    await r.page.waitForFunction(() => document.querySelector('#release-status').className === 'bad');
    assert.match(await text(r.page, '#release-status'),
                 /The release file's SHA-256 differs from the list's; nothing was sent \([0-9a-f]{64} ≠ /);
    assert.equal(await r.page.evaluate(() => window.serialStandIn.bytesWritten), before);
    assert.equal(await r.page.$eval('#download', (b) => b.disabled), true);
    assert.equal(await r.page.$('#result[data-outcome]'), null);
  } finally {
    stored = await r.close();
  }
  assert.deepEqual([1, 2, 3].map((board) => stored[board]?.size), [0, 0, 0]);
});

test('where a key is deployed, a catalogue whose signature does not verify is refused unread', async () => {
  const cases = [
    { name: 'changed after signing',
      spoil: (dir) => fs.appendFileSync(path.join(dir, 'catalogue.json'), ' ') },
    { name: 'signed by another key',
      spoil: (dir) => {
        gimbalctl('catalogue', 'keygen', path.join(dir, '..', 'stranger'));
        fs.copyFileSync(path.join(dir, '..', 'stranger.pub'), path.join(dir, 'catalogue.pub'));
      } },
    { name: 'no signature', spoil: (dir) => fs.rmSync(path.join(dir, 'catalogue.json.sig')) },
  ];
  for (const c of cases) {
    const catalogue = makeCatalogue({ signed: true });
    c.spoil(catalogue.dir);
    const r = await rig(catalogue, '1.005,2.010');
    try {
      await r.page.waitForFunction(() => document.querySelector('#port-status').textContent.startsWith('Port open'));
      assert.match(await text(r.page, '#release-status'),
                   c.name === 'no signature' ? /has no signature; the list is not used/
                                             : /signature does not verify; the list is not used/, c.name);
      // Not even the versions are read for a list that is not used.
      assert.equal(await r.page.evaluate(() => window.serialStandIn.bytesWritten), 0, c.name);
      assert.equal(await r.page.$eval('#update', (b) => b.hidden), true);
    } finally {
      await r.close();
    }
  }
});
