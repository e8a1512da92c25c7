// The browser version in WebKitGTK, Safari's engine: MiniBrowser on a display of its own
// (Xvfb, drawing with Mesa's software GL) plays the session path of sessionpath.mjs, driven
// by WebKitWebDriver over classic WebDriver.
//
// Usage: node webkit.mjs SITE_FOLDER OUT_FOLDER
import { HELP_BAR, siteAndOutput, startServer } from './browser.mjs';
import { startDisplay, openWebKit } from './webdriver.mjs';
import { playPath } from './sessionpath.mjs';

const [site, out] = siteAndOutput('webkit.mjs');
const started = Date.now();
const [server, origin] = await startServer(site);
const display = await startDisplay();
try {
  // The picture at its own size: drawn by software GL at the device's pixels, a larger canvas
  // slows WebKitGTK's page so much on a busy machine that its driver stops answering.
  const page = await openWebKit({ display: display.display, sound: display.sound, width: 800, height: 600 + HELP_BAR });
  try {
    await playPath(page, origin, out, 'WebKitGTK');
  } finally {
    await page.close();
  }
  console.log(`WebKitGTK on Xvfb done in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  console.log('PASS');
} catch (e) {
  console.error(`FAIL: ${e.message}`);
  process.exitCode = 1;
} finally {
  await display.stop();
  server.kill();
}
