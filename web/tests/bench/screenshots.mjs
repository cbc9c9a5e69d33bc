// Writes the README's pictures of the page into docs/: English during and
// after a download, Chinese after one, the attitude page with readings, and
// the joystick page on a 360 px phone screen with its next step marked.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, openPage, serveSite } from '../support/browser.mjs';
import { SerialBridge } from '../support/serial-bridge.mjs';
import { SimulatedGimbal } from '../support/simulated-gimbal.mjs';
import { loadNodeModule, makeSample } from '../support/virtual-bench.mjs';

const out = process.argv[2] ?? new URL('../../../docs/', import.meta.url).pathname;
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'gimbal-web-shots-'));
const sample = makeSample(await loadNodeModule(), 0x13, { id1: 20000, id2: 15000, id3: 25000 });
const file = path.join(folder, 'gimbal-2.010.bin');
fs.writeFileSync(file, sample.file);

const site = await serveSite(process.env.GIMBAL_WEB_SITE);
const chromium = await launchBrowser();

async function shoot(language, steps, width = 900) {
  const gimbal = await SimulatedGimbal.start(['--acc', '4,-12,1010']);
  const bridge = await SerialBridge.start(gimbal.path);
  const page = await openPage(chromium.browser, site.url, { bridgeUrl: bridge.url, language });
  await page.setViewport({ width, height: 900 });
  await page.click('#choose-port');
  await page.waitForFunction(() => window.serialStandIn.openOptions !== null);
  await steps(page);
  await page.close();
  await bridge.stop();
  await gimbal.stop();
}

const upgrade = (name, during) => async (page) => {
  await (await page.$('#file')).uploadFile(file);
  await page.waitForFunction(() => document.querySelector('#info').rows.length > 0);
  await page.click('#download');
  if (during) {
    await page.waitForFunction(() => document.querySelector('#progress').value > 0.4);
    await page.screenshot({ path: path.join(out, during), fullPage: true });
  }
  await page.waitForSelector('#result[data-outcome]', { timeout: 120_000 });
  await page.screenshot({ path: path.join(out, name), fullPage: true });
};

await shoot('en-US', upgrade('web-firmware-en.png', 'web-firmware-running-en.png'));
await shoot('zh-CN', upgrade('web-firmware-zh.png'));
await shoot('en-US', async (page) => {
  await page.click('#tabs [data-tab="attitude"]');
  await page.click('[data-command="read-acc"]');
  await page.waitForFunction(() => document.querySelector('#acc-x').value !== '');
  await page.screenshot({ path: path.join(out, 'web-attitude-en.png'), fullPage: true });
});
await shoot('en-US', async (page) => {
  await page.click('#tabs [data-tab="joystick"]');
  await page.click('[data-command="joystick-middle"]');
  await page.waitForSelector('#joystick [data-command="joystick-up"].next');
  await page.screenshot({ path: path.join(out, 'web-joystick-phone-en.png'), fullPage: true });
}, 360);

await chromium.close();
site.server.close();
fs.rmSync(folder, { recursive: true, force: true });
console.log(`pictures written to ${out}`);
