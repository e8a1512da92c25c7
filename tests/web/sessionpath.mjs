// The session path every browser plays, told from screenshots of the canvas: the cover with
// its progress bar and "Click to play", the main menu whose highlight follows Down and Up,
// Enter starting a game with its HUD, a planet picked where a paused screenshot shows it
// ("Selected Planets Velocity"), a click letting it go, P pausing and resuming, and Escape
// back to the menu; a page problem anywhere fails it. PAGE is a page of webdriver.mjs.
import { TEXT, fail, near, findPlanet } from './browser.mjs';
import { canvasOf, input, noProblems } from './webdriver.mjs';

// What the screenshots show: the menu with the item at Y highlighted, the HUD, the velocity
// of a selected planet, the PAUSED text.
const item = (file, y) => near(file, `300x36+250+${y - 5}`, TEXT, 8);
const highlighted = (y) => (file) => [440, 490, 540].every((i) => (i === y ? item(file, i) > 50 : item(file, i) < 5));
// The counts at the bottom left are drawn running and paused; the time multiplier at the
// top only while the game runs.
const counts = (file) => near(file, '220x130+0+465') > 200;
const velocityShown = (file) => near(file, '380x30+420+0') > 200;
const pausedShown = (file) => near(file, '300x70+250+40') > 300;
const gameOver = (file) => near(file, '300x70+250+40', 'rgb(200,0,0)', 15) > 300;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Plays the path on PAGE at ORIGIN, screenshots in OUT, and says what it saw as it goes, a
// line a step, each line after NAME (so a run that fails shows how far it came).
export async function playPath(page, origin, out, name) {
  const started = Date.now();
  const step = (text) => console.log(`${name}: ${((Date.now() - started) / 1000).toFixed(1)} s: ${text}`);
  await page.goto(origin + '/');
  let cover = null;
  for (const end = Date.now() + 90000; !cover; await sleep(250)) {
    cover = await page.evaluate(() => {
      const shown = (id) => !document.getElementById(id).hidden;
      return shown('play') ? { bar: document.getElementById('fill').style.width, install: shown('install'),
                               iosHint: shown('ios-hint'), status: document.getElementById('status').textContent } : null;
    });
    await noProblems(page);
    if (!cover && Date.now() > end)
      fail(`no play button after 90 s; the cover says "${await page.evaluate(() => document.getElementById('status').textContent)}"`);
  }
  if (cover.bar !== '100%') fail(`the progress bar stands at ${cover.bar} when the game is ready`);
  // Neither browser offers to install a page, and neither is a phone's Safari.
  if (cover.install || cover.iosHint) fail(`the cover shows ${cover.install ? 'an Install button' : 'the iOS line'}`);
  step(`cover: "${cover.status}", the bar full, "Click to play" shown, no Install button`);

  const { shot, untilShot, at, taken } = await canvasOf(page, out);
  const { key, down, up, click, press } = input(page);
  await press('play');
  if (!await untilShot(60, 'menu', highlighted(440))) fail('no main menu with "Start Game" highlighted');
  step('menu with "Start Game" highlighted');
  // The click let the page start sound: the menu's music plays. A software-drawn page on a
  // busy machine may take a while to fetch and start the track.
  let music = 0;
  for (const end = Date.now() + 20000; !music && Date.now() < end; await sleep(250)) {
    music = await page.evaluate(() => Object.values(Module.velkaroPlayers || {})
      .filter((p) => !p.element.paused && p.element.currentTime > 0).length);
  }
  if (!music) fail('no menu music playing 20 s after the menu showed');
  step('the menu music playing');

  await key('ArrowDown');
  if (!await untilShot(10, 'menu-down', highlighted(490))) fail('Down does not move the highlight to "Instructions"');
  await key('ArrowUp');
  if (!await untilShot(10, 'menu-up', highlighted(440))) fail('Up does not move the highlight back');
  step('the highlight follows Down and Up');

  // A software-drawn page takes seconds for a screenshot (WebKitGTK up to 20 s on a busy
  // machine) while the game runs on, and a game left alone runs out of planets within a
  // minute or two: the game is paused as soon as its HUD shows, and a game seen lost is
  // left for a new one, as a player would.
  const startGame = async (name) => {
    await key('Enter');
    if (!await untilShot(20, name, counts)) fail('no game with its HUD after Enter on "Start Game"');
    await key('p');
  };
  await startGame('play');
  step('a game with its HUD');

  // As a player does: pause, find a planet, press the button on it and resume, so that the
  // first running frame hit-tests where the screenshot saw it.
  let picked = 0;
  let lost = 0;
  for (let attempt = 1; attempt <= 12 && !picked; ++attempt) {
    let paused = await shot(`paused-${attempt}`);
    if (gameOver(paused)) {
      ++lost;
      await key('Escape');
      if (!await untilShot(20, `menu-${attempt}`, highlighted(440))) fail('Escape does not lead from GAMEOVER to the menu');
      await startGame(`play-${attempt}`);
      paused = await shot(`paused-${attempt}`);
    }
    if (!pausedShown(paused)) {
      await key('p');
      paused = await shot(`paused-${attempt}`);
    }
    const planet = pausedShown(paused) && findPlanet(paused);
    if (planet) {
      await down(...at(...planet));
      await key('p');
      await up(...at(...planet));
      if (await untilShot(3, `picked-${attempt}`, velocityShown)) picked = attempt;
    } else if (pausedShown(paused)) {
      await key('p');  // no planet in sight (behind the PAUSED text, say): on for a while
    }
    if (!picked) await sleep(800);
  }
  if (!picked) fail('no planet could be picked in 12 tries (screenshots paused-*.png)');
  await click(...at(700, 500));
  if (!await untilShot(10, 'released', (file) => near(file, '380x30+420+0') < 20)) fail('a click did not let the planet go');
  step(`a planet picked on try ${picked} ("Selected Planets Velocity")${lost ? `, after ${lost} game(s) lost while the test looked` : ''}; a click let it go`);

  await key('p');
  if (!await untilShot(10, 'paused', pausedShown)) fail('no PAUSED text after P');
  await key('p');
  if (!await untilShot(10, 'resumed', (file) => near(file, '300x70+250+40') < 50)) fail('still PAUSED after P');
  step('P shows PAUSED and P again resumes');

  await key('Escape');
  if (!await untilShot(20, 'menu-again', highlighted(440))) fail('Escape does not lead back to the menu');
  step('Escape leads back to the main menu');

  await noProblems(page);
  const { log } = await page.watched();
  const missing = log.filter((l) => /could not be decoded|Can't find|cannot find|cannot decode|Can't hold/.test(l));
  if (missing.length) fail(`the game's data did not all load:\n${missing.join('\n')}`);
  const offline = await page.evaluate(() => !document.getElementById('offline').hidden);
  step(`no page problem; ${taken()} screenshots checked; the cover ${offline ? 'said' : 'did not say'} "Ready to play offline"`);
}
