// Recorded games in the browser, in headless Chromium. A game is played, paused and kept
// (the page's keep, as every few seconds), then the browser is closed mid-game and opened
// again on the same profile: the cover offers "Resume" with the game's year and month, and it
// leads to the same game, paused: the same calendar and counts on the HUD and the same
// planets. The list of kept games offers it for download as the desktop's file (the header,
// then the frames in a zlib stream). Picked from a file, a recording cut in its header and
// one of another build are refused with the program's words on the cover; the good one
// plays, P pauses it and Escape ends it. Then on an emulated phone, by touch only: a game
// played, paused and kept, the tab closed, and "Resume" tapped in a new one.
//
// Usage: node replays.mjs SITE_FOLDER OUT_FOLDER
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';
import {
  SCALE, HELP_BAR, fail, siteAndOutput, startServer, chromiumOptions, watchPage, fingers, canvasShots, near,
  textDiffers, findPlanet,
} from './browser.mjs';

const [site, out] = siteAndOutput('replays.mjs');
const MAGIC = 'VELKREC\x1a';
// The HUD's counts and calendar, and the PAUSED line. The backdrop scrolls behind the text
// and changes a few of its edge pixels; a day more on the calendar changes far more.
const COUNTS = '260x130+0+460';
const SAME_TEXT = 20;
const hud = (file) => near(file, COUNTS) > 200;
const paused = (file) => near(file, '300x50+250+40') > 50;

// Waits until the game has run `n` more frames.
async function frames(page, n) {
  const from = await page.evaluate(() => Module._velkaro_frame_count());
  await page.waitForFunction((f) => Module._velkaro_frame_count() >= f, from + n, { timeout: 20000 });
}

// The page's keep, now; then what the store holds: [{name, going, calendar, deflated, head}].
async function keepNow(page) {
  return page.evaluate(async () => {
    await window.Velkaro.keepRecordings(false);
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open('velkaro-replays');
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const all = await new Promise((resolve) => {
      const r = db.transaction('recordings').objectStore('recordings').getAll();
      r.onsuccess = () => resolve(r.result);
    });
    db.close();
    return all.map((r) => ({ name: r.name, going: r.going, calendar: r.calendar, deflated: r.deflated,
                             head: String.fromCharCode(...r.bytes.subarray(0, 8)) }));
  });
}

// Plays from the menu until some months have passed, pauses and keeps: the kept record, its
// calendar and the paused picture. `key(name)` presses a game key.
async function playAndKeep(page, key, shots, say) {
  if (!await shots.untilShot(30, 'menu', (file) => near(file, '300x36+250+435') > 50)) fail('no main menu');
  await key('Enter');
  if (!await shots.untilShot(15, 'play', hud)) fail('no HUD after Enter on "Start Game"');
  await page.waitForFunction(() => Module._velkaro_calendar() >= 1, null, { timeout: 60000 });
  await key('KeyP');
  const before = await shots.untilShot(5, 'kept', paused);
  if (!before) fail('P did not pause the game');
  const calendar = await page.evaluate(() => Module._velkaro_calendar());
  const kept = await keepNow(page);
  const going = kept.filter((r) => r.going);
  if (going.length !== 1 || going[0].calendar !== calendar || !going[0].deflated || going[0].head !== MAGIC)
    fail(`the store holds ${JSON.stringify(kept)} for a game at calendar ${calendar}`);
  say(`kept ${going[0].name} (deflated) at year ${Math.floor(calendar / 12)}, month ${calendar % 12}`);
  return { calendar, before };
}

// After "Resume": the same game, paused, as it was kept.
async function checkResumed(page, shots, kept, say) {
  const label = await page.textContent('#resume');
  const expected = `Resume (year ${Math.floor(kept.calendar / 12)}, month ${kept.calendar % 12})`;
  if (label !== expected) fail(`the cover offers "${label}", not "${expected}"`);
  return async () => {
    const after = await shots.untilShot(20, 'resumed', (file) => paused(file) && hud(file));
    if (!after) fail('the resumed game is not shown paused');
    const calendar = await page.evaluate(() => Module._velkaro_calendar());
    if (calendar !== kept.calendar) fail(`resumed at calendar ${calendar}, kept at ${kept.calendar}`);
    const counts = textDiffers(kept.before, after, COUNTS);
    const planets = [findPlanet(kept.before), findPlanet(after)];
    const apart = planets[0] && planets[1] ? Math.hypot(planets[0][0] - planets[1][0], planets[0][1] - planets[1][1]) : -1;
    if (counts > SAME_TEXT || apart < 0 || apart > 3)
      fail(`the resumed game differs: ${counts} HUD text pixels, the largest planet at ${planets.join(' and ')}`);
    await frames(page, 60);
    const later = await shots.shot('resumed-later');
    if (!paused(later) || textDiffers(after, later, COUNTS) > SAME_TEXT) fail('the resumed game runs: it is not paused');
    say(`"${label}" leads to the same game, paused: ${counts} HUD text pixels differ, the largest planet ` +
        `${apart.toFixed(1)} px apart`);
  };
}

async function desktop(origin) {
  const say = (text) => console.log(`desktop: ${text}`);
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'velkaro-replays-'));
  const launch = () => chromium.launchPersistentContext(userData, chromiumOptions({
    viewport: { width: 800 * SCALE, height: 600 * SCALE + HELP_BAR }, acceptDownloads: true,
  }));
  try {
    let browser = await launch();
    let page = browser.pages()[0] || await browser.newPage();
    let watched = watchPage(page, origin);
    let shots = canvasShots(page, out, watched.check);
    const key = async (name) => {
      await page.keyboard.down(name);
      await frames(page, 3);
      await page.keyboard.up(name);
      await frames(page, 3);
    };
    await page.goto(origin + '/');
    await page.waitForSelector('#play:not([hidden])', { timeout: 60000 });
    if (!await page.isHidden('#resume')) fail('a first visit offers "Resume"');
    await page.click('#play');
    const kept = await playAndKeep(page, key, shots, say);
    watched.check();
    await browser.close();
    say('the browser closed mid-game');

    browser = await launch();
    page = browser.pages()[0] || await browser.newPage();
    watched = watchPage(page, origin);
    shots = canvasShots(page, out, watched.check);
    await page.goto(origin + '/');
    await page.waitForSelector('#resume:not([hidden])', { timeout: 60000 });
    const resumed = await checkResumed(page, shots, kept, say);
    await page.click('#resume');
    await resumed();
    // On again, then back to the menu: the game's recording ends.
    await key('KeyP');
    await key('Escape');
    if (!await shots.untilShot(10, 'menu-again', (file) => near(file, '300x36+250+435') > 50)) fail('Escape led to no menu');
    await page.evaluate(() => window.Velkaro.keepRecordings(false));

    // The list, and the kept game downloaded as the desktop's file.
    await page.goto(origin + '/');
    await page.waitForSelector('#replays-open:not([hidden])', { timeout: 60000 });
    if (!await page.isHidden('#resume')) fail('a game that went back to the menu is offered to resume');
    await page.click('#replays-open');
    const rows = await page.$$eval('#replays-list li span', (all) => all.map((span) => span.textContent));
    if (rows.length !== 1) fail(`the list of kept games: ${JSON.stringify(rows)}`);
    const [download] = await Promise.all([page.waitForEvent('download'),
      page.click('#replays-list li button:text("Download")')]);
    const file = path.join(out, download.suggestedFilename());
    await download.saveAs(file);
    const bytes = fs.readFileSync(file);
    if (bytes.subarray(0, 8).toString('latin1') !== MAGIC) fail(`${file} is not a recording`);
    let head = 8 + 2;  // the magic and the format's version, then three texts, two seeds, the start
    for (let i = 0; i < 3; ++i) head += 1 + bytes[head];
    head += 8;
    head += 1 + bytes[head];
    const raw = zlib.inflateSync(bytes.subarray(head));
    say(`"${rows[0]}": downloaded ${bytes.length} bytes, ${raw.length} bytes of frames in a zlib stream`);

    // Picked from a file: damaged ones refused in words, the good one played.
    const foreign = Buffer.from(bytes);
    const id = 8 + 2 + 1 + bytes[10] + 1;
    foreign[id] = foreign[id] === 0x30 ? 0x31 : 0x30;
    const refusals = [
      ['cut in its header', bytes.subarray(0, 12), /ends inside its header/],
      ['of another build', foreign, /made by velkaro .*web\) and this is velkaro .*web\)/],
      ['random bytes', Buffer.from(Array.from({ length: 3000 }, (_, i) => (i * 7919) % 251)), /not a Velkaro recording/],
    ];
    for (const [what, content, words] of refusals) {
      await page.goto(origin + '/');
      await page.waitForSelector('#replays-open:not([hidden])', { timeout: 60000 });
      await page.setInputFiles('#replays-file', { name: 'bad.velkaro-replay', mimeType: 'application/octet-stream',
                                                  buffer: content });
      await page.waitForSelector('#again:not([hidden])', { timeout: 20000 });
      const status = await page.textContent('#status');
      if (!words.test(status)) fail(`a recording ${what}: the cover says "${status}"`);
      say(`a recording ${what} is refused: "${status}"`);
    }
    await page.goto(origin + '/');
    await page.waitForSelector('#replays-open:not([hidden])', { timeout: 60000 });
    await page.setInputFiles('#replays-file', file);
    if (!await shots.untilShot(20, 'replay', hud)) fail('the picked recording does not play');
    await key('KeyP');
    const still = await page.evaluate(() => Module._velkaro_calendar());
    const a = await shots.shot('replay-paused');
    await frames(page, 50);
    if (textDiffers(a, await shots.shot('replay-paused-later'), COUNTS) > SAME_TEXT ||
        await page.evaluate(() => Module._velkaro_calendar()) !== still)
      fail('P does not pause the replay');
    await page.keyboard.down('Escape');  // the program ends with the replay
    await page.waitForSelector('#again:not([hidden])', { timeout: 20000 });
    await page.keyboard.up('Escape');
    say(`the picked recording plays, P pauses it, Escape ends it: "${await page.textContent('#status')}"`);
    watched.check();
    await browser.close();
  } finally {
    fs.rmSync(userData, { recursive: true, force: true });
  }
}

async function phone(origin) {
  const say = (text) => console.log(`phone: ${text}`);
  const browser = await chromium.launch(chromiumOptions());
  try {
    const context = await browser.newContext({ viewport: { width: 844, height: 390 }, isMobile: true, hasTouch: true,
                                               deviceScaleFactor: 3 });
    const dir = path.join(out, 'phone');
    fs.mkdirSync(dir, { recursive: true });
    const open = async () => {
      const page = await context.newPage();
      const watched = watchPage(page, origin);
      const cdp = await context.newCDPSession(page);
      return { page, watched, touch: fingers(page, cdp), shots: canvasShots(page, dir, watched.check) };
    };
    const first = await open();
    await first.page.goto(origin + '/');
    await first.page.waitForSelector('#play:not([hidden])', { timeout: 60000 });
    await first.page.locator('#play').tap();
    const kept = await playAndKeep(first.page, (key) => first.touch.press(key), first.shots, say);
    first.watched.check();
    await first.page.close({ runBeforeUnload: true });
    say('the tab closed mid-game');

    const second = await open();
    await second.page.goto(origin + '/');
    await second.page.waitForSelector('#resume:not([hidden])', { timeout: 60000 });
    const resumed = await checkResumed(second.page, second.shots, kept, say);
    await second.page.locator('#resume').tap();
    await resumed();
    second.watched.check();
  } finally {
    await browser.close();
  }
}

const [server, origin] = await startServer(site);
try {
  await desktop(origin);
  await phone(origin);
  console.log('replays: all checks passed');
} finally {
  server.kill();
}
