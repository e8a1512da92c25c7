// What the Firefox and WebKitGTK tests share: an X display of their own (Xvfb), the two ways
// those browsers are driven (WebDriver BiDi over a WebSocket, which Firefox speaks itself, and
// classic WebDriver over HTTP, which WebKitWebDriver speaks) behind one small page interface,
// and screenshots of the page's canvas brought back to the 800 x 600 picture.
//
// A page here has: goto(url); evaluate(fn, ...args), fn run in the page (it may return a
// promise) with JSON arguments and result; actions(sources), W3C input actions, the same
// in both protocols; screenshot(), the viewport as PNG bytes; watched(), the page's
// problems and console lines so far ({ problems, log }); close().
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import WebSocket from 'ws';
import { freePort, fail, shotsUntil } from './browser.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits for a child process to end, at most MS milliseconds.
function ended(child, ms) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return Promise.race([new Promise((resolve) => child.once('exit', resolve)), sleep(ms)]);
}

// Ends CHILD: SIGTERM, then SIGKILL if it is still there after a few seconds.
async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  await ended(child, 5000);
  if (child.exitCode === null && child.signalCode === null) {
    child.kill('SIGKILL');
    await ended(child, 5000);
  }
}

// Xvfb on a free display number, which it writes to descriptor 3, and a PulseAudio server
// with only a null sink beside it, as a desktop has one: without an output a browser's Web
// Audio never runs (the game's music and sounds play through it). `sound` is the
// environment a browser finds that server by. stop() ends both.
export async function startDisplay() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'],
                     { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let errors = '';
  xvfb.stderr.on('data', (d) => { errors += d; });
  const number = await new Promise((resolve) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.once('exit', () => resolve(null));
    setTimeout(() => resolve(null), 10000);
  });
  if (!number) {
    await stop(xvfb);
    fail(`Xvfb did not start: ${errors.trim()}`);
  }
  const run = fs.mkdtempSync(path.join(os.tmpdir(), 'velkaro-pulse-'));
  const sound = { PULSE_SERVER: `unix:${run}/native`, PULSE_CLIENTCONFIG: path.join(run, 'client.conf') };
  fs.writeFileSync(sound.PULSE_CLIENTCONFIG, 'autospawn = no\n');
  const pulse = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
    '--disable-shm=yes', '-L', `module-native-protocol-unix socket=${run}/native auth-anonymous=1`,
    '-L', 'module-null-sink sink_name=test_sink'],
  { env: { ...process.env, HOME: run, XDG_RUNTIME_DIR: run, PULSE_RUNTIME_PATH: run }, stdio: 'ignore' });
  for (let i = 0; i < 100 && !fs.existsSync(`${run}/native`); ++i) await sleep(50);
  return {
    display: `:${number}`, sound,
    async stop() {
      await stop(pulse);
      await stop(xvfb);
      fs.rmSync(run, { recursive: true, force: true });
    },
  };
}

// Runs FN in the page with ARGS, awaiting a promise it returns; the result comes back as
// JSON text with either `value` or `error`. What both protocols evaluate.
function wrapped(fn) {
  return `async function (args) {
    try {
      const value = await (${fn})(...JSON.parse(args));
      return JSON.stringify({ value: value === undefined ? null : value });
    } catch (e) {
      return JSON.stringify({ error: String(e && e.stack || e) });
    }
  }`;
}

function unwrap(json) {
  const result = JSON.parse(json);
  if ('error' in result) fail(`in the page: ${result.error}`);
  return result.value;
}

// Firefox, started with a profile of its own and driven over WebDriver BiDi. HEADLESS runs it
// without a display; otherwise on DISPLAY. The page is watched as the Chromium tests watch
// theirs: an uncaught exception, a console error, a failed request, an HTTP error or a
// request to anywhere but ORIGIN is a problem.
export async function openFirefox({ origin, display, sound, headless, width, height }) {
  const port = await freePort();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velkaro-firefox-'));
  // Firefox's own traffic (updates, telemetry, safe browsing, network probes) is turned off.
  fs.writeFileSync(path.join(profile, 'user.js'), [
    ['app.update.enabled', false], ['browser.safebrowsing.malware.enabled', false],
    ['browser.safebrowsing.phishing.enabled', false], ['datareporting.policy.dataSubmissionEnabled', false],
    ['toolkit.telemetry.enabled', false], ['network.captive-portal-service.enabled', false],
    ['network.connectivity-service.enabled', false], ['browser.shell.checkDefaultBrowser', false],
  ].map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`).join(''));
  const args = ['--remote-debugging-port', String(port), '--profile', profile, '--no-remote', '--new-instance'];
  if (headless) args.push('--headless');
  const env = { ...process.env, ...sound, MOZ_CRASHREPORTER_DISABLE: '1' };
  if (display) env.DISPLAY = display;
  else delete env.DISPLAY;
  const firefox = spawn(process.env.FIREFOX || 'firefox-esr', [...args, 'about:blank'],
                        { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let output = '';
  firefox.stderr.on('data', (d) => { output += d; });
  const close = async () => {
    await stop(firefox);
    fs.rmSync(profile, { recursive: true, force: true });
  };
  try {
    const end = Date.now() + 60000;
    while (!/WebDriver BiDi listening on ws:/.test(output)) {
      if (firefox.exitCode !== null || Date.now() > end) fail(`Firefox did not start: ${output.trim()}`);
      await sleep(100);
    }
    const page = await bidiPage(`ws://127.0.0.1:${port}/session`, origin, width, height);
    return { ...page, name: 'Firefox', async close() { await page.close(); await close(); } };
  } catch (e) {
    await close();
    throw e;
  }
}

async function bidiPage(url, origin, width, height) {
  const ws = new WebSocket(url);
  await new Promise((resolve, reject) => { ws.once('open', resolve); ws.once('error', reject); });
  let next = 0;
  const waiting = new Map();
  const problems = [];
  const log = [];
  const own = (u) => u.startsWith(origin + '/') || u.startsWith('blob:' + origin + '/');
  ws.on('message', (data) => {
    const m = JSON.parse(data);
    if (m.id !== undefined && waiting.has(m.id)) {
      const { resolve, reject, method } = waiting.get(m.id);
      waiting.delete(m.id);
      if (m.type === 'error') reject(new Error(`${method}: ${m.error}: ${m.message}`));
      else resolve(m.result);
    } else if (m.method === 'log.entryAdded') {
      const e = m.params;
      log.push(`${e.level}: ${e.text}`);
      if (e.type === 'javascript') problems.push(`page error: ${e.text}`);
      else if (e.level === 'error') problems.push(`console error: ${e.text}`);
    } else if (m.method === 'network.beforeRequestSent') {
      if (!own(m.params.request.url)) problems.push(`request outside the page's server: ${m.params.request.url}`);
    } else if (m.method === 'network.responseCompleted') {
      if (m.params.response.status >= 400) problems.push(`HTTP ${m.params.response.status} for ${m.params.request.url}`);
    } else if (m.method === 'network.fetchError') {
      // The music element drops its own read of a track the page holds in memory when the
      // game pauses; that is not a fault.
      const u = m.params.request.url;
      if (u.startsWith('blob:' + origin + '/')) log.push(`aborted: ${u}`);
      else problems.push(`request failed (${m.params.errorText}): ${u}`);
    }
  });
  ws.on('close', () => {
    for (const { reject } of waiting.values()) reject(new Error('the browser closed the connection'));
    waiting.clear();
  });
  const send = (method, params = {}) => new Promise((resolve, reject) => {
    const id = ++next;
    waiting.set(id, { resolve, reject, method });
    ws.send(JSON.stringify({ id, method, params }));
  });

  await send('session.new', { capabilities: {} });
  const { contexts } = await send('browsingContext.getTree', {});
  const context = contexts[0].context;
  await send('session.subscribe', {
    events: ['log.entryAdded', 'network.beforeRequestSent', 'network.responseCompleted', 'network.fetchError'],
    contexts: [context],
  });
  await send('browsingContext.setViewport', { context, viewport: { width, height } });
  return {
    watched: async () => ({ problems, log }),
    async goto(u) { await send('browsingContext.navigate', { context, url: u, wait: 'complete' }); },
    async evaluate(fn, ...args) {
      const r = await send('script.callFunction', {
        functionDeclaration: wrapped(fn), awaitPromise: true, target: { context },
        arguments: [{ type: 'string', value: JSON.stringify(args) }],
      });
      if (r.type === 'exception') fail(`in the page: ${r.exceptionDetails.text}`);
      return unwrap(r.result.value);
    },
    async actions(sources) { await send('input.performActions', { context, actions: sources }); },
    async screenshot() {
      return Buffer.from((await send('browsingContext.captureScreenshot', { context })).data, 'base64');
    },
    async close() {
      await send('session.end').catch(() => {});
      ws.close();
    },
  };
}

// Runs in the page once it has loaded: uncaught exceptions, rejected promises nobody
// handles and console errors become problems; console lines go to the log.
function watchInPage() {
  if (window.velkaroWatch) return;
  const w = window.velkaroWatch = { problems: [], log: [] };
  window.addEventListener('error', (e) => w.problems.push(`page error: ${e.message}`));
  window.addEventListener('unhandledrejection', (e) => w.problems.push(`page error: ${e.reason}`));
  for (const level of ['log', 'info', 'warn', 'error']) {
    const original = console[level].bind(console);
    console[level] = (...args) => {
      const text = args.map(String).join(' ');
      w.log.push(`${level}: ${text}`);
      if (level === 'error') w.problems.push(`console error: ${text}`);
      original(...args);
    };
  }
}

// Where Debian puts MiniBrowser: /usr/lib/ARCH/webkit2gtk-VERSION/MiniBrowser.
function miniBrowser() {
  for (const arch of fs.readdirSync('/usr/lib', { withFileTypes: true }).filter((d) => d.isDirectory())) {
    const folder = path.join('/usr/lib', arch.name);
    for (const webkit of fs.readdirSync(folder).filter((name) => name.startsWith('webkit2gtk-4.'))) {
      const binary = path.join(folder, webkit, 'MiniBrowser');
      if (fs.existsSync(binary)) return binary;
    }
  }
  return null;
}

// MiniBrowser, WebKitGTK's own small browser, driven by WebKitWebDriver over classic
// WebDriver on DISPLAY. Classic WebDriver tells nothing of the page's console, and
// MiniBrowser's console output is not written for the pages it opens for the driver, so
// the page is watched from inside from the moment it has loaded (see watchInPage): a fault
// while it loads shows as a cover without the play button.
export async function openWebKit({ display, sound, width, height }) {
  const binary = process.env.WEBKIT_BROWSER || miniBrowser();
  if (!binary) fail('no MiniBrowser (Debian package libwebkit2gtk-4.1-0)');
  const port = await freePort();
  // A process group of its own: the browser and its web processes, which the driver starts,
  // end with it even when the driver no longer answers (left behind, a web process went on
  // drawing at full speed after the test).
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, ...sound, DISPLAY: display }, stdio: 'ignore', detached: true,
  });
  const base = `http://127.0.0.1:${port}`;
  async function call(method, where, body) {
    const r = await fetch(base + where, {
      method, headers: { 'content-type': 'application/json' }, body: body && JSON.stringify(body),
    });
    const j = await r.json();
    if (j.value && j.value.error) fail(`WebDriver ${method} ${where}: ${j.value.error}: ${j.value.message}`);
    return j.value;
  }
  let session = null;
  const close = async () => {
    if (session) await call('DELETE', `/session/${session}`).catch(() => {});
    await stop(driver);
    try {
      process.kill(-driver.pid, 'SIGKILL');
    } catch {
      // the group has ended already
    }
  };
  try {
    for (let up = false, tries = 0; !up; ++tries) {
      if (tries === 100 || driver.exitCode !== null) fail('WebKitWebDriver did not start');
      up = await fetch(`${base}/status`).then((r) => r.ok, () => false);
      if (!up) await sleep(100);
    }
    session = (await call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
    })).sessionId;
    const at = `/session/${session}`;
    await call('POST', `${at}/window/rect`, { width, height });
    const page = {
      name: 'WebKitGTK',
      async goto(u) {
        await call('POST', `${at}/url`, { url: u });
        await page.evaluate(watchInPage);
      },
      async evaluate(fn, ...args) {
        return unwrap(await call('POST', `${at}/execute/async`, {
          script: `(${wrapped(fn)})(arguments[0]).then(arguments[1]);`, args: [JSON.stringify(args)],
        }));
      },
      watched: () => page.evaluate(() => window.velkaroWatch || { problems: [], log: [] }),
      async actions(sources) { await call('POST', `${at}/actions`, { actions: sources }); },
      async screenshot() { return Buffer.from(await call('GET', `${at}/screenshot`), 'base64'); },
      close,
    };
    return page;
  } catch (e) {
    await close();
    throw e;
  }
}

// Fails with PAGE's problems so far, if it has any.
export async function noProblems(page) {
  const { problems } = await page.watched();
  if (problems.length) fail(problems.join('\n'));
}

// Screenshots of the page's canvas in FOLDER, brought back to the 800 x 600 picture, and the
// canvas's place on the viewport. shot(name) takes one and gives its file; untilShot(seconds,
// name, test) takes them until test(file) holds and gives the file, or null once SECONDS
// have passed; a page problem ends it at once.
export async function canvasOf(page, folder) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, ratio: window.devicePixelRatio };
  });
  const crop = [box.width, box.height, box.x, box.y].map((v) => Math.round(v * box.ratio));
  let count = 0;
  async function shot(name) {
    const file = path.join(folder, `${name}.png`);
    fs.writeFileSync(file, await page.screenshot());
    execFileSync('convert', [file, '-crop', `${crop[0]}x${crop[1]}+${crop[2]}+${crop[3]}`, '+repage',
                             '-resize', '800x600!', file]);
    ++count;
    return file;
  }
  const untilShot = shotsUntil(shot, () => noProblems(page));
  // The viewport point of (x, y) on the 800 x 600 picture.
  const at = (x, y) => [Math.round(box.x + (x * box.width) / 800), Math.round(box.y + (y * box.height) / 600)];
  return { box, shot, untilShot, at, taken: () => count };
}

// W3C input: a key held long enough for a frame to see it; the mouse moved to (x, y) on the
// viewport, pressed, let go or clicked there; a click on the middle of the page's element ID.
export function input(page) {
  const keys = { ArrowDown: '\uE015', ArrowUp: '\uE013', Enter: '\uE007', Escape: '\uE00C' };
  const mouse = (steps) => page.actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: steps }]);
  const move = (x, y) => ({ type: 'pointerMove', origin: 'viewport', x, y, duration: 0 });
  const click = (x, y) => mouse([move(x, y), { type: 'pointerDown', button: 0 }, { type: 'pause', duration: 60 },
                                 { type: 'pointerUp', button: 0 }]);
  return {
    async key(name) {
      const value = keys[name] || name;
      await page.actions([{ type: 'key', id: 'keyboard', actions: [
        { type: 'keyDown', value }, { type: 'pause', duration: 120 }, { type: 'keyUp', value },
        { type: 'pause', duration: 120 }] }]);
    },
    down: (x, y) => mouse([move(x, y), { type: 'pointerDown', button: 0 }]),
    up: (x, y) => mouse([move(x, y), { type: 'pointerUp', button: 0 }]),
    click,
    async press(id) {
      const [x, y] = await page.evaluate((element) => {
        const r = document.getElementById(element).getBoundingClientRect();
        return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];
      }, id);
      await click(x, y);
    },
  };
}
