// Prints the page's figures; never fails on a time:
//  - a 128 KiB three-image upgrade at no pause, page (through the Web Serial
//    stand-in and its bridge) against `gimbalctl flash --pace 0`, both on the
//    same simulated gimbal in this run;
//  - the module and scripts' size, gzip-compressed;
//  - how soon the page is ready on localhost.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import zlib from 'node:zlib';
import { launchBrowser, openPage, serveSite } from '../support/browser.mjs';
import { SerialBridge } from '../support/serial-bridge.mjs';
import { fnv1a64, SimulatedGimbal } from '../support/simulated-gimbal.mjs';
import { loadNodeModule, makeSample } from '../support/virtual-bench.mjs';

const run = promisify(execFile);
const siteDir = process.env.GIMBAL_WEB_SITE;
const rounds = Number(process.env.ROUNDS ?? 1);
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'gimbal-web-bench-'));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const samples = await loadNodeModule();
// 128 KiB in three images of 42 packets or fewer each.
const sample = makeSample(samples, 0x13, { id1: 43690, id2: 43691, id3: 43691 });
const file = path.join(folder, 'bench.bin');
fs.writeFileSync(file, sample.file);

const site = await serveSite(siteDir);
const chromium = await launchBrowser();
const gimbal = await SimulatedGimbal.start();
const cli = [];
const page = [];
try {
  for (let round = 0; round < rounds; ++round) {
    let start = performance.now();
    await run(process.env.GIMBALCTL, ['flash', '--port', gimbal.path, '--pace', '0', file]);
    cli.push(performance.now() - start);

    const bridge = await SerialBridge.start(gimbal.path);
    const tab = await openPage(chromium.browser, site.url, { bridgeUrl: bridge.url });
    await tab.click('#choose-port');
    await tab.waitForFunction(() => window.serialStandIn.openOptions !== null);
    await (await tab.$('#file')).uploadFile(file);
    await tab.waitForFunction(() => document.querySelector('#info').rows.length > 0);
    await tab.click('#no-pause');
    start = performance.now();
    await tab.click('#download');
    await tab.waitForSelector('#result[data-outcome]', { timeout: 300_000 });
    page.push(performance.now() - start);
    const outcome = await tab.$eval('#result', (r) => r.dataset.outcome);
    await tab.close();
    await bridge.stop();
    if (outcome !== 'complete') console.log(`round ${round}: the page's upgrade ended ${outcome}`);
  }
} finally {
  const stored = await gimbal.stop();
  const intact = [1, 2, 3].every((b) => stored[b]?.fnv === fnv1a64(sample.expected[b]));
  console.log(`stored images equal to the file after the last run: ${intact ? 'yes' : 'NO'}`);
}

console.log(`128 KiB three-image upgrade, no pause, ${rounds} rounds (median):`);
console.log(`  gimbalctl flash --pace 0  ${(median(cli) / 1000).toFixed(2)} s`);
console.log(`  page over Web Serial      ${(median(page) / 1000).toFixed(2)} s`);
console.log(`  page / gimbalctl          ${(median(page) / median(cli)).toFixed(3)}`);

let raw = 0;
let packed = 0;
for (const name of fs.readdirSync(siteDir).filter((n) => /\.(js|wasm)$/.test(n))) {
  const bytes = fs.readFileSync(path.join(siteDir, name));
  raw += bytes.length;
  packed += zlib.gzipSync(bytes, { level: 9 }).length;
}
console.log(`module and scripts: ${(raw / 1024).toFixed(1)} KiB, ` +
            `${(packed / 1024).toFixed(1)} KiB gzip-compressed`);

const ready = [];
for (let i = 0; i < 5; ++i) {
  const tab = await openPage(chromium.browser, site.url);
  ready.push(Number(await tab.$eval('body', (b) => b.dataset.readyMs)));
  await tab.close();
}
console.log(`page ready on localhost: median ${median(ready)} ms of ${ready.join(', ')} ms`);

await chromium.close();
site.server.close();
fs.rmSync(folder, { recursive: true, force: true });
