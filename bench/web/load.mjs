// What a first visit to the browser version costs on a slow mobile link: bytes sent before
// the play button shows, before the menu is on screen and in all, and the times from
// opening the page to the play button and from the tap to the menu, for two builds of the
// site side by side in one run (the median of three fresh visits each).
//
// The link is DevTools' network emulation: 200,000 bytes/s down, 150 ms latency, on the
// page. Bytes before the play button and the menu are those the page had received through it
// (DevTools' encoded lengths: bodies as sent, no compression, like many hosts); bytes in all
// are what the benchmark's own static server sent, the service worker's fetches and the
// browser's own (manifest, icons) included. Headless Chromium draws on SwiftShader.
//
// Usage: node load.mjs NAME=SITE_FOLDER...   e.g. before=/tmp/old/site after=build-web/site
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { chromiumOptions } from '../../tests/web/browser.mjs';

const require = createRequire(path.join(path.dirname(new URL(import.meta.url).pathname), '../../tests/web/'));
const { chromium } = require('playwright-core');

const sites = process.argv.slice(2).map((arg) => arg.split('='));
if (!sites.length || sites.some((s) => s.length !== 2)) {
  console.error('usage: node load.mjs NAME=SITE_FOLDER...');
  process.exit(2);
}
const RUNS = 3;
const LINK = { offline: false, latency: 150, downloadThroughput: 200000, uploadThroughput: 200000 };
const TYPES = { html: 'text/html', js: 'text/javascript', wasm: 'application/wasm', mp3: 'audio/mpeg',
                png: 'image/png', ico: 'image/x-icon', webmanifest: 'application/manifest+json' };

let root = null;
let sent = 0;
let lastSent = 0;
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://x').pathname.slice(1)) || 'index.html';
  const file = path.join(root, name);
  if (name.includes('..') || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404);
    response.end();
    return;
  }
  const bytes = fs.readFileSync(file);
  const headers = { 'Content-Type': TYPES[name.split('.').pop()] || 'application/octet-stream',
                    'Content-Length': bytes.length };
  if (name === 'index.html' || name === 'sw.js') headers['Cache-Control'] = 'no-cache';
  response.writeHead(200, headers);
  // Counted in pieces as they leave, so a count taken at a moment is what had gone by then.
  const piece = 16384;
  let at = 0;
  const next = () => {
    while (at < bytes.length) {
      const part = bytes.subarray(at, at + piece);
      at += part.length;
      sent += part.length;
      lastSent = Date.now();
      if (!response.write(part)) {
        response.once('drain', next);
        return;
      }
    }
    response.end();
  };
  next();
});

async function visit(site) {
  root = site;
  sent = 0;
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'velkaro-bench-'));
  const context = await chromium.launchPersistentContext(userData, chromiumOptions({ viewport: { width: 800, height: 632 } }));
  try {
    const page = context.pages()[0] || await context.newPage();
    const cdp = await context.newCDPSession(page);
    let received = 0;
    cdp.on('Network.dataReceived', (e) => { received += e.encodedDataLength; });
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', LINK);
    const opened = Date.now();
    await page.goto(origin + '/', { waitUntil: 'commit' });
    await page.waitForSelector('#play:not([hidden])', { timeout: 300000 });
    const ready = { ms: Date.now() - opened, bytes: received };
    const tapped = Date.now();
    await page.click('#play');
    // The menu is on screen once the game has drawn its first frames.
    await page.waitForFunction(() => Module._velkaro_frame_count() >= 2, null, { timeout: 120000, polling: 10 });
    const menu = { ms: Date.now() - tapped, bytes: received };
    // Everything else: until the server has sent nothing for 5 s.
    lastSent = Date.now();
    while (Date.now() - lastSent < 5000) await page.waitForTimeout(500);
    return { ready, menu, total: sent };
  } finally {
    await context.close().catch(() => {});
    fs.rmSync(userData, { recursive: true, force: true });
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mb = (bytes) => (bytes / 1e6).toFixed(3);

let origin;
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
origin = `http://127.0.0.1:${server.address().port}`;
const results = {};
try {
  for (const [name, site] of sites) {
    const runs = [];
    for (let i = 0; i < RUNS; ++i) runs.push(await visit(site));
    results[name] = {
      ready: median(runs.map((r) => r.ready.bytes)),
      menu: median(runs.map((r) => r.menu.bytes)),
      total: median(runs.map((r) => r.total)),
      readyMs: median(runs.map((r) => r.ready.ms)),
      menuMs: median(runs.map((r) => r.menu.ms)),
    };
    const r = results[name];
    console.log(`${name}: before the play button ${mb(r.ready)} MB, before the menu ${mb(r.menu)} MB, ` +
                `in all ${mb(r.total)} MB; open to play button ${(r.readyMs / 1000).toFixed(1)} s, ` +
                `tap to menu ${(r.menuMs / 1000).toFixed(2)} s (median of ${RUNS}, 200,000 B/s, 150 ms)`);
  }
  const [first, last] = [sites[0][0], sites[sites.length - 1][0]];
  if (first !== last) {
    const a = results[first], b = results[last];
    console.log(`${last} against ${first}: bytes before the menu ${(b.menu / a.menu).toFixed(3)}x, in all ` +
                `${(b.total / a.total).toFixed(3)}x; time to the play button ${(b.readyMs / a.readyMs).toFixed(3)}x`);
  }
} finally {
  server.close();
}
