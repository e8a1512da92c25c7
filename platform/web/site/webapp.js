// The page as an installable web app: it runs the page's scripts and downloads the program
// and the data with real progress, checks that everything is of the page's build before the
// game may start, keeps the files for offline play, lets a newer build take over only while
// the page loads, downloads the music while the game runs, and offers to install the game.
(function () {
  'use strict';
  const build = /*@VELKARO_BUILD@*/null;
  // emscripten's Module, made by boot.js once the page's scripts ran.
  let Module = null;
  const base = new URL('./', location.href).href;
  const byId = (id) => document.getElementById(id);
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const worker = window.isSecureContext && 'serviceWorker' in navigator ? navigator.serviceWorker : null;
  let tapped = false;
  let reloading = false;
  let updating = false;
  let runtimeReady = false;
  let updatesSettled = false;
  let started = false;

  function stop(text) {
    byId('bar').hidden = true;
    byId('play').hidden = true;
    byId('status').textContent = text;
  }

  // The page, its program or its data do not belong together (a site updated while the
  // page loaded, a cache answering with an old file): load the page once more, then give up.
  const reloadedKey = 'velkaro-reloaded-' + build.id;
  function mixed(what) {
    console.warn(`Not of build ${build.id}: ${what}`);
    if (!sessionStorage.getItem(reloadedKey)) {
      sessionStorage.setItem(reloadedKey, '1');
      reloading = true;
      location.reload();
      return;
    }
    stop('The game files on the server do not match this page. Reload the page in a moment.');
  }

  // Updates: at each load the page asks for the worker script. A new build found then, or
  // waiting since an earlier visit, installs (its worker keeps every file of the build
  // first), takes over, and the page loads again before the play button shows. All of that
  // holds the play button back UPDATE_WAIT_MS at most: past it (a slow link, a stalled
  // server, a take-over that does not come; Chromium has been seen to leave a waiting build
  // waiting for good after skipWaiting) this visit plays the build it has, whose files are
  // all of one build, and the new one goes on installing in the background and takes over
  // at the next visit. After the tap the game is never interrupted.
  const UPDATE_WAIT_MS = 4000;
  function reload() {
    if (tapped || reloading) return;
    reloading = true;
    location.reload();
  }
  // Resolves only if NEXT cannot take over; a take-over reloads the page.
  function takeOver(next) {
    updating = true;
    byId('status').textContent = 'Updating…';
    worker.addEventListener('controllerchange', reload);
    return new Promise((resolve) => {
      const settle = () => {
        if (next.state === 'activated') reload();
        else if (next.state === 'redundant') resolve();
      };
      next.addEventListener('statechange', settle);
      next.postMessage('take-over');
      settle();
    });
  }
  function askBuild(active) {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => resolve(e.data);
      active.postMessage('build', [channel.port2]);
      setTimeout(() => resolve(null), 2000);
    });
  }
  // Resolves once NEXT has finished installing, kept or not.
  function installed(next) {
    return new Promise((resolve) => {
      const settle = () => {
        if (next.state !== 'installing') resolve();
      };
      next.addEventListener('statechange', settle);
      settle();
    });
  }
  let registration = null;
  async function update() {
    const r = registration = await worker.register('sw.js', { updateViaCache: 'none' });
    if (!r.active || updatesSettled) return;
    if (!r.waiting) {
      // A new build may have taken over between the request for this page and now (the tab
      // had no page for a moment): this page is then of the old build. Load it once more.
      const active = await askBuild(r.active);
      if (active && active !== build.id && !sessionStorage.getItem(reloadedKey)) {
        sessionStorage.setItem(reloadedKey, '1');
        reload();
        return;
      }
      await r.update().catch(() => {});
    }
    const next = r.installing || r.waiting;
    if (!next || updatesSettled) return;
    updating = true;
    byId('status').textContent = 'Updating…';
    await installed(next);
    if (next.state === 'installed' && !updatesSettled) await takeOver(next);
    updating = false;
  }
  // The registration itself counts: it waits behind an install in progress.
  const registered = !worker ? Promise.resolve() : (async () => {
    const done = update().then(() => false, (e) => {
      console.warn(`No offline play: ${e.message}`);
      return false;
    });
    if (!(await Promise.race([done, sleep(UPDATE_WAIT_MS).then(() => true)]))) return;
    updating = false;
    const next = registration && (registration.installing || registration.waiting);
    if (next && !reloading) {
      console.warn(`The new build has not taken over within ${UPDATE_WAIT_MS / 1000} s (its worker is ` +
                   `${next.state}); this visit plays the build it has`);
    }
  })();

  // The page's own scripts, in order, each asked for with the build's id and run only if it
  // is the file the build lists (the browser checks its SHA-256 before it runs it), whatever
  // a cache on the way answers. boot.js makes the Module the rest of this script fills in.
  const integrity = (hex) => 'sha256-' + btoa(String.fromCharCode(...hex.match(/../g).map((h) => parseInt(h, 16))));
  function pageScript(name) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = velkaroStore.url(base, name) + '?v=' + build.id;
      script.integrity = integrity(build.files[name].sha256);
      script.async = false;
      script.onload = resolve;
      script.onerror = () => reject(Object.assign(new Error(`${name} did not run`), { script: name }));
      document.body.appendChild(script);
    });
  }
  // A page script that did not run: not downloaded, or not of this build.
  async function scriptFailed(name) {
    try {
      await velkaroStore.fetchFile(build, base, name, { reload: true });
    } catch (e) {
      stop(`${name} could not be downloaded. Check the connection and reload the page.`);
      return;
    }
    mixed(name);
  }
  const pageReady = Promise.all(build.scripts.map(pageScript)).then(() => {
    Module = window.Module;
    guard();
    Module.velkaroSite = site;
    showProgress();
  });

  // What the menu waits for: the program and the data, downloaded side by side.
  const got = {};
  const total = build.core.reduce((sum, name) => sum + build.files[name].size, 0);
  function showProgress() {
    const sum = Object.values(got).reduce((a, b) => a + b, 0);
    if (Module) Module.setStatus(`Downloading data... (${sum}/${total})`);
  }
  async function download(name) {
    let foreign = false;
    for (let attempt = 0; attempt < 3; ++attempt) {
      got[name] = 0;
      try {
        const bytes = await velkaroStore.fetchFile(build, base, name, {
          reload: attempt > 0,
          progress: (n) => { got[name] = n; showProgress(); },
        });
        if (bytes) {
          // Kept here even where a worker controls the page: a download begun before it took
          // control did not pass through it.
          velkaroStore.keep(build, base, name, bytes).catch(() => {});
          return bytes;
        }
        foreign = true;
        console.warn(`${name} did not come whole or is of another build; downloading it again`);
      } catch (e) {
        console.warn(`${name}: ${e.message}; downloading it again`);
      }
      got[name] = 0;
      showProgress();
      await sleep(1000 * (attempt + 1));
    }
    throw new Error(foreign ? 'foreign' : `${name} could not be downloaded`);
  }

  function runScript(bytes) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = URL.createObjectURL(new Blob([bytes], { type: 'text/javascript' }));
      script.onload = () => { URL.revokeObjectURL(script.src); resolve(); };
      script.onerror = () => reject(new Error('a game script did not run'));
      document.body.appendChild(script);
    });
  }

  let wasmBuild = null;
  Promise.all([pageReady, Promise.all(build.core.map(download))]).then(async ([, files]) => {
    const bytes = Object.fromEntries(build.core.map((name, i) => [name, files[i]]));
    Module.getPreloadedPackage = () => bytes['velkaro.data'];
    Module.instantiateWasm = (imports, receive) => {
      WebAssembly.instantiate(bytes['velkaro.wasm'], imports).then(({ instance, module }) => {
        const section = WebAssembly.Module.customSections(module, 'velkaro-build')[0];
        wasmBuild = section ? new TextDecoder().decode(section) : null;
        receive(instance, module);
      }, (e) => stop(`The game could not start: ${e.message}`));
      return {};
    };
    await runScript(bytes['velkaro-data.js']);
    await runScript(bytes['velkaro.js']);
  }).catch((e) => {
    if (e.script) scriptFailed(e.script);
    else if (e.message === 'foreign') mixed('the files on the server');
    else stop(`${e.message}. Check the connection and reload the page.`);
  });

  // The guard: page, script, program and data of one build, or no game.
  let whenReady = null;
  function guard() {
    whenReady = Module.onRuntimeInitialized;
    Module.onRuntimeInitialized = function () {
      let dataBuild = null;
      try {
        dataBuild = Module.FS.readFile('/velkaro.build', { encoding: 'utf8' });
      } catch (e) {
        dataBuild = null;
      }
      const builds = { script: Module.velkaroScriptBuild, program: wasmBuild, data: dataBuild };
      site.parts = builds;
      const odd = Object.keys(builds).filter((part) => builds[part] !== build.id);
      if (odd.length) {
        mixed(odd.map((part) => `${part} ${builds[part]}`).join(', '));
        return;
      }
      sessionStorage.removeItem(reloadedKey);
      runtimeReady = true;
      startWhenSettled();
    };
  }
  // The play button shows once the program is ready and the update check is over, unless the
  // page is about to load again.
  registered.then(() => {
    updatesSettled = true;
    startWhenSettled();
  });
  function startWhenSettled() {
    if (!runtimeReady || !updatesSettled || updating || reloading || started) return;
    started = true;
    whenReady.call(Module);
  }

  // The play tap: iOS lets only media elements touched in a tap play later, so the music's
  // elements are made here and get their tracks when they arrive.
  document.addEventListener('click', (e) => {
    if (e.target.id !== 'play' || tapped) return;
    tapped = true;
    Module.velkaroAudioPool = Object.keys(build.tracks).map(() => {
      const element = new Audio();
      element.play().catch(() => {});
      element.pause();
      return element;
    });
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
  }, true);

  // Music: a track the game plays now first, the others after it, one at a time, each tried
  // a few times before it stays silent.
  const tracks = [];
  let tracksBegun = false;
  let fetching = false;
  async function fetchTrack(track) {
    for (let attempt = 0; attempt < 5; ++attempt) {
      if (attempt) await sleep(1000 * 2 ** (attempt - 1));
      try {
        const bytes = await velkaroStore.fetchFile(build, base, build.tracks[track.name], { reload: attempt > 0 });
        if (bytes) return bytes;
      } catch (e) {
        // Tried again below.
      }
    }
    return null;
  }
  async function nextTrack() {
    if (!tracksBegun || fetching) return;
    if (!tracks.length) {
      keepTheRest();
      return;
    }
    fetching = true;
    tracks.sort((a, b) => Module._velkaro_music_wanted(b.handle) - Module._velkaro_music_wanted(a.handle));
    const track = tracks.shift();
    const bytes = await fetchTrack(track);
    if (bytes) {
      const file = build.tracks[track.name];
      velkaroStore.keep(build, base, file, bytes).catch(() => {});
      const url = URL.createObjectURL(new Blob([bytes], { type: 'audio/mpeg' }));
      Module.velkaroTracks = Module.velkaroTracks || {};
      Module.velkaroTracks[track.handle] = url;
      if (!Module._velkaro_music_arrived(track.handle)) {
        URL.revokeObjectURL(url);
        delete Module.velkaroTracks[track.handle];
      }
    } else {
      Module._velkaro_music_missing(track.handle);
    }
    fetching = false;
    nextTrack();
  }
  // What the program and the tests ask of the site: Module.velkaroSite.
  const site = {
    build: build.id,
    trackNames: {},
    hasTrack: (name) => Object.prototype.hasOwnProperty.call(build.tracks, name),
    fetchTrack(handle, name) {
      site.trackNames[handle] = name;
      tracks.push({ handle, name });
      nextTrack();
    },
    firstFrameShown() {
      tracksBegun = true;
      nextTrack();
    },
  };

  // Offline: once the music is in, the worker fetches whatever else of the site it lacks.
  function showOffline(missing) {
    byId('offline').hidden = missing !== 0;
  }
  let keeping = false;
  function keepTheRest() {
    if (keeping || !worker) return;
    keeping = true;
    registered.then(() => worker.ready).then((r) => r.active.postMessage('fill'));
  }
  if (worker) {
    worker.addEventListener('message', (e) => {
      if (e.data && e.data.build === build.id) showOffline(e.data.missing);
    });
    velkaroStore.missing(build, base).then(async (missing) => {
      const page = await caches.match(velkaroStore.url(base, 'index.html'), { cacheName: velkaroStore.cacheName(build) });
      showOffline(missing.length + (page ? 0 : 1));
    }).catch(() => {});
  }

  // Installing: the browser's own offer behind a button on the cover; on iOS, where there
  // is no such offer, a line that says how.
  let offer = null;
  window.addEventListener('beforeinstallprompt', (e) => {
    e.preventDefault();
    offer = e;
    byId('install').hidden = false;
  });
  byId('install').addEventListener('click', async () => {
    if (!offer) return;
    byId('install').hidden = true;
    offer.prompt();
    await offer.userChoice.catch(() => {});
    offer = null;
  });
  window.addEventListener('appinstalled', () => { byId('install').hidden = true; });
  const iOS = /iPad|iPhone|iPod/.test(navigator.userAgent) ||
              (navigator.platform === 'MacIntel' && navigator.maxTouchPoints > 1);
  if (iOS && !navigator.standalone) byId('ios-hint').hidden = false;
})();
