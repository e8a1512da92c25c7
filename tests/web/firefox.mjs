// The browser version in Firefox ESR. Headless, Firefox here offers no WebGL 2, and the
// cover must say so in words instead of starting a game it cannot draw; on a display of its
// own (Xvfb, drawing with Mesa's software GL) it plays the session path of sessionpath.mjs.
// Driven over WebDriver BiDi, which Firefox speaks itself.
//
// Usage: node firefox.mjs SITE_FOLDER OUT_FOLDER
import path from 'node:path';
import fs from 'node:fs';
import { SCALE, HELP_BAR, fail, siteAndOutput, startServer } from './browser.mjs';
import { startDisplay, openFirefox, input, noProblems } from './webdriver.mjs';
import { playPath } from './sessionpath.mjs';

const [site, out] = siteAndOutput('firefox.mjs');
const size = { width: 800 * SCALE, height: 600 * SCALE + HELP_BAR };
const [server, origin] = await startServer(site);
let display = null;
try {
  let started = Date.now();
  const headless = await openFirefox({ origin, headless: true, ...size });
  try {
    await headlessCover(headless);
  } finally {
    await headless.close();
  }
  console.log(`headless Firefox done in ${((Date.now() - started) / 1000).toFixed(1)} s`);

  started = Date.now();
  display = await startDisplay();
  const page = await openFirefox({ origin, display: display.display, ...size });
  try {
    const folder = path.join(out, 'xvfb');
    fs.mkdirSync(folder);
    await playPath(page, origin, folder, 'Firefox');
  } finally {
    await page.close();
  }
  console.log(`Firefox on Xvfb done in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  console.log('PASS');
} catch (e) {
  console.error(`FAIL: ${e.message}`);
  process.exitCode = 1;
} finally {
  if (display) await display.stop();
  server.kill();
}

// Headless Firefox: the page loads to "Click to play"; the click gets the cover's words about
// WebGL 2 instead of a game, with no "Play again" and no thanks for a game never played.
async function headlessCover(page) {
  await page.goto(origin + '/');
  const cover = () => page.evaluate(() => ({
    status: document.getElementById('status').textContent,
    play: !document.getElementById('play').hidden,
    again: !document.getElementById('again').hidden,
    shown: !document.getElementById('cover').hidden,
  }));
  const until = async (seconds, test) => {
    for (const end = Date.now() + seconds * 1000; ; await new Promise((r) => setTimeout(r, 250))) {
      const now = await cover();
      await noProblems(page);
      if (test(now) || Date.now() > end) return now;
    }
  };
  const ready = await until(60, (c) => c.play);
  if (!ready.play) fail(`headless: no play button after 60 s; the cover says "${ready.status}"`);
  await input(page).press('play');
  const after = await until(20, (c) => !c.play && /WebGL 2/.test(c.status));
  if (!after.shown || !/WebGL 2/.test(after.status) || /Thanks/.test(after.status) || after.again)
    fail(`headless: after the click the cover ${after.shown ? 'shows' : 'is hidden'}, says "${after.status}"` +
         `${after.again ? ' with a button' : ''}; expected the words on WebGL 2 alone`);
  console.log(`headless Firefox (no WebGL 2): the cover says "${after.status}"`);
}
