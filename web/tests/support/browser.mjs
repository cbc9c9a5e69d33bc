// The system Chromium, headless, driven by puppeteer-core, and a static
// server for the built site on localhost (a secure context).
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const standIn = fs.readFileSync(new URL('./serial-stand-in.js', import.meta.url), 'utf8');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
};

// The site's folder; `served.overlay`, when set, is a folder whose files
// are served beside the site's (a release catalogue deployed with it).
export async function serveSite(folder) {
  const root = path.resolve(folder);
  const served = { overlay: null };
  const find = (base, name) => {
    const file = path.join(base, name === '/' ? 'index.html' : path.normalize(name));
    return file.startsWith(base) && fs.existsSync(file) && !fs.statSync(file).isDirectory()
      ? file : null;
  };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = (served.overlay && find(path.resolve(served.overlay), name)) || find(root, name);
    if (!file) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  served.server = server;
  served.url = `http://localhost:${server.address().port}/`;
  return served;
}

export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'gimbal-web-profile-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--disable-dev-shm-usage'],
  });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page of the site with the serial stand-in (bridgeUrl; null: a browser
// without Web Serial) and the browser's language.
export async function openPage(browser, siteUrl, { bridgeUrl = 'ws://127.0.0.1:1/', language = 'en-US' } = {}) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.evaluateOnNewDocument(
    `Object.defineProperty(Navigator.prototype, 'language', { get: () => ${JSON.stringify(language)} });\n` +
    `${standIn}\ninstallSerialStandIn(${JSON.stringify(bridgeUrl)});`);
  await page.goto(siteUrl);
  await page.waitForSelector('body[data-ready-ms]');
  return page;
}
