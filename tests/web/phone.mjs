// The browser version on a phone, in headless Chromium's phone emulation (touch only: no
// mouse and no key event is sent), once in portrait and once in landscape. Each time: the
// on-screen buttons lie outside the picture and are large enough for a thumb; the help line
// explains touch play and names neither gamepads (none was seen) nor F11; "Tap to play"
// starts the menu; Down, Up and Enter on the screen start a game; a planet is picked by a
// tap, its orbit ring follows a sliding finger, + held changes its velocity and a tap lets
// it go; P pauses and resumes; Escape leads to the menu; Instructions and back. Mid-game the
// GL context is lost (WEBGL_lose_context): the cover says so in words while it is gone, and
// once it is back the same planets and calendar are drawn again. A hidden and a frozen page
// run no frames while away and only short ones after. Exit offers "Play again", which starts
// the page again. A page error, a console error, a failed request or a request to anywhere
// but the page's server fails the test. Pictures of play in both orientations are saved for
// the README.
//
// Usage: node phone.mjs SITE_FOLDER OUT_FOLDER
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import {
  TEXT, fail, siteAndOutput, startServer, chromiumOptions, watchPage, fingers, canvasShots, near, extent, findPlanet,
  differing, describe,
} from './browser.mjs';

const [site, out] = siteAndOutput('phone.mjs');

const PROFILES = [
  { name: 'portrait', width: 390, height: 844 },
  { name: 'landscape', width: 844, height: 390 },
];
// The dashes of a selected planet's orbit ring are white and the blue rgb(100, 100, 255), as
// much red as green and well under half as much of either as blue. Blue-white stars (more
// red and green) and the cyan texts, PAUSED among them (no red), are not taken for it.
const RING = 'b>0.45 && r<0.55*b && g<0.55*b && abs(r-g)<0.1';
let server, browser;

async function phone(origin, profile) {
  const context = await browser.newContext({
    viewport: { width: profile.width, height: profile.height }, isMobile: true, hasTouch: true,
    deviceScaleFactor: 3,
  });
  const page = await context.newPage();
  const { check } = watchPage(page, origin);
  const cdp = await context.newCDPSession(page);
  const say = (text) => console.log(`${profile.name}: ${text}`);
  const dir = path.join(out, profile.name);
  fs.mkdirSync(dir, { recursive: true });

  const { down, move, up, press } = fingers(page, cdp);

  const { canvas, shot, untilShot } = canvasShots(page, dir, check);
  // Picture pixels to page coordinates.
  let box;
  const at = (x, y) => [box.x + x * box.width / 800, box.y + y * box.height / 600];

  await page.goto(origin + '/');
  await page.waitForSelector('#play:not([hidden])', { timeout: 60000 });
  const label = await page.textContent('#play');
  if (label !== 'Tap to play') fail(`the play button says "${label}" on a phone`);
  await page.locator('#play').tap();

  // The layout: the whole picture on the screen, the buttons beside or below it, none over it.
  box = await canvas.boundingBox();
  if (box.x < 0 || box.y < 0 || box.x + box.width > profile.width + 0.5 || box.y + box.height > profile.height + 0.5)
    fail(`the picture ${JSON.stringify(box)} does not fit the ${profile.width} x ${profile.height} screen`);
  const buttonBoxes = () => page.$$eval('button[data-key]', (all) => all.map((b) => {
    const r = b.getBoundingClientRect();
    return { key: b.dataset.key, label: b.getAttribute('aria-label'), focusable: b.tabIndex >= 0,
             x: r.x, y: r.y, w: r.width, h: r.height, shown: r.width > 0 && getComputedStyle(b).display !== 'none' };
  }));
  const buttons = await buttonBoxes();
  const keys = buttons.map((b) => b.key).sort().join(' ');
  if (keys !== 'ArrowDown ArrowUp Enter Equal Escape KeyP Minus') fail(`on-screen keys: ${keys}`);
  const checkButtons = (all, where) => {
    for (const b of all) {
      if (!b.shown || b.w < 44 || b.h < 44) fail(`${where}: the ${b.key} button is ${b.w} x ${b.h}, hidden or under 44 x 44`);
      if (!b.label || b.focusable) fail(`the ${b.key} button has no words for a screen reader, or takes the focus`);
      const apart = b.x >= box.x + box.width || b.x + b.w <= box.x || b.y >= box.y + box.height || b.y + b.h <= box.y;
      if (!apart) fail(`${where}: the ${b.key} button ${JSON.stringify(b)} lies over the picture ${JSON.stringify(box)}`);
      if (b.x < 0 || b.y < 0 || b.x + b.w > profile.width || b.y + b.h > profile.height)
        fail(`${where}: the ${b.key} button is off the screen`);
    }
  };
  checkButtons(buttons, 'on the page');
  const help = await page.$eval('#help', (h) => ({ width: h.scrollWidth, shown: h.clientWidth, text: h.textContent,
                                                    size: parseFloat(getComputedStyle(h).fontSize) }));
  if (help.width > profile.width || help.size < 12) fail(`the help line is ${help.width} px wide at ${help.size} px`);
  if (!/on-screen/.test(help.text)) fail(`the help line does not explain touch play: ${help.text}`);
  // No gamepad has been seen and a phone has no F11.
  if (/gamepad|F11/i.test(help.text)) fail(`the help line speaks of gamepads or F11 on a phone: ${help.text}`);
  if ((profile.height > profile.width) !== /Turn the phone/.test(help.text))
    fail(`the hint to turn the phone is ${/Turn/.test(help.text) ? 'shown' : 'missing'} in ${profile.name}`);
  say(`picture ${box.width} x ${box.height} at (${box.x}, ${box.y}); ${buttons.length} buttons of at least ` +
      `${Math.min(...buttons.map((b) => Math.min(b.w, b.h)))} px outside it; help line ${help.size} px`);

  // Full screen holds the picture and the buttons, laid out again for the whole screen.
  await page.locator('#fullscreen').tap();
  await page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'stage', null,
                             { timeout: 5000 }).catch(() => fail('the full-screen button does not switch to full screen'));
  await page.waitForTimeout(300);
  box = await canvas.boundingBox();
  checkButtons(await buttonBoxes(), 'in full screen');
  await page.evaluate(() => document.exitFullscreen());
  await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: 5000 });
  await page.waitForTimeout(300);
  box = await canvas.boundingBox();
  say('full screen holds the picture and the buttons, none over the picture');

  const item = (file, y) => near(file, `300x36+250+${y - 5}`, TEXT, 8);
  const highlighted = (y) => (file) => [440, 490, 540].every((i) => (i === y ? item(file, i) > 30 : item(file, i) < 5));
  if (!await untilShot(30, 'menu', highlighted(440))) fail('no main menu with "Start Game" highlighted');
  await press('ArrowDown');
  if (!await untilShot(5, 'menu-down', highlighted(490))) fail('the on-screen Down does not move the highlight');
  await press('ArrowUp');
  if (!await untilShot(5, 'menu-up', highlighted(440))) fail('the on-screen Up does not move the highlight back');
  // A tap on the picture does not choose in the menu.
  await down(0, ...at(400, 440));
  await up(0);
  await page.waitForTimeout(300);
  if (!await untilShot(2, 'menu-tapped', highlighted(440))) fail('a tap on the menu changed it');
  say('menu: the on-screen Down and Up move the highlight');

  const hud = (file) => near(file, '400x30+0+0') > 100 && near(file, '220x130+0+465') > 200;
  await press('Enter');
  if (!await untilShot(10, 'play', hud)) fail('no HUD after the on-screen Enter on "Start Game"');
  say('play: the on-screen Enter starts a game');

  // The system stops the music (a call, another app): it plays on from where it was.
  const music = await page.evaluate(async () => {
    const playing = Object.values(Module.velkaroPlayers || {}).filter((p) => !p.element.paused);
    if (playing.length !== 1) return { tracks: playing.length };
    const element = playing[0].element;
    await new Promise((r) => setTimeout(r, 500));
    element.pause();
    const at = element.currentTime;
    await new Promise((r) => setTimeout(r, 1000));
    return { tracks: 1, at, playing: !element.paused, now: element.currentTime };
  });
  if (music.tracks !== 1) fail(`${music.tracks} music tracks playing in the game, not one`);
  if (!music.playing || !(music.at > 0) || !(music.now >= music.at))
    fail(`music stopped by the system at ${music.at} s: playing ${music.playing}, at ${music.now} s`);
  say(`music stopped by the system at ${music.at.toFixed(2)} s plays on (${music.now.toFixed(2)} s a second later)`);

  // The help line follows a gamepad coming and going.
  const hintWith = async (event) => page.evaluate((type) => {
    window.dispatchEvent(new Event(type));
    return document.getElementById('hint').textContent;
  }, event);
  const padHint = await hintWith('gamepadconnected');
  const touchHint = await hintWith('gamepaddisconnected');
  if (!/left stick moves the pointer/.test(padHint) || !/Start pause/.test(padHint)) fail(`help with a pad: ${padHint}`);
  if (!/on-screen/.test(touchHint) || /gamepad/i.test(touchHint)) fail(`help after the pad went: ${touchHint}`);

  // Paused with a planet in sight (a young planet is too small to be found, and one may pass
  // behind the sun), so that the picture after the context loss has one to compare.
  const pausedText = (file) => near(file, '300x70+250+40') > 300;
  let lostBefore = null, planetsBefore = null;
  for (let attempt = 1; attempt <= 5 && !planetsBefore; ++attempt) {
    if (!await untilShot(20, `planet-${attempt}`, (file) => !!findPlanet(file))) fail('no planet in sight in play');
    await press('KeyP');
    if (!(lostBefore = await untilShot(5, 'paused', pausedText))) fail('no PAUSED text after the on-screen P');
    planetsBefore = findPlanet(lostBefore);
    if (!planetsBefore) await press('KeyP');
  }
  if (!planetsBefore) fail('no planet in sight when paused, in 5 tries');

  // The GL context lost while paused: the game stands still, the cover explains after a
  // while, and once the context is back the same picture of the game is drawn.
  const lost = await page.evaluate(async () => {
    const gl = document.getElementById('canvas').getContext('webgl2');
    window.velkaroLose = gl.getExtension('WEBGL_lose_context');
    window.velkaroLose.loseContext();
    await new Promise((r) => setTimeout(r, 300));
    const from = Module._velkaro_frame_count();
    await new Promise((r) => setTimeout(r, 3500));
    const cover = document.getElementById('cover');
    return { frames: Module._velkaro_frame_count() - from, lostNow: gl.isContextLost(),
             cover: !cover.hidden && document.getElementById('status').textContent };
  });
  if (!lost.lostNow) fail('the context was not lost');
  if (lost.frames !== 0) fail(`${lost.frames} frames ran while the context was lost`);
  if (!lost.cover || !/graphics were lost/.test(lost.cover)) fail(`no words on the cover while the context is lost: ${lost.cover}`);
  await page.evaluate(() => window.velkaroLose.restoreContext());
  await page.waitForFunction(() => document.getElementById('cover').hidden, null, { timeout: 10000 })
    .catch(() => fail('the cover stays after the context came back'));
  const back = await untilShot(10, 'after-restore', (file) => near(file, '220x130+0+465') > 200 && pausedText(file));
  if (!back) fail('no HUD and PAUSED text drawn after the context came back');
  for (const [name, geometry] of [['calendar and planet counts', '220x130+0+465'], ['timers', '250x60+550+540']]) {
    // The texts alone: the stars behind them drift on while paused.
    const a = path.join(dir, 'hud-before.png'), b = path.join(dir, 'hud-after.png');
    for (const [from, to] of [[lostBefore, a], [back, b]])
      execFileSync('convert', [from, '-crop', geometry, '+repage', '-alpha', 'off', '-fuzz', '25%', '-fill', 'black',
                               '+opaque', TEXT, '-fill', 'white', '-opaque', TEXT, to]);
    const d = differing(a, b, 20);
    if (d > 30) fail(`the ${name} differs in ${d} pixels after the context came back`);
  }
  const planetsAfter = findPlanet(back);
  if (!planetsAfter || Math.hypot(planetsBefore[0] - planetsAfter[0], planetsBefore[1] - planetsAfter[1]) > 3)
    fail(`the largest planet was at ${planetsBefore} before the loss, at ${planetsAfter} after`);
  check();
  say(`context loss: no frame and words on the cover while lost; after the restore the same HUD and planet at ${planetsAfter}`);

  await press('KeyP');
  if (!await untilShot(5, 'resumed', (file) => near(file, '300x70+250+40') < 50)) fail('still PAUSED after P');
  say('P pauses and resumes');

  // A planet picked by a finger held on it while the game is paused and let run: the first
  // running frame hit-tests where the screenshot saw it. A second finger presses P.
  const velocityShown = (file) => near(file, '380x30+420+0') > 200;
  let picked = 0;
  for (let attempt = 1; attempt <= 12 && !picked; ++attempt) {
    await press('KeyP');
    const planet = findPlanet(await shot(`paused-${attempt}`));
    if (planet) {
      await down(0, ...at(...planet));
      await press('KeyP');
      await up(0);
      if (await untilShot(2, `picked-${attempt}`, velocityShown)) picked = attempt;
    } else {
      await press('KeyP');
    }
    if (!picked) await page.waitForTimeout(800);
  }
  if (!picked) fail('no planet could be picked by a tap in 12 tries');
  say(`a tap picked a planet on try ${picked}`);

  const ringWidth = async (name) => {
    const e = extent(await shot(name), '800x420+0+40', RING);
    return e ? e[2] : 0;
  };
  const slide = async (fromX, dx) => {
    const [x0, y0] = at(fromX, 300);
    await down(0, x0, y0);
    for (let i = 1; i <= 8; ++i) {
      await move(0, x0 + dx * i / 8, y0);
      await page.waitForTimeout(40);
    }
    await page.waitForTimeout(300);
    await up(0);
    await page.waitForTimeout(200);
  };
  // A slide to the right edge gives the widest orbit (ellipse factor 2.3); 400 picture pixels
  // back to the left make it 1.25, not so narrow that the planet would meet the sun. A wide
  // ring may reach past the picture's sides, so less than the full 1.84 times is asked.
  await slide(40, box.width * 0.9);
  const wide = await ringWidth('ring-wide');
  await slide(760, -box.width * 0.5);
  const narrow = await ringWidth('ring-narrow');
  if (!(narrow > 0 && wide > narrow * 1.25))
    fail(`the ring is ${narrow} px wide after sliding left, ${wide} px after sliding right (ring-narrow.png, ring-wide.png)`);
  if (!await untilShot(2, 'still-picked', velocityShown)) fail('sliding a finger let the planet go');
  say(`the ring follows a sliding finger: ${wide} px wide after sliding right, ${narrow} px after sliding back left`);

  // + held changes the velocity shown.
  const velocity = (file, name) => {
    const crop = path.join(dir, name);
    execFileSync('convert', [file, '-crop', '80x26+715+2', '+repage', crop]);
    return crop;
  };
  const before = velocity(await shot('velocity'), 'velocity-before.png');
  await press('Equal', 500);
  const held = await shot('velocity-held');
  if (!velocityShown(held)) fail('the planet was let go (or the game lost) while + was held');
  const after = velocity(held, 'velocity-after.png');
  if (differing(before, after, 1) < 20) fail('holding + did not change the velocity shown');
  fs.copyFileSync(await shot('in-play'), path.join(out, `${profile.name}-play.png`));
  await page.screenshot({ path: path.join(out, `${profile.name}-page.png`) });
  await down(0, ...at(600, 450));
  await up(0);
  if (!await untilShot(5, 'released', (file) => near(file, '380x30+420+0') < 20)) fail('a tap did not let the planet go');
  say('holding + changed the velocity; a tap let the planet go');


  // Away: a hidden page and a frozen page run no frame; back, no frame is long.
  // The frame times since frame FROM, a second after the return: the first ones included.
  const framesSince = (from) => page.evaluate(async (n0) => {
    await new Promise((r) => setTimeout(r, 1000));
    return Module.frameTimes().slice(-(Module._velkaro_frame_count() - n0));
  }, from);
  // Headless Chromium keeps every tab visible: the page is told it is hidden the way a
  // browser tells it (document.hidden and a visibilitychange event).
  const setHidden = (hidden) => page.evaluate((yes) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => yes });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (yes ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await page.waitForTimeout(300);
  const hiddenFrom = await page.evaluate(() => Module._velkaro_frame_count());
  await page.waitForTimeout(5000);
  const hiddenTo = await page.evaluate(() => Module._velkaro_frame_count());
  await setHidden(false);
  const afterHidden = await framesSince(hiddenTo);
  if (hiddenTo !== hiddenFrom) fail(`${hiddenTo - hiddenFrom} frames ran while the page was hidden`);

  // A sampler in the page notes the time and the frame count every 50 ms; its longest gap is
  // the freeze.
  await page.evaluate(() => {
    window.velkaroSamples = [];
    window.velkaroSampler = setInterval(() => velkaroSamples.push([performance.now(), Module._velkaro_frame_count()]), 50);
  });
  await page.waitForTimeout(300);
  // Headless Chromium does not freeze a visible page (Page.setWebLifecycleState leaves it
  // running), so the freeze is played as a browser does it: the freeze event, then no script
  // runs at all (the debugger holds it), then the resume event.
  const frozenAt = await page.evaluate(() => {
    document.dispatchEvent(new Event('freeze'));
    return Module._velkaro_frame_count();
  });
  await cdp.send('Debugger.enable');
  await cdp.send('Debugger.pause');
  await new Promise((r) => setTimeout(r, 5000));
  await cdp.send('Debugger.resume');
  await cdp.send('Debugger.disable');
  await page.evaluate(() => document.dispatchEvent(new Event('resume')));
  const afterFrozen = await framesSince(frozenAt);
  const freeze = await page.evaluate(() => {
    clearInterval(velkaroSampler);
    let gap = { ms: 0, frames: 0 };
    for (let i = 1; i < velkaroSamples.length; ++i) {
      const ms = velkaroSamples[i][0] - velkaroSamples[i - 1][0];
      if (ms > gap.ms) gap = { ms, frames: velkaroSamples[i][1] - velkaroSamples[i - 1][1] };
    }
    return gap;
  });
  if (freeze.ms < 4000) fail(`the page was not frozen: its longest pause was ${freeze.ms} ms`);
  if (freeze.frames > 3) fail(`${freeze.frames} frames ran during a ${freeze.ms} ms freeze`);
  for (const [name, times] of [['hidden', afterHidden], ['frozen', afterFrozen]]) {
    // The first frame back is one period; later ones are as long as this busy machine makes
    // them, far from the 5 s away.
    if (times.length < 3) fail(`only ${times.length} frames in the second after the ${name} page came back`);
    if (!(times[0] <= 0.2)) fail(`the first frame after the ${name} page came back took ${times[0]} s`);
    if (Math.max(...times) > 1) fail(`a frame of ${Math.max(...times)} s after the ${name} page came back`);
  }
  say(`away 5 s: no frame while hidden; back, the first frame ${afterHidden[0].toFixed(4)} s and ${describe(afterHidden)}; ` +
      `after frozen the first ${afterFrozen[0].toFixed(4)} s and ${describe(afterFrozen)}` +
      ` (${freeze.frames} frames across the ${Math.round(freeze.ms)} ms the page was frozen)`);

  await press('Escape');
  if (!await untilShot(10, 'menu-again', highlighted(440))) fail('the on-screen Escape does not lead back to the menu');
  await press('ArrowDown');
  if (!await untilShot(5, 'menu-instructions', highlighted(490))) fail('"Instructions" is not highlighted');
  await press('Enter');
  const instructions = (file) => near(file, '500x40+150+0', TEXT, 40) > 100 && item(file, 440) < 50;
  if (!await untilShot(10, 'instructions', instructions)) fail('no instructions after the on-screen Enter');
  await press('Escape');
  if (!await untilShot(10, 'menu-back', highlighted(440))) fail('the on-screen Escape does not leave the instructions');
  say('Escape leads to the menu; Instructions and back');

  await press('ArrowDown');
  await press('ArrowDown');
  if (!await untilShot(5, 'menu-exit', highlighted(540))) fail('"Exit" is not highlighted');
  await press('Enter');
  await page.waitForSelector('#again:not([hidden])', { timeout: 15000 })
    .catch(() => fail('no "Play again" after Exit'));
  if (await page.textContent('#again') !== 'Play again') fail('the button after Exit does not say "Play again"');
  await page.locator('#again').tap();
  await page.waitForSelector('#play:not([hidden])', { timeout: 60000 }).catch(() => fail('"Play again" did not start the page again'));
  check();
  say('Exit offers "Play again", which starts the page again');
  await context.close();
}

try {
  let origin;
  [server, origin] = await startServer(site);
  browser = await chromium.launch(chromiumOptions());
  for (const profile of PROFILES) await phone(origin, profile);
  console.log('PASS');
} catch (e) {
  console.error(`FAIL: ${e.message}`);
  process.exitCode = 1;
} finally {
  if (browser) await browser.close().catch(() => {});
  if (server) server.kill();
}
