// The browser version played with a gamepad in headless Chromium. The page's
// navigator.getGamepads is replaced by one that returns test pads, plugged in and pulled out
// with gamepadconnected and gamepaddisconnected events. A pad of the standard layout plays:
// the D-pad and the stick move through the menu (held, the D-pad repeats), A starts a game and
// held on it picks nothing, the mouse and the stick take turns with the pointer, Start pauses
// and resumes, A picks a planet, the right trigger changes its velocity, the pad pulled out with the trigger held
// leaves the velocity as it was, plugged in again A lets the planet go and B leads back to
// the menu. A pad of another layout is left alone with one line in the log.
//
// Usage: node gamepad.mjs SITE_FOLDER OUT_FOLDER
import { SCALE, TEXT, fail, siteAndOutput, openSite, canvasShots, near, textDiffers, findPlanet } from './browser.mjs';

const [site, out] = siteAndOutput('gamepad.mjs');

// Buttons and axes of the standard layout.
const A = 0, B = 1, RT = 7, START = 9, UP = 12, DOWN = 13;
const STICK_X = 0, STICK_Y = 1;

// Runs in the page before its scripts: test pads in place of the browser's.
function fakeGamepads() {
  const pads = [];
  // A tap lasts exactly one read of the pads (the game reads them once a frame): what is
  // queued now is undone at the read after the next one.
  let undoLater = [], undoNow = [];
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true,
    value: () => {
      undoNow.forEach((undo) => undo());
      undoNow = undoLater;
      undoLater = [];
      if (window.testPads.repeat) window.testPads.repeat();
      return pads.slice();
    },
  });
  const announce = (type, pad) => {
    const event = new Event(type);
    event.gamepad = pad;
    window.dispatchEvent(event);
  };
  window.testPads = {
    plug(index, id, mapping) {
      pads[index] = {
        id, index, mapping, connected: true, timestamp: performance.now(), axes: [0, 0, 0, 0],
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
      };
      announce('gamepadconnected', pads[index]);
    },
    pull(index) {
      const pad = pads[index];
      pads[index] = null;
      pad.connected = false;
      announce('gamepaddisconnected', pad);
    },
    button(index, button, value) {
      const b = pads[index].buttons[button];
      b.value = value;
      b.pressed = b.touched = value > 0.5;
    },
    axis(index, axis, value) { pads[index].axes[axis] = value; },
    tapButton(index, button) {
      this.button(index, button, 1);
      undoLater.push(() => this.button(index, button, 0));
    },
    // Holds a button until the game has had time for exactly one repeat: the first read
    // presses, the first read from the third on with 0.4 s held presses again, and the read
    // after that lets go. The frame times are the page's own figures, the newest last.
    holdForOneRepeat(index, button) {
      let reads = 0, heldFor = 0, letGo = false;
      this.button(index, button, 1);
      this.repeat = () => {
        if (letGo) {
          this.button(index, button, 0);
          this.repeat = null;
          return;
        }
        if (reads++ > 0) heldFor += Module.frameTimes().at(-1);
        letGo = reads >= 3 && heldFor >= 0.4;
      };
    },
    tapAxis(index, axis, value) {
      this.axis(index, axis, value);
      undoLater.push(() => this.axis(index, axis, 0));
    },
  };
}

async function main() {
  const session = await openSite(site);
  const { page, origin, log, check } = session;
  try {
    await page.addInitScript(fakeGamepads);
    const { canvas, shot, untilShot } = canvasShots(page, out, check);
    const button = (b, value, pad = 0) => page.evaluate(([p, b, v]) => testPads.button(p, b, v), [pad, b, value]);
    const axis = (a, value, pad = 0) => page.evaluate(([p, a, v]) => testPads.axis(p, a, v), [pad, a, value]);
    // Waits until N more frames have run: the pad is read once a frame, and frames of the
    // software renderer under load can be far apart.
    const frames = (n) => page.evaluate(async (n) => {
      const from = Module._velkaro_frame_count();
      while (Module._velkaro_frame_count() < from + n) await new Promise((r) => setTimeout(r, 10));
    }, n);
    // A button held for exactly one frame (held longer, a direction repeats when frames are
    // slow), then let go for a frame.
    async function tap(b) {
      await page.evaluate((b) => testPads.tapButton(0, b), b);
      await frames(3);
    }

    await page.goto(origin + '/');
    const box = await canvas.boundingBox();
    const at = (x, y) => [box.x + x * SCALE, box.y + y * SCALE];
    await page.waitForSelector('#play:not([hidden])', { timeout: 60000 });
    await page.click('#play');

    const item = (file, y) => near(file, `300x36+250+${y - 5}`, TEXT, 8);
    const highlighted = (y) => (file) => [440, 490, 540].every((i) => (i === y ? item(file, i) > 50 : item(file, i) < 5));
    if (!await untilShot(30, 'menu', highlighted(440))) fail('no main menu with "Start Game" highlighted');

    // A standard pad and one of another layout.
    await page.evaluate(() => {
      testPads.plug(0, 'Velkaro test pad', 'standard');
      testPads.plug(1, 'Velkaro odd pad', '');
    });
    await page.waitForTimeout(1000);
    const lines = (re) => log.filter((l) => re.test(l)).length;
    if (lines(/Gamepad connected: Velkaro test pad/) !== 1) fail(`the standard pad's connection logged ${lines(/Gamepad connected: Velkaro test pad/)} times, not once`);
    if (lines(/Gamepad ignored.*Velkaro odd pad/) !== 1) fail(`the other pad logged ${lines(/Gamepad ignored.*Velkaro odd pad/)} times, not once`);
    if (lines(/Gamepad connected: Velkaro odd pad/)) fail('the pad of another layout was taken');
    console.log('pads: the standard one connected, the other ignored with one log line');

    await tap(DOWN);
    if (!await untilShot(5, 'menu-dpad-down', highlighted(490))) fail('D-pad down does not move the highlight');
    await page.evaluate((a) => testPads.tapAxis(0, a, -0.8), STICK_Y);
    await frames(3);
    if (!await untilShot(5, 'menu-stick-up', highlighted(440))) fail('the stick up past half does not move the highlight');
    // Held, the D-pad repeats: from "Start Game" one press and its repeat reach "Exit".
    await page.evaluate((b) => testPads.holdForOneRepeat(0, b), DOWN);
    await page.waitForFunction(() => !testPads.repeat, null, { timeout: 30000 });
    if (!await untilShot(5, 'menu-repeat', highlighted(540))) fail('D-pad down held did not repeat once');
    for (let i = 0; i < 3 && !highlighted(440)(await shot('menu-back')); ++i) await tap(UP);
    if (!highlighted(440)(await shot('menu-back'))) fail('the D-pad does not go back to "Start Game"');
    console.log('menu: D-pad and stick move the highlight; held, the D-pad repeats');

    // A held from the menu into the game picks nothing there.
    const velocityShown = (file) => near(file, '380x30+420+0') > 200;
    const hud = (file) => near(file, '400x30+0+0') > 100 && near(file, '220x130+0+465') > 200;
    await button(A, 1);
    if (!await untilShot(10, 'play', hud)) fail('no HUD after A on "Start Game"');
    const held = await untilShot(1.5, 'play-a-held', velocityShown);
    if (held) fail('A held from the menu picked a planet');
    await button(A, 0);

    const pausedText = (file) => near(file, '300x70+250+40') > 300;

    // Mouse and pad take turns with the pointer, paused, so only the cursor moves: the mouse's
    // motion puts it where the mouse is, the stick moves it on from there, a click of the mouse
    // where it rests does not take it back, and the mouse's next motion does.
    await tap(START);
    const first = await untilShot(3, 'turns-paused', pausedText);
    if (!first) fail('Start does not pause');
    // How many pixels of the cursor's light fill lie just inside its tip at (x, y).
    const cursorFill = (file, x, y) => near(file, `12x12+${x + 1}+${y + 3}`, 'rgb(200,240,255)', 15);
    // Whether the cursor's tip is at `spot` on `file` and not on `without` (the same paused
    // scene, so planets and texts cancel out).
    const cursorMoved = (file, without, [x, y]) => cursorFill(file, x, y) - cursorFill(without, x, y) >= 20;
    const mouseSpot = [200, 150], edgeSpot = [0, 150], nextSpot = [300, 200];
    await page.mouse.move(...at(...mouseSpot));
    await frames(3);
    const byMouse = await shot('turns-mouse');
    await axis(STICK_X, -1);
    await frames(40);
    await axis(STICK_X, 0);
    await frames(3);
    const byPad = await shot('turns-pad');
    if (!cursorMoved(byMouse, byPad, mouseSpot) || !cursorMoved(byPad, byMouse, edgeSpot))
      fail('the mouse put the pointer at 200,150 and the stick held left did not move it on to the edge (turns-*.png)');
    await page.mouse.down();
    await page.mouse.up();
    await frames(3);
    const clicked = await shot('turns-click');
    if (!cursorMoved(clicked, byMouse, edgeSpot)) fail('a click of the mouse at rest took the pointer back (turns-click.png)');
    await page.mouse.move(...at(...nextSpot));
    await frames(3);
    const movedAgain = await shot('turns-mouse-again');
    if (!cursorMoved(movedAgain, clicked, nextSpot) || !cursorMoved(clicked, movedAgain, edgeSpot))
      fail('the mouse moved to 300,200 did not take the pointer there (turns-mouse-again.png)');
    await tap(START);
    if (!await untilShot(3, 'turns-resumed', (file) => !pausedText(file))) fail('Start does not resume');
    console.log('pointer: the mouse puts it where it is, the stick moves it on, a click at rest leaves it, a motion takes it');

    // Start pauses; the mouse takes the pointer onto a planet; Start resumes and A picks it.
    let picked = 0;
    for (let attempt = 1; attempt <= 12 && !picked; ++attempt) {
      await tap(START);
      const paused = await untilShot(3, `paused-${attempt}`, pausedText);
      if (!paused) fail('Start does not pause');
      const planet = findPlanet(paused);
      if (planet) await page.mouse.move(...at(...planet));
      // A on the frame after the one that resumes: the planet has hardly moved.
      await button(START, 1);
      await frames(1);
      if (planet) await button(A, 1);
      await frames(2);
      await button(START, 0);
      await button(A, 0);
      if (planet && await untilShot(2, `picked-${attempt}`, velocityShown)) picked = attempt;
      if (!picked) await page.waitForTimeout(800);
    }
    if (!picked) fail('A picked no planet in 12 tries (screenshots paused-*.png)');
    console.log(`Start pauses and resumes; A picked a planet on try ${picked}`);

    // The right trigger past half changes the velocity; pulled out with the trigger held, the
    // pad lets go of it and the velocity stays as it is, the planet still picked.
    const velocity = '80x26+715+2';
    const before = await shot('velocity-before');
    await button(RT, 0.9);
    await frames(8);
    await page.evaluate(() => testPads.pull(0));
    await frames(2);
    const pulled = await shot('pulled');
    await frames(8);
    const later = await shot('pulled-later');
    const changed = textDiffers(before, pulled, velocity);
    const moved = textDiffers(pulled, later, velocity);
    if (!velocityShown(pulled) || !velocityShown(later)) fail('the planet was let go (pulled.png, pulled-later.png)');
    if (changed <= 20) fail(`the velocity shown did not change with the right trigger (${changed} pixels)`);
    if (moved > 20) fail(`the velocity still changed after the pad was pulled out (${moved} pixels)`);
    if (lines(/Gamepad disconnected: Velkaro test pad/) !== 1) fail('no log line for the pad pulled out');
    console.log(`right trigger: the velocity changed (${changed} pixels); pulled out mid-game with it held, ` +
                `the planet stays picked and the velocity stays (${moved} pixels)`);

    // Plugged in again: A lets the planet go, B leads back to the menu.
    await page.evaluate(() => testPads.plug(0, 'Velkaro test pad', 'standard'));
    await tap(A);
    if (!await untilShot(5, 'released', (file) => !velocityShown(file))) fail('A on the pad plugged in again did not let the planet go');
    await tap(B);
    if (!await untilShot(10, 'menu-again', highlighted(440))) fail('B does not lead back to the menu');
    console.log('plugged in again: A lets the planet go, B leads back to the menu');
    check();
  } finally {
    await session.close();
  }
}

try {
  await main();
  console.log('PASS');
} catch (e) {
  console.error(`FAIL: ${e.message}`);
  process.exitCode = 1;
}
