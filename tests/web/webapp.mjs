// The browser version as an installed web app, in headless Chromium against a small static
// server of the test's own that can stop, switch to another build, cut a file short, stall
// one, let caches keep files for a year and hold a music track back:
//   - light: a first visit is sent at most 1.25 MB before the play button and 3.5 MB in all;
//   - installable: Chromium reports no installability errors for the page and manifest, and
//     the cover shows the Install button the browser's offer brings;
//   - offline: after a first visit has kept every file, with the server stopped, a reload
//     shows the menu with its music, Enter starts a game and the Play music plays;
//   - updates: a new build found during a game waits without disturbing it; then each load
//     runs one build entire (page, script, program and data agree) and the new one takes
//     over within two reloads; a page whose files on the server are of another build does
//     not start the game; a new build whose worker never takes over holds the play button
//     back only for a while, and the visit plays the build it has;
//   - an app on a phone that found a new build during a game, closed and opened again
//     without the network, plays the new build whole by touch;
//   - on a host that lets caches keep all but the page and the worker's script for a year,
//     no load before or after an update runs a page script of another build;
//   - an update that stalls (the worker's script, or a file its install waits for) shows the
//     play button within 8 s and the visit plays the build it has; the new build takes over
//     at a later visit;
//   - a cut-short download is never kept: the data cut halfway is downloaded again and the
//     cache holds it whole; a track held back (slow and cut, then missing, then cut short)
//     leaves no copy in the cache, starts once it arrives at the place its channel has
//     reached, and a track that never comes is logged once while the game plays on.
// A page error, an uncaught exception or a console error fails it, except the browser's own
// lines for the faults the test's server made (404 answers, answers cut short); the game's
// warning for the track it withheld is expected exactly once.
//
// Usage: node webapp.mjs SITE_FOLDER OUT_FOLDER
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { fail, siteAndOutput, chromiumOptions, fingers } from './browser.mjs';

const [site, out] = siteAndOutput('webapp.mjs');

const MISSING_TRACK = 'Music Media/VelkaroPlay.mp3 could not be downloaded; it stays silent';
// The browser's own lines for the faults the test's server makes: 404 answers, and answers
// that end before their promised length.
const EXPECTED_CONSOLE_ERROR =
  /Failed to load resource: (the server responded with a status of 404|net::ERR_CONTENT_LENGTH_MISMATCH)/;

// A second build made from the first: every file carries the new id where the old one was
// (same length), and the lists in the page and the worker give the new sizes and hashes.
// change(files, newId) may alter the files (by name, as latin1 strings) before they are
// listed.
function rebuild(from, to, change = () => {}) {
  fs.rmSync(to, { recursive: true, force: true });
  fs.mkdirSync(to, { recursive: true });
  const page = fs.readFileSync(path.join(from, 'index.html'), 'latin1');
  const oldId = /"id": "([0-9a-f]{16})"/.exec(page)[1];
  const newId = crypto.createHash('sha256').update(oldId + path.basename(to)).digest('hex').slice(0, 16);
  const files = {};
  for (const name of fs.readdirSync(from)) {
    const bytes = fs.readFileSync(path.join(from, name)).toString('latin1').split(oldId).join(newId);
    files[name] = bytes;
  }
  change(files, newId);
  const relist = (text) => text.replace(/"files": (\{.*?\}\}), "id"/, (all, list) => {
    const listed = JSON.parse(list);
    for (const name of Object.keys(listed)) {
      const bytes = Buffer.from(files[name], 'latin1');
      listed[name] = { sha256: crypto.createHash('sha256').update(bytes).digest('hex'), size: bytes.length };
    }
    return `"files": ${JSON.stringify(listed)}, "id"`;
  });
  files['index.html'] = relist(files['index.html']);
  files['sw.js'] = relist(files['sw.js']);
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(to, name), Buffer.from(bytes, 'latin1'));
  return { oldId, newId };
}

// The static server: what a plain host sends (no compression, the page and the worker's
// script not to be cached), plus the faults a test asks for. plan[name] is a list of what
// the next requests for that file get: 'ok', 'missing' (404), 'cut' (the promised length,
// half sent, connection dropped), 'short' (half, sent as if whole), 'slow' (a trickle for
// 2 s, then dropped), 'stall' (no answer until release() drops the connection). With
// longCache the server lets caches keep every file but the page and the worker's script for
// a year, as hosts often do.
const TYPES = { html: 'text/html', js: 'text/javascript', wasm: 'application/wasm', data: 'application/octet-stream',
                mp3: 'audio/mpeg', png: 'image/png', ico: 'image/x-icon', webmanifest: 'application/manifest+json' };
const server = {
  root: site, down: false, longCache: false, plan: {}, log: [], sent: 0,  // sent: body bytes so far
  stalled: [],
  release() {
    for (const socket of this.stalled.splice(0)) socket.destroy();
  },
};
const httpServer = http.createServer((request, response) => {
  if (server.down) {
    request.socket.destroy();
    return;
  }
  let name = decodeURIComponent(new URL(request.url, 'http://x').pathname.slice(1)) || 'index.html';
  const file = path.join(server.root, name);
  const fault = (server.plan[name] || []).shift() || 'ok';
  server.log.push(`${name} ${fault}`);
  if (fault === 'missing' || name.includes('..') || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    response.end('not found');
    return;
  }
  const bytes = fs.readFileSync(file);
  const headers = { 'Content-Type': TYPES[name.split('.').pop()] || 'application/octet-stream',
                    'Content-Length': bytes.length };
  if (name === 'index.html' || name === 'sw.js') headers['Cache-Control'] = 'no-cache';
  else if (server.longCache) headers['Cache-Control'] = 'max-age=31536000';
  const half = bytes.subarray(0, bytes.length >> 1);
  if (fault === 'stall') {
    server.stalled.push(request.socket);
  } else if (fault === 'short') {
    server.sent += half.length;
    response.writeHead(200, { ...headers, 'Content-Length': half.length });
    response.end(half);
  } else if (fault === 'cut') {
    server.sent += half.length;
    response.writeHead(200, headers);
    response.write(half, () => setTimeout(() => request.socket.destroy(), 50));
  } else if (fault === 'slow') {
    response.writeHead(200, headers);
    let at = 0;
    const trickle = setInterval(() => {
      const piece = bytes.subarray(at, at + 2048);
      server.sent += piece.length;
      response.write(piece);
      at += 2048;
    }, 100);
    setTimeout(() => { clearInterval(trickle); request.socket.destroy(); }, 2000);
  } else {
    server.sent += bytes.length;
    response.writeHead(200, headers);
    response.end(bytes);
  }
});

// What a first visit may cost, counted as the bytes a plain static host sends (no
// compression): until the play button shows (the menu needs nothing more), and in all. The
// recorded games (their writer, reader and folder in the program, the page's script that
// keeps them) take 55 kB of it.
const BEFORE_PLAY_BUDGET = 1.25e6;
const SITE_BUDGET = 3.5e6;

let origin;
const problems = [];
const consoleLines = [];

// A phone as Chromium emulates one: touch only, a small screen of many pixels.
const PHONE = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

// Chromium with a profile of its own, on a desktop screen or DEVICE; reopen() closes it and
// starts it again on the same profile, as an app is closed and opened again.
async function openBrowser(name, device = { viewport: { width: 800, height: 632 } }) {
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), `velkaro-webapp-${name}-`));
  const app = {};
  async function launch() {
    app.context = await chromium.launchPersistentContext(userData, chromiumOptions(
      device, ['--autoplay-policy=no-user-gesture-required']));
    app.page = app.context.pages()[0] || await app.context.newPage();
    app.page.on('pageerror', (e) => problems.push(`${name}: page error: ${e.message}`));
    app.page.on('console', (m) => {
      consoleLines.push(`${name}: ${m.type()}: ${m.text()}`);
      if (m.type() === 'error' && !EXPECTED_CONSOLE_ERROR.test(m.text())) problems.push(`${name}: console error: ${m.text()}`);
    });
    return app;
  }
  app.reopen = async () => {
    await app.context.close();
    return launch();
  };
  app.close = async () => {
    await app.context.close().catch(() => {});
    fs.rmSync(userData, { recursive: true, force: true });
  };
  return launch();
}

const check = () => { if (problems.length) fail(problems.join('\n')); };

// Opens (or reloads) the page until the play button shows; the build it runs.
async function load(page, how = 'goto') {
  if (how === 'goto') await page.goto(origin + '/');
  else await page.reload();
  await page.waitForSelector('#play:not([hidden])', { timeout: 90000 }).catch(async () => {
    const status = await page.evaluate(() => document.getElementById('status').textContent).catch(() => '?');
    fail(`no play button within 90 s; the cover says "${status}"; the console's last lines: ` +
         consoleLines.slice(-6).join(' | '));
  });
  return page.evaluate(() => ({ page: Module.velkaroSite.build, ...Module.velkaroSite.parts }));
}

function oneBuild(ids, what) {
  const parts = Object.entries(ids);
  if (parts.some(([, id]) => id !== ids.page)) fail(`${what}: a mix of builds: ${JSON.stringify(ids)}`);
  return ids.page;
}

// The music track NAME of the game: whether an element plays it, and where.
const trackPlaying = (page, name) => page.evaluate((wanted) => {
  for (const p of Object.values(Module.velkaroPlayers || {}))
    if (Module.velkaroSite.trackNames[p.sound] === wanted && !p.element.paused && p.element.currentTime > 0)
      return p.element.currentTime;
  return 0;
}, name);

async function untilTrackPlays(page, name, seconds) {
  await page.waitForFunction((wanted) => Object.values(Module.velkaroPlayers || {}).some(
    (p) => Module.velkaroSite.trackNames[p.sound] === wanted && !p.element.paused && p.element.currentTime > 0),
  name, { timeout: seconds * 1000 }).catch(() => fail(`${name} does not play`));
}

async function play(page, touch = false) {
  await (touch ? page.locator('#play').tap() : page.click('#play'));
  await page.waitForFunction(() => Module._velkaro_frame_count() > 5, null, { timeout: 60000 });
}

// What the cache of the running build holds of NAME: its size and SHA-256, or null.
const kept = (page, name) => page.evaluate(async (file) => {
  const response = await caches.match(new URL(file, location.href).href, { cacheName: 'velkaro-' + Module.velkaroSite.build });
  if (!response) return null;
  const bytes = await response.arrayBuffer();
  const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return { size: bytes.byteLength, sha256: Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('') };
}, name);

function listed(root, name) {
  const bytes = fs.readFileSync(path.join(root, name));
  return { size: bytes.length, sha256: crypto.createHash('sha256').update(bytes).digest('hex') };
}

async function installedAndOffline() {
  const { context, page, close } = await openBrowser('offline');
  try {
    server.root = site;
    server.sent = 0;
    const first = oneBuild(await load(page), 'first visit');
    const beforePlay = server.sent;
    if (beforePlay > BEFORE_PLAY_BUDGET) fail(`${beforePlay} bytes sent before the play button, over ${BEFORE_PLAY_BUDGET}: ${server.log.join(", ")}`);
    const cdp = await context.newCDPSession(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    if (installabilityErrors.length) fail(`installability errors: ${JSON.stringify(installabilityErrors)}`);
    const manifest = await cdp.send('Page.getAppManifest');
    if (manifest.errors.length) fail(`manifest errors: ${JSON.stringify(manifest.errors)}`);
    await page.waitForSelector('#install:not([hidden])', { timeout: 30000 })
      .catch(() => fail('no Install button though the browser offers to install the game'));
    await page.screenshot({ path: path.join(out, 'cover.png') });
    console.log(`installable: no installability errors, manifest read without errors, the Install button shows (build ${first})`);

    await play(page);
    await untilTrackPlays(page, 'Media/Menu.mp3', 60);
    await page.waitForFunction(() => !document.getElementById('offline').hidden, null, { timeout: 120000 })
      .catch(() => fail('the site was not all kept for offline play'));
    const inAll = server.sent;
    if (inAll > SITE_BUDGET) fail(`${inAll} bytes sent for the whole site, over ${SITE_BUDGET}`);
    console.log(`first visit: the menu music plays and every file of the site is kept; ${beforePlay} bytes sent ` +
                `before the play button, ${inAll} in all`);

    server.down = true;
    const again = oneBuild(await load(page, 'reload'), 'offline');
    if (again !== first) fail(`offline the page ran build ${again}, not ${first}`);
    if (await page.evaluate(() => document.getElementById('offline').hidden)) fail('the cover does not say the game is ready offline');
    await page.screenshot({ path: path.join(out, 'offline-cover.png') });
    await play(page);
    await untilTrackPlays(page, 'Media/Menu.mp3', 30);
    await page.screenshot({ path: path.join(out, 'offline-menu.png') });
    await page.keyboard.press('Enter');
    await untilTrackPlays(page, 'Media/VelkaroPlay.mp3', 30);
    await page.waitForTimeout(1000);
    if (await trackPlaying(page, 'Media/Menu.mp3')) fail('the menu music still plays in the game');
    await page.screenshot({ path: path.join(out, 'offline-game.png') });
    check();
    console.log('offline: the page reloads with the server stopped, the menu music plays, Enter starts a game with the Play music');
    server.down = false;
  } finally {
    server.down = false;
    await close();
  }
}

// Plays the build in FROM (the site's first build unless told) in PAGE, by touch if asked,
// until all of it is kept; gives its id.
async function keptWhole(page, what, { from = site, touch = false } = {}) {
  server.root = from;
  const old = oneBuild(await load(page), `before the ${what}`);
  await play(page, touch);
  await page.waitForFunction(() => !document.getElementById('offline').hidden, null, { timeout: 120000 })
    .catch(() => fail(`the build before the ${what} was not all kept`));
  return old;
}

// Plays a build until all of it is kept (see keptWhole, which takes HOW), then puts the
// build in ROOT (WHAT, in messages) on the server and has the worker look for it during the
// game until it waits. The page marks its document (window.sameDocument) first, so a reload
// shows. Gives the first build's id.
async function newBuildWaiting(page, root, what, how = {}) {
  const old = await keptWhole(page, what, how);
  server.root = root;
  await page.evaluate(async () => {
    window.sameDocument = true;
    window.registration = await navigator.serviceWorker.getRegistration();
    await window.registration.update();
  });
  // The registration is live; waitForFunction does not wait for a predicate's promise.
  await page.waitForFunction(() => !!window.registration.waiting, null, { timeout: 90000 })
    .catch(() => fail(`the ${what} was not found during the game`));
  return old;
}

async function newBuild(next) {
  const { page, close } = await openBrowser('update');
  try {
    // A new build found during a game waits: the page is not reloaded under the player.
    const old = await newBuildWaiting(page, next.root, 'new build');
    const frames = await page.evaluate(() => Module._velkaro_frame_count());
    await page.waitForTimeout(2000);
    const during = await page.evaluate(() => ({ same: window.sameDocument === true, build: Module.velkaroSite.build,
                                                frames: Module._velkaro_frame_count() }));
    if (!during.same || during.build !== old || !(during.frames > frames))
      fail(`the game did not go on with its build while a new one waited: ${JSON.stringify(during)}`);
    console.log('update: a new build found during a game waits; the game goes on undisturbed');

    const seen = [];
    for (let visit = 1; visit <= 3 && seen[seen.length - 1] !== next.newId; ++visit)
      seen.push(oneBuild(await load(page, 'reload'), `load ${visit} after the new build`));
    if (seen[seen.length - 1] !== next.newId) fail(`the new build never took over: ${seen.join(', ')}`);
    if (old !== next.oldId) fail(`the first build was ${old}, not ${next.oldId}`);
    await play(page);
    await untilTrackPlays(page, 'Media/Menu.mp3', 60);
    const stale = await page.evaluate(async () => (await caches.keys()).filter((k) => k !== 'velkaro-' + Module.velkaroSite.build));
    if (stale.length) fail(`the old build's cache stays: ${stale}`);
    check();
    console.log(`update: the loads after the new build ran ${seen.join(', ')}, each one build entire; the old cache is gone`);
  } finally {
    await close();
  }

  // The page of one build with the program of another on the server: the game must not
  // start, whatever the page does to recover.
  const mixed = path.join(out, 'mixed-site');
  fs.cpSync(site, mixed, { recursive: true });
  fs.copyFileSync(path.join(next.root, 'velkaro.wasm'), path.join(mixed, 'velkaro.wasm'));
  const guard = await openBrowser('mixed');
  try {
    server.root = mixed;
    await guard.page.goto(origin + '/');
    await guard.page.waitForFunction(() => /do not match/.test(document.getElementById('status').textContent), null,
                                     { timeout: 90000 })
      .catch(() => fail('a page with another build\'s program did not stop'));
    if (await guard.page.evaluate(() => !document.getElementById('play').hidden)) fail('the play button shows for a mix');
    if (await guard.page.evaluate(() => typeof Module._velkaro_frame_count === 'function' && Module._velkaro_frame_count() > 0))
      fail('a program of another build ran');
    check();
    console.log('guard: a page whose program on the server is of another build says so and does not start');
  } finally {
    server.root = site;
    await guard.close();
  }
}

// A new build whose worker never takes over (it ignores the page's request): the reload
// that finds it waiting must not hold the play button back for good. The visit plays the
// build it has, whole, and says why in a warning.
async function stuckTakeOver(stubborn) {
  const { page, close } = await openBrowser('stuck');
  try {
    const old = await newBuildWaiting(page, stubborn.root, 'stuck build');
    const reloaded = Date.now();
    const ran = oneBuild(await load(page, 'reload'), 'with a build that does not take over');
    const waited = (Date.now() - reloaded) / 1000;
    if (ran !== old) fail(`the page ran build ${ran}, not the one it had (${old})`);
    await play(page);
    const warned = consoleLines.filter((line) => line.startsWith('stuck: warning: The new build has not taken over'));
    if (warned.length !== 1) fail(`the stuck take-over was logged ${warned.length} times`);
    check();
    console.log(`stuck: a new build that never takes over held the play button back ${waited.toFixed(1)} s; ` +
                `the visit plays build ${ran} whole`);
  } finally {
    server.root = site;
    await close();
  }
}

async function cutShortAndHeldBack() {
  const { page, close } = await openBrowser('faults');
  try {
    server.root = site;
    server.plan = {
      'velkaro.data': ['cut'],
      'Menu.mp3': ['slow', 'missing', 'short'],
      'VelkaroPlay.mp3': Array(20).fill('missing'),
    };
    const ids = await load(page);
    oneBuild(ids, 'faults');
    let data = null;
    for (const end = Date.now() + 20000; !data && Date.now() < end; await page.waitForTimeout(250))
      data = await kept(page, 'velkaro.data');
    if (JSON.stringify(data) !== JSON.stringify(listed(site, 'velkaro.data')))
      fail(`the data cut halfway is kept as ${JSON.stringify(data)}`);
    if (!server.log.includes('velkaro.data cut')) fail('the server did not cut the data');
    console.log('cut short: the data cut halfway was downloaded again; the cache holds it whole');

    await play(page);
    const started = Date.now();
    // Until the track arrives the menu plays silent, and nothing of it is kept.
    const during = [];
    while (!(await trackPlaying(page, 'Media/Menu.mp3')) && Date.now() - started < 60000) {
      during.push(await kept(page, 'Menu.mp3'));
      await page.waitForTimeout(300);
    }
    const waited = (Date.now() - started) / 1000;
    const at = await trackPlaying(page, 'Media/Menu.mp3');
    if (!at) fail('the held-back menu track never started');
    const whole = JSON.stringify(listed(site, 'Menu.mp3'));
    if (during.some((copy) => copy !== null && JSON.stringify(copy) !== whole))
      fail(`a cut or short menu track was kept: ${JSON.stringify(during)}`);
    if (at < 2) fail(`the late menu track started at ${at} s, not where its channel had got to after ${waited} s`);
    const menuTrack = await kept(page, 'Menu.mp3');
    if (JSON.stringify(menuTrack) !== whole) fail(`the menu track is kept as ${JSON.stringify(menuTrack)}`);
    console.log(`held back: the menu track (slow, missing, short) started ${waited.toFixed(1)} s after the tap, ` +
                `at ${at.toFixed(1)} s into the track; only its whole copy is kept`);

    for (const end = Date.now() + 90000; Date.now() < end && !consoleLines.some((l) => l.includes(MISSING_TRACK));)
      await page.waitForTimeout(500);
    const missing = consoleLines.filter((l) => l.includes(MISSING_TRACK));
    if (missing.length !== 1) fail(`the missing track was logged ${missing.length} times, not once`);
    await page.keyboard.press('Enter');
    const frames = await page.evaluate(() => Module._velkaro_frame_count());
    await page.waitForTimeout(2000);
    if (!(await page.evaluate(() => Module._velkaro_frame_count()) > frames)) fail('the game stopped');
    if (await kept(page, 'VelkaroPlay.mp3')) fail('a missing track was kept');
    check();
    console.log(`missing: "${MISSING_TRACK}" logged once; the game plays on without it`);
  } finally {
    server.plan = {};
    await close();
  }
}

// An app on a phone finds a new build during a game and is closed; opened again without the
// network, the new build takes over and plays whole, all by touch: its page scripts run (the
// touch words, the on-screen buttons), the menu music plays and the on-screen Enter starts
// a game with its music.
async function updatedThenOffline(next) {
  const app = await openBrowser('phone', PHONE);
  try {
    const old = await newBuildWaiting(app.page, next.root, 'new build on the phone', { touch: true });
    const { page } = await app.reopen();
    const failed = [];
    page.on('requestfailed', (r) => failed.push(`${r.failure()?.errorText} for ${r.url()}`));
    server.down = true;
    const ran = oneBuild(await load(page), 'offline after the update');
    if (ran !== next.newId) fail(`offline after the update the app ran build ${ran}, not the new ${next.newId} (old ${old})`);
    const words = await page.evaluate(() => ({ play: document.getElementById('play').textContent,
                                               keys: !document.getElementById('menu-keys').hidden }));
    if (words.play !== 'Tap to play' || !words.keys) fail(`offline the page is not set for touch: ${JSON.stringify(words)}`);
    await play(page, true);
    await untilTrackPlays(page, 'Media/Menu.mp3', 30);
    await fingers(page, await page.context().newCDPSession(page)).press('Enter');
    await untilTrackPlays(page, 'Media/VelkaroPlay.mp3', 30);
    await page.screenshot({ path: path.join(out, 'phone-offline-after-update.png') });
    if (failed.length) fail(`requests failed offline after the update: ${failed.join(', ')}`);
    check();
    console.log(`phone: a new build found during a game, the app closed and opened offline: build ${ran} plays ` +
                'whole by touch, menu music and a game');
  } finally {
    server.down = false;
    await app.close();
  }
}

// A host that lets caches keep every file but the page and the worker's script for a year.
// Each page script of the two builds notes its build when it runs (window.velkaroRan): every
// load, before and after the update, runs each of its own build's scripts once and none of
// another's.
async function longCachedUpdate(before, after) {
  const { page, close } = await openBrowser('cache');
  const ran = async (id) => {
    const notes = (await page.evaluate(() => window.velkaroRan || [])).sort();
    const wanted = before.scripts.map((name) => `${name} ${id}`).sort();
    if (JSON.stringify(notes) !== JSON.stringify(wanted))
      fail(`a page of build ${id} ran ${notes.join(', ')}, not ${wanted.join(', ')}`);
  };
  try {
    server.longCache = true;
    const old = await newBuildWaiting(page, after.root, 'new build on a caching host', { from: before.root });
    await ran(old);
    const seen = [];
    for (let visit = 1; visit <= 3 && seen[seen.length - 1] !== after.newId; ++visit) {
      seen.push(oneBuild(await load(page, 'reload'), `load ${visit} after the new build on a caching host`));
      await ran(seen[seen.length - 1]);
    }
    if (seen[seen.length - 1] !== after.newId) fail(`the new build never took over: ${seen.join(', ')}`);
    check();
    console.log(`caching host: the loads after the update ran ${seen.join(', ')}, each only its own build's ` +
                `scripts (${before.scripts.join(', ')})`);
  } finally {
    server.longCache = false;
    server.root = site;
    await close();
  }
}

// An update that stalls, at the worker's script or at a file the new build's install waits
// for, holds the play button back 4 s: the reload shows it within 8 s and plays the build it
// has. Once the server answers again, the new build takes over at a later visit.
async function stalledUpdate(next) {
  const { page, close } = await openBrowser('stalled');
  try {
    const old = await keptWhole(page, 'stalled update');
    server.root = next.root;
    for (const stalled of ['sw.js', 'velkaro.wasm']) {
      server.plan = { [stalled]: ['stall'] };
      const reloaded = Date.now();
      const ran = oneBuild(await load(page, 'reload'), `with ${stalled} stalled`);
      const waited = (Date.now() - reloaded) / 1000;
      if (waited > 8) fail(`with ${stalled} of the new build stalled the play button took ${waited.toFixed(1)} s`);
      if (ran !== old) fail(`with ${stalled} of the new build stalled the page ran build ${ran}, not the one it had (${old})`);
      for (const end = Date.now() + 30000; !server.log.includes(`${stalled} stall`) && Date.now() < end;)
        await page.waitForTimeout(250);
      if (!server.log.includes(`${stalled} stall`)) fail(`the update never asked for ${stalled}`);
      console.log(`stalled: with ${stalled} of the new build stalled, the play button showed ${waited.toFixed(1)} s ` +
                  `after the reload; the visit plays build ${ran}`);
      server.release();
      server.plan = {};
    }
    const seen = [];
    for (let visit = 1; visit <= 3 && seen[seen.length - 1] !== next.newId; ++visit)
      seen.push(oneBuild(await load(page, 'reload'), `load ${visit} after the stall`));
    if (seen[seen.length - 1] !== next.newId) fail(`the new build never took over after the stall: ${seen.join(', ')}`);
    check();
    console.log(`stalled: once the server answers, the loads ran ${seen.join(', ')}`);
  } finally {
    server.release();
    server.plan = {};
    server.root = site;
    await close();
  }
}

// The page's own scripts in a site: every script but the worker's and the program's.
const pageScripts = (root) => fs.readdirSync(root).filter((name) => name.endsWith('.js') &&
  !['sw.js', 'velkaro.js', 'velkaro-data.js'].includes(name));

// A build made from the first whose page scripts note their build when they run.
function noting(root) {
  const scripts = pageScripts(site);
  return { root, scripts, ...rebuild(site, root, (files, id) => {
    for (const name of scripts) files[name] += `\n;(window.velkaroRan = window.velkaroRan || []).push('${name} ${id}');\n`;
  }) };
}

try {
  await new Promise((resolve) => httpServer.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${httpServer.address().port}`;
  const next = { root: path.join(out, 'new-site'), ...rebuild(site, path.join(out, 'new-site')) };
  await installedAndOffline();
  await newBuild(next);
  const stubborn = path.join(out, 'stubborn-site');
  await stuckTakeOver({ root: stubborn, ...rebuild(site, stubborn, (files) => {
    files['sw.js'] = files['sw.js'].replace("event.data === 'take-over'", "event.data === 'never'");
  }) });
  await cutShortAndHeldBack();
  await updatedThenOffline(next);
  await longCachedUpdate(noting(path.join(out, 'noting-old-site')), noting(path.join(out, 'noting-new-site')));
  await stalledUpdate(next);
  check();
  console.log('PASS');
} catch (e) {
  console.error(`FAIL: ${e.message}`);
  fs.writeFileSync(path.join(out, 'console.log'), consoleLines.join('\n') + '\n');
  fs.writeFileSync(path.join(out, 'server.log'), server.log.join('\n') + '\n');
  process.exitCode = 1;
} finally {
  httpServer.closeAllConnections();
  httpServer.close();
}
