// One session of the browser version in headless Chromium, driven through the DevTools
// protocol (playwright-core): the page loads with its progress bar, "Click to play" starts
// the game, the main menu appears and its highlight follows Down and Up, Enter starts a
// game with its HUD, a planet picked where the screenshot shows it selects it (the
// "Selected Planets Velocity" text of the orbit adjustment), the wheel changes its
// velocity, a click lets it go, P pauses and resumes, Escape leads back to the menu and
// Exit ends the program on the page. F11 and Alt+Enter switch full screen and back, keeping
// Escape for the game there; in the background the game stops, and the click that brings the
// page back is not the game's; a click in the black bars beside the picture is. Keys with Ctrl
// are the browser's, the game's keys the game's. The canvas is shown at 1.5 times its size
// on a screen of two device pixels to a CSS pixel: it has three times the picture's pixels,
// and every click also goes through the mapping from the shown canvas to the 800 x 600
// picture. Every shader the page compiles is at high precision. A page error, an uncaught
// exception, a console error, a failed request or a request to anywhere but the page's own
// server fails the test; so does a frame time under 0.01 s.
//
// Usage: node session.mjs SITE_FOLDER OUT_FOLDER
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { SCALE, HELP_BAR, TEXT, fail, siteAndOutput, openSite, canvasShots, near, findPlanet, describe }
  from './browser.mjs';

const [site, out] = siteAndOutput('session.mjs');
const RATIO = 2;  // device pixels to a CSS pixel

async function main(session) {
  const { page, origin, log, check } = session;
  const { canvas, shot, untilShot, taken } = canvasShots(page, out, check);
  // A key held until two frames have seen it, and let go for two frames more: at the device
  // pixel ratio of 2, software GL draws a frame in up to 0.25 s, and two presses inside one
  // frame are one press to the game. Where no frame runs (the page away) it waits 1.5 s at most.
  const frames = (n) => page.evaluate((n) => new Promise((resolve) => {
    const count = () => (window.Module && Module._velkaro_frame_count ? Module._velkaro_frame_count() : 0);
    const to = count() + n, end = performance.now() + 1500;
    (function poll() {
      if (count() >= to || performance.now() > end) resolve();
      else setTimeout(poll, 10);
    })();
  }), n);
  async function key(name) {
    await page.keyboard.down(name);
    await page.waitForTimeout(120);
    await frames(2);
    await page.keyboard.up(name);
    await page.waitForTimeout(120);
    await frames(2);
  }
  // What the page hands the browser: the shader sources it compiles, and the keys it asks to
  // keep in full screen (Keyboard Lock).
  await page.addInitScript(() => {
    const seen = window.velkaroSeen = { shaders: [], locks: [], keys: [] };
    const source = WebGL2RenderingContext.prototype.shaderSource;
    WebGL2RenderingContext.prototype.shaderSource = function (shader, text) {
      seen.shaders.push(text);
      return source.call(this, shader, text);
    };
    const keyboard = navigator.keyboard;
    if (keyboard && keyboard.lock) {
      const lock = keyboard.lock.bind(keyboard), unlock = keyboard.unlock.bind(keyboard);
      keyboard.lock = (keys) => { seen.locks.push(JSON.stringify(keys)); return lock(keys); };
      keyboard.unlock = () => { seen.locks.push('unlock'); return unlock(); };
    }
  });
  // Loading: the progress bar, then "Click to play".
  const opened = Date.now();
  await page.goto(origin + '/');
  const box = await canvas.boundingBox();
  const at = (x, y) => [box.x + x * SCALE, box.y + y * SCALE];
  await page.waitForSelector('#play:not([hidden])', { timeout: 60000 });
  const ready = Date.now() - opened;
  const bar = await page.$eval('#fill', (e) => e.style.width);
  if (bar !== '100%') fail(`the progress bar stands at ${bar} when the game is ready`);
  if (Math.round(box.width) !== 800 * SCALE || Math.round(box.height) !== 600 * SCALE)
    fail(`the canvas is shown at ${box.width} x ${box.height}, not scaled to the stage`);
  const pixels = await page.$eval('#canvas', (c) => [c.width, c.height]);
  if (pixels[0] !== 800 * SCALE * RATIO || pixels[1] !== 600 * SCALE * RATIO)
    fail(`the canvas has ${pixels.join(' x ')} pixels, not the ${800 * SCALE * RATIO} x ${600 * SCALE * RATIO} ` +
         'device pixels it is shown on');
  console.log(`HiDPI: the canvas is shown at ${box.width} x ${box.height} CSS pixels with ${pixels.join(' x ')} pixels`);
  await page.click('#play');

  const item = (file, y) => near(file, `300x36+250+${y - 5}`, TEXT, 8);
  const highlighted = (y) => (file) => [440, 490, 540].every((i) => (i === y ? item(file, i) > 50 : item(file, i) < 5));
  if (!await untilShot(30, 'menu', highlighted(440))) fail('no main menu with "Start Game" highlighted');
  const toMenu = Date.now() - opened;
  console.log(`page ready (data loaded) after ${ready} ms; menu on screen ${toMenu} ms after opening the page`);
  const musicPlaying = () => page.evaluate(
    () => Object.values(Module.velkaroPlayers || {}).filter((p) => !p.element.paused && !p.element.ended).length);
  await page.waitForFunction(
    () => Object.values(Module.velkaroPlayers || {}).some((p) => !p.element.paused && p.element.currentTime > 0),
    null, { timeout: 10000 }).catch(() => fail('no menu music playing'));

  // Keys with Ctrl are the browser's (reload, zoom): not taken from it, and not the game's
  // (Ctrl+Down does not move the highlight); nor is Tab while a button of the page has the
  // focus. The test's own listener, the last to hear a key, notes what the page did and
  // keeps the browser from acting on it.
  await page.evaluate(() => window.addEventListener('keydown', (e) => {
    window.velkaroSeen.keys.push(`${e.ctrlKey ? 'Control+' : ''}${e.code} ${e.defaultPrevented ? 'taken' : 'left'}`);
    if (e.ctrlKey) e.preventDefault();
  }));
  for (const shortcut of ['Control+KeyR', 'Control+Equal', 'Control+Minus']) await page.keyboard.press(shortcut);
  await page.keyboard.down('Control');
  await key('ArrowDown');
  await page.keyboard.up('Control');
  await page.focus('#fullscreen');
  await page.keyboard.press('Tab');
  await page.focus('#canvas');
  await key('ArrowDown');
  const keys = await page.evaluate(() => window.velkaroSeen.keys.splice(0));
  const expectedKeys = ['Control+ControlLeft left', 'Control+KeyR left', 'Control+ControlLeft left', 'Control+Equal left',
                        'Control+ControlLeft left', 'Control+Minus left', 'Control+ControlLeft left',
                        'Control+ArrowDown left', 'Tab left', 'ArrowDown taken'];
  if (keys.join() !== expectedKeys.join()) fail(`keys: ${keys.join(', ')}; expected ${expectedKeys.join(', ')}`);
  if (!await untilShot(5, 'menu-shortcuts', highlighted(490))) fail('Ctrl+Down moved the highlight, or Down did not');
  await key('ArrowUp');
  if (!await untilShot(5, 'menu-shortcuts-up', highlighted(440))) fail('Up does not move the highlight back');
  console.log(`keys: ${keys.join(', ')}`);

  // F11 and Alt+Enter switch full screen both ways; Alt+Enter is not an Enter for the game.
  const fullScreen = () => page.evaluate(() => document.fullscreenElement ? document.fullscreenElement.id : null);
  for (const [name, press] of [['F11', () => page.keyboard.press('F11')],
                               ['Alt+Enter', () => page.keyboard.press('Alt+Enter')]]) {
    for (const expected of ['stage', null]) {
      await press();
      await page.waitForFunction((id) => (document.fullscreenElement ? document.fullscreenElement.id : null) === id,
                                 expected, { timeout: 5000 })
        .catch(async () => fail(`${name}: full screen element ${await fullScreen()}, expected ${expected}`));
    }
  }
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'stage', null,
                             { timeout: 5000 }).catch(() => fail('the full-screen button does not switch to full screen'));
  // Escape in full screen is the game's: Instructions, and Escape back to the menu.
  await key('ArrowDown');
  await key('Enter');
  if (!await untilShot(10, 'instructions', (file) => [440, 490, 540].every((i) => item(file, i) < 5)))
    fail('no instructions after Enter on "Instructions"');
  await key('Escape');
  if (await fullScreen() !== 'stage') fail('Escape left full screen');
  if (!await untilShot(15, 'menu-escape-full-screen', highlighted(440)))
    fail('Escape in full screen did not lead from the instructions back to the menu; keys ' +
         (await page.evaluate(() => window.velkaroSeen.keys.join())));
  await page.keyboard.press('F11');
  await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: 5000 })
    .catch(() => fail('F11 does not leave the full screen the button entered'));
  const locks = await page.evaluate(() => window.velkaroSeen.locks);
  const expectedLocks = [...Array(3)].flatMap(() => ['["Escape"]', 'unlock']);
  if (locks.join() !== expectedLocks.join())
    fail(`keyboard locks asked for: ${locks.join(', ') || 'none'}; expected ${expectedLocks.join(', ')}`);
  console.log('full screen: F11, Alt+Enter and the button switch the page to full screen and back; there the page ' +
              'keeps Escape (Keyboard Lock) and Escape reaches the game');

  await key('ArrowDown');
  if (!await untilShot(5, 'menu-down', highlighted(490))) fail('Down does not move the highlight to "Instructions"');
  await key('ArrowUp');
  if (!await untilShot(5, 'menu-up', highlighted(440))) fail('Up does not move the highlight back');
  console.log('menu: the highlight follows Down and Up');

  const hud = (file) => near(file, '400x30+0+0') > 100 && near(file, '220x130+0+465') > 200;
  await key('Enter');
  const play = await untilShot(10, 'play', hud);
  if (!play) fail('no HUD after Enter on "Start Game"');
  console.log(`play: HUD text pixels top ${near(play, '400x30+0+0')}, counts ${near(play, '220x130+0+465')}`);

  // Frame times of plain play, with no screenshot taken meanwhile (taking one stalls the
  // software renderer).
  const quiet = await page.evaluate(async () => {
    const from = Module._velkaro_frame_count();
    await new Promise((r) => setTimeout(r, 3000));
    const n = Module._velkaro_frame_count() - from;
    return Module.frameTimes().slice(-n);
  });
  console.log(`frame times of 3 s of play: ${describe(quiet)}`);

  // The page in the background: no frame runs; back in front, the first frame is an
  // ordinary one, not the time away.
  if (await musicPlaying() !== 1) fail(`${await musicPlaying()} music tracks playing in the game, not one`);
  const away = await page.evaluate(async () => {
    const playing = () => Object.values(Module.velkaroPlayers).filter((p) => !p.element.paused).length;
    window.dispatchEvent(new Event('blur'));
    await new Promise((r) => setTimeout(r, 200));
    const from = Module._velkaro_frame_count();
    await new Promise((r) => setTimeout(r, 1500));
    const during = Module._velkaro_frame_count() - from;
    const musicAway = playing();
    window.dispatchEvent(new Event('focus'));
    await new Promise((r) => setTimeout(r, 500));
    const after = Module._velkaro_frame_count() - from - during;
    return { during, after, first: Module.frameTimes().slice(-after)[0], musicAway, musicBack: playing() };
  });
  if (away.during !== 0) fail(`${away.during} frames ran while the page was in the background`);
  if (away.musicAway !== 0 || away.musicBack !== 1)
    fail(`music playing: ${away.musicAway} in the background, ${away.musicBack} back in front (0 and 1 expected)`);
  if (!(away.after > 0)) fail('no frame ran after the page came back');
  if (!(away.first < 0.5)) fail(`the first frame after coming back took ${away.first} s, the time away included`);
  console.log(`background: no frame and the music paused for 1.5 s away; back in front the music plays, ` +
              `${away.after} frames in 0.5 s, the first ${away.first.toFixed(4)} s`);

  // As a player does: pause, look for a planet, press the button on it and resume, so
  // the first running frame hit-tests where the screenshot saw it.
  const velocityShown = (file) => near(file, '380x30+420+0') > 200;
  let picked = 0;
  for (let attempt = 1; attempt <= 12 && !picked; ++attempt) {
    await key('p');
    const paused = await shot(`paused-${attempt}`);
    const planet = findPlanet(paused);
    if (planet) {
      await page.mouse.move(...at(...planet));
      await page.mouse.down();
      await key('p');
      await page.mouse.up();
      if (await untilShot(2, `picked-${attempt}`, velocityShown)) picked = attempt;
    } else {
      await key('p');
    }
    if (!picked) await page.waitForTimeout(800);
  }
  if (!picked) fail('no planet could be picked in 12 tries (screenshots paused-*.png)');
  console.log(`adjust orbit: "Selected Planets Velocity" shown after picking a planet on try ${picked}`);

  const before = path.join(out, 'velocity-before.png');
  execFileSync('convert', [await shot('velocity'), '-crop', '80x26+715+2', '+repage', before]);
  await page.mouse.wheel(0, -100);
  const changed = await untilShot(5, 'wheel', (file) => {
    const after = path.join(out, 'velocity-after.png');
    execFileSync('convert', [file, '-crop', '80x26+715+2', '+repage', after]);
    let differing = '0';
    try {
      execFileSync('compare', ['-metric', 'AE', before, after, 'null:'], { stdio: 'pipe' });
    } catch (e) {
      differing = e.stderr.toString().trim();
    }
    return Number(differing) > 20;
  });
  if (!changed) fail('the velocity shown did not change with a wheel notch');
  console.log('wheel: the velocity changed');

  // The click that brings the page back to the front lets nothing go, whether its press
  // comes before the focus or after it.
  for (const [n, focusFirst] of [[1, true], [2, false]]) {
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await page.waitForTimeout(200);
    await page.mouse.move(...at(700, 500));
    if (focusFirst) await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.mouse.down();
    if (!focusFirst) await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.mouse.up();
    await page.waitForTimeout(600);
    if (!velocityShown(await shot(`focus-click-${n}`)))
      fail(`the click that brought the page back (${focusFirst ? 'focus, then the press' : 'the press, then focus'}) ` +
           'let the planet go');
  }
  console.log('focus: the click that brings the page back, before or after the focus, keeps the planet');

  // A click in the black bars of a wide window is the game's: it lets the planet go.
  await page.setViewportSize({ width: 800 * SCALE + 400, height: 600 * SCALE + HELP_BAR });
  await page.waitForFunction(() => document.getElementById('canvas').getBoundingClientRect().left === 200);
  await page.mouse.click(100, 300 * SCALE);
  if (!await untilShot(5, 'released', (file) => near(file, '380x30+420+0') < 20))
    fail('a click in the black bar beside the picture did not let the planet go');
  await page.setViewportSize({ width: 800 * SCALE, height: 600 * SCALE + HELP_BAR });
  await page.waitForFunction(() => document.getElementById('canvas').getBoundingClientRect().left === 0);
  console.log('bars: a click in the black bar beside the picture let the planet go');

  const pausedText = (file) => near(file, '300x70+250+40') > 300;
  await key('p');
  if (!await untilShot(5, 'paused', pausedText)) fail('no PAUSED text after P');
  await key('p');
  if (!await untilShot(5, 'resumed', (file) => near(file, '300x70+250+40') < 50)) fail('still PAUSED after P');
  console.log('pause: P shows PAUSED and P again resumes');

  await key('Escape');
  if (!await untilShot(10, 'menu-again', highlighted(440))) fail('Escape does not lead back to the menu');
  console.log('Escape leads back to the main menu');

  const shaders = await page.evaluate(() => window.velkaroSeen.shaders);
  const low = shaders.filter((text) => !/^precision highp float;$/m.test(text) || /mediump|lowp/.test(text));
  if (!shaders.length || low.length)
    fail(`${low.length} of ${shaders.length} shader sources are not at high precision:\n${low.join('\n')}`);
  console.log(`shaders: all ${shaders.length} sources the page compiled are at high precision`);

  const times = await page.evaluate(() => Module.frameTimes());
  const count = await page.evaluate(() => Module._velkaro_frame_count());
  check();
  const under = times.filter((t) => t < Math.fround(0.01));
  console.log(`frame times of the whole session (last ${times.length} of ${count} frames, screenshots taken ` +
              `meanwhile): ${describe(times)}`);
  if (under.length) fail(`${under.length} frame times under 0.01 s (the least ${Math.min(...under)})`);

  await key('ArrowDown');
  await key('ArrowDown');
  if (!await untilShot(5, 'menu-exit', highlighted(540))) fail('"Exit" is not highlighted after Down, Down');
  await key('Enter');
  await page.waitForFunction(() => /Thanks for playing/.test(document.getElementById('status').textContent),
                             null, { timeout: 15000 })
    .catch(() => fail('Exit did not end the game on the page'));
  check();
  console.log('Exit ends the game: the page says so');

  // Every picture, sound and file of the game was found and decoded.
  const missing = log.filter((l) => /could not be decoded|Can't find|cannot find|cannot decode|Can't hold/.test(l));
  if (missing.length) fail(`the game's data did not all load:\n${missing.join('\n')}`);
  let raw = 0, gz = 0;
  for (const name of fs.readdirSync(site)) {
    const bytes = fs.readFileSync(path.join(site, name));
    raw += bytes.length;
    gz += zlib.gzipSync(bytes, { level: 6 }).length;
  }
  console.log(`download: ${(raw / 1e6).toFixed(2)} MB, ${(gz / 1e6).toFixed(2)} MB compressed with gzip -6; ${taken()} screenshots checked`);
}

const session = await openSite(site, { deviceScaleFactor: RATIO });
try {
  await main(session);
  console.log('PASS');
} catch (e) {
  console.error(`FAIL: ${e.message}`);
  process.exitCode = 1;
} finally {
  await session.close();
}
