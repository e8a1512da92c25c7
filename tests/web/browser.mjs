// What the browser tests share: a static server for the built site, headless Chromium on it
// with every page problem collected, and ImageMagick looks at screenshots of the 800 x 600
// picture.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const SCALE = 1.5;  // the canvas is shown at 1200 x 900
export const HELP_BAR = 32;  // the page's line of help under the stage
export const TEXT = 'rgb(0,200,255)';  // the game's text colour

export function fail(message) {
  throw new Error(message);
}

// The command line of a browser test, "node SCRIPT SITE_FOLDER OUT_FOLDER": gives the two
// folders, OUT_FOLDER emptied for this run's screenshots, or ends with the usage line.
export function siteAndOutput(script) {
  const [site, out] = process.argv.slice(2);
  if (!site || !out) {
    console.error(`usage: node ${script} SITE_FOLDER OUT_FOLDER`);
    process.exit(2);
  }
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  return [site, out];
}

export async function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// python3's static server on SITE at a free port; resolves to [server process, origin].
export async function startServer(site) {
  const port = await freePort();
  const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', site],
                       { stdio: 'ignore' });
  for (let i = 0; i < 100; ++i) {
    const up = await new Promise((resolve) => {
      const c = net.connect(port, '127.0.0.1', () => { c.end(); resolve(true); });
      c.on('error', () => resolve(false));
    });
    if (up) return [server, `http://127.0.0.1:${port}`];
    await new Promise((r) => setTimeout(r, 100));
  }
  server.kill();
  throw new Error('the static server did not start');
}

// How every browser test and the web bench start Chromium: headless, drawing on SwiftShader,
// with none of its own traffic (updates, sync, QUIC probes) beside the page's. OPTIONS (a
// viewport, say) join playwright's launch options and EXTRA_ARGS its command-line switches.
export function chromiumOptions(options = {}, extraArgs = []) {
  return {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless=new', '--no-sandbox', '--use-gl=swiftshader', '--enable-unsafe-swiftshader',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--disable-quic', ...extraArgs],
    ...options,
  };
}

// Watches PAGE, served from ORIGIN: its console lines go to `log`; a page error, a console
// error, a failed request, an HTTP error or a request to anywhere but ORIGIN (blob: addresses
// are the page's own in-memory files, the music tracks) is a problem, which check() turns
// into a failure.
export function watchPage(page, origin) {
  const log = [];
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    log.push(`${m.type()}: ${m.text()}`);
    if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
  });
  page.on('request', (r) => {
    if (!r.url().startsWith(origin + '/') && !r.url().startsWith('blob:' + origin + '/'))
      problems.push(`request outside the page's server: ${r.url()}`);
  });
  page.on('requestfailed', (r) => {
    const why = r.failure()?.errorText;
    // A music element drops its own read of a track the page holds in memory when it is
    // paused or the page is frozen; that is not a fault, any other failure is.
    if (why === 'net::ERR_ABORTED' && r.url().startsWith('blob:' + origin + '/')) log.push(`aborted: ${r.url()}`);
    else problems.push(`request failed (${why}): ${r.url()}`);
  });
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()} for ${r.url()}`); });
  return { log, check() { if (problems.length) fail(problems.join('\n')); } };
}

// untilShot(seconds, name, test) of SHOT: screenshots until test(file) holds, awaiting
// check() between tries; the file, or null once SECONDS have passed.
export function shotsUntil(shot, check) {
  return async function untilShot(seconds, name, test) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const file = await shot(name);
      if (await test(file)) return file;
      await check();
      if (Date.now() > end) return null;
      await new Promise((r) => setTimeout(r, 250));
    }
  };
}

// Fingers on PAGE's touch screen, through its DevTools session CDP: every event lists all
// fingers on the screen. down, move and up take a finger's id; press(key, ms) holds the
// on-screen button for KEY long enough for a frame to see it.
export function fingers(page, cdp) {
  let on = [];
  const touch = (type) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: on.map((f) => ({ ...f })) });
  async function down(id, x, y) {
    on = on.filter((f) => f.id !== id).concat([{ id, x, y }]);
    await touch('touchStart');
  }
  async function move(id, x, y) {
    on = on.map((f) => (f.id === id ? { id, x, y } : f));
    await touch('touchMove');
  }
  async function up(id) {
    on = on.filter((f) => f.id !== id);
    await (on.length ? touch('touchMove') : cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }));
  }
  async function press(key, ms = 120) {
    const b = await page.locator(`button[data-key="${key}"]`).boundingBox();
    await down(9, b.x + b.width / 2, b.y + b.height / 2);
    await page.waitForTimeout(ms);
    await up(9);
    await page.waitForTimeout(120);
  }
  return { down, move, up, press };
}

// Screenshots of PAGE's canvas in FOLDER, brought back to the 800 x 600 picture. shot(name)
// takes one and gives its file; untilShot(seconds, name, test) takes them until test(file)
// holds (a fade has ended, a key was taken), calling check() between tries, and gives the
// file, or null once SECONDS have passed. taken() counts the screenshots.
export function canvasShots(page, folder, check) {
  const canvas = page.locator('#canvas');
  let count = 0;
  async function shot(name) {
    const file = path.join(folder, `${name}.png`);
    await canvas.screenshot({ path: file });
    execFileSync('convert', [file, '-resize', '800x600!', file]);
    ++count;
    return file;
  }
  return { canvas, shot, untilShot: shotsUntil(shot, check), taken: () => count };
}

// Serves SITE and opens it in headless Chromium with the page watched (see watchPage), the
// canvas shown at SCALE; OPTIONS (a device pixel ratio, say) join playwright's. close() ends
// it all.
export async function openSite(site, options = {}) {
  const [server, origin] = await startServer(site);
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'velkaro-chromium-'));
  const browser = await chromium.launchPersistentContext(userData, chromiumOptions({
    viewport: { width: 800 * SCALE, height: 600 * SCALE + HELP_BAR }, ...options,
  }));
  const page = browser.pages()[0] || await browser.newPage();
  const { log, check } = watchPage(page, origin);
  return {
    page, origin, log, check,
    async close() {
      await browser.close().catch(() => {});
      server.kill();
      fs.rmSync(userData, { recursive: true, force: true });
    },
  };
}

// How many pixels inside GEOMETRY are within FUZZ of COLOUR (everything else goes black
// first, so white stars are not counted with the colour).
export function near(picture, geometry, colour = TEXT, fuzz = 12) {
  return Number(execFileSync('convert', [picture, '-crop', geometry, '+repage', '-alpha', 'off', '-fuzz', `${fuzz}%`,
    '-fill', 'black', '+opaque', colour, '-fill', 'white', '-opaque', colour,
    '-format', '%[fx:int(mean*w*h+0.5)]', 'info:']).toString());
}

// How many pixels of the game's text differ between GEOMETRY of two screenshots (the
// backdrop behind the text scrolls, so only the text's own colour is compared).
export function textDiffers(a, b, geometry, colour = TEXT, fuzz = 12) {
  const mask = (file, name) => {
    const out = `${file}.${name}.png`;
    execFileSync('convert', [file, '-crop', geometry, '+repage', '-alpha', 'off', '-fuzz', `${fuzz}%`,
      '-fill', 'black', '+opaque', colour, '-fill', 'white', '-opaque', colour, out]);
    return out;
  };
  try {
    execFileSync('compare', ['-metric', 'AE', mask(a, 'a'), mask(b, 'b'), 'null:'], { stdio: 'pipe' });
    return 0;
  } catch (e) {
    return Number(e.stderr.toString().trim());
  }
}

// The box [x, y, width, height] inside GEOMETRY around the pixels for which the ImageMagick
// expression TEST holds, or null.
export function extent(picture, geometry, test) {
  const box = execFileSync('convert', [picture, '-crop', geometry, '+repage', '-alpha', 'off', '-fx', `(${test})?1:0`,
    '-format', '%@', 'info:'], { stdio: ['ignore', 'pipe', 'ignore'] }).toString().trim();
  const m = /^(\d+)x(\d+)\+(\d+)\+(\d+)$/.exec(box);
  if (!m || Number(m[1]) <= 1) return null;
  return [Number(m[3]), Number(m[4]), Number(m[1]), Number(m[2])];
}

// The middle of the largest planet on a picture, [x, y] in picture pixels, or null. Every
// channel of a planet's tint is bright, unlike the nebula, the texts and the thin stars and
// dashes; the sun and its glow are left out.
export function findPlanet(picture) {
  const report = execFileSync('convert', [picture, '-alpha', 'off', '-separate', '-evaluate-sequence', 'min',
    '-threshold', '15%', '-fill', 'black', '-draw', 'circle 400,300 460,300', '-morphology', 'Erode', 'Disk:5',
    '-define', 'connected-components:verbose=true', '-connected-components', '8', 'null:']).toString();
  let best = null;
  for (const line of report.split('\n').slice(1)) {
    const f = line.trim().split(/\s+/);
    if (f.length < 5 || !/255/.test(f[4]) || Number(f[3]) < 30) continue;
    if (!best || Number(f[3]) > best.area) {
      const [x, y] = f[2].split(',').map(Number);
      best = { area: Number(f[3]), x: Math.round(x), y: Math.round(y) };
    }
  }
  return best && [best.x, best.y];
}

// Pixels that differ by more than FUZZ between two pictures of the same size.
export function differing(a, b, fuzz = 10) {
  try {
    execFileSync('compare', ['-metric', 'AE', '-fuzz', `${fuzz}%`, a, b, 'null:'], { stdio: 'pipe' });
    return 0;
  } catch (e) {
    return Number(e.stderr.toString().trim().split(/\s/)[0]);
  }
}

export function describe(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))].toFixed(4);
  return `${sorted.length} frames, min ${at(0)} s, median ${at(0.5)} s, 90th percentile ${at(0.9)} s, ` +
         `max ${at(1)} s`;
}
