// The page as an installable web app: it downloads the program and the data with real
// progress, checks that everything is of the page's build before the game may start, keeps
// the files for offline play, lets a newer build take over only while the page loads,
// downloads the music while the game runs, and offers to install the game.
(function () {
  'use strict';
  const build = /*@VELKARO_BUILD@*/null;
  const Module = window.Module;
  const base = new URL('./', location.href).href;
  const byId = (id) => document.getElementById(id);
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const worker = window.isSecureContext && 'serviceWorker' in navigator ? navigator.serviceWorker : null;
  let tapped = false;
  let reloading = false;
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
  // waiting since an earlier visit, takes over and the page loads again before the play
  // button shows; after the tap the game is never interrupted and a new build waits for
  // the next visit. A take-over that has not happened within 8 s stops holding the play
  // button back: this visit plays the build it has (its files are all of one build), and if
  // the new one takes over later, before the tap, the page loads again then. Chromium has
  // been seen to leave a waiting build waiting for good after skipWaiting.
  let takingOver = null;
  function takeOver(next) {
    if (tapped) return Promise.resolve();
    if (takingOver) return takingOver;
    reloading = true;
    byId('status').textContent = 'Updating…';
    takingOver = new Promise((resolve) => {
      const reload = () => {
        if (!tapped) location.reload();
      };
      worker.addEventListener('controllerchange', reload);
      next.addEventListener('statechange', () => {
        if (next.state === 'activated') reload();
      });
      next.postMessage('take-over');
      setTimeout(() => {
        console.warn(`The new build has not taken over (its worker is ${next.state}); this visit plays the build it has`);
        reloading = false;
        resolve();
        startWhenSettled();
      }, 8000);
    });
    return takingOver;
  }
  function askBuild(active) {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => resolve(e.data);
      active.postMessage('build', [channel.port2]);
      setTimeout(() => resolve(null), 2000);
    });
  }
  function installed(registration, next) {
    return new Promise((resolve) => {
      const settle = () => {
        if (next.state === 'installed' && registration.active) takeOver(next).then(resolve);
        else if (next.state === 'redundant' || next.state === 'activated') resolve();
      };
      next.addEventListener('statechange', settle);
      settle();
    });
  }
  const registered = !worker ? Promise.resolve() : worker.register('sw.js', { updateViaCache: 'none' }).then(async (r) => {
    r.addEventListener('updatefound', () => {
      if (r.installing && r.active) installed(r, r.installing);
    });
    if (!r.active) return;
    if (r.waiting) {
      await takeOver(r.waiting);
      return;
    }
    // A new build may have taken over between the request for this page and now (the tab
    // had no page for a moment): this page is then of the old build. Load it once more.
    const active = await askBuild(r.active);
    if (active && active !== build.id && !tapped && !sessionStorage.getItem(reloadedKey)) {
      sessionStorage.setItem(reloadedKey, '1');
      reloading = true;
      location.reload();
      return;
    }
    // A link that hangs holds the play button back for 4 s at most; a new build found later
    // still takes over if it is ready before the tap.
    await Promise.race([r.update().catch(() => {}), sleep(4000)]);
    const next = r.installing || r.waiting;
    if (next) {
      byId('status').textContent = 'Updating…';
      await installed(r, next);
    }
  }).catch((e) => console.warn(`No offline play: ${e.message}`));

  // What the menu waits for: the program and the data, downloaded side by side.
  const got = {};
  const total = build.core.reduce((sum, name) => sum + build.files[name].size, 0);
  function showProgress() {
    const sum = Object.values(got).reduce((a, b) => a + b, 0);
    Module.setStatus(`Downloading data... (${sum}/${total})`);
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
  Promise.all(build.core.map(download)).then(async (files) => {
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
    if (e.message === 'foreign') mixed('the files on the server');
    else stop(`${e.message}. Check the connection and reload the page.`);
  });

  // The guard: page, script, program and data of one build, or no game.
  const whenReady = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function () {
    let dataBuild = null;
    try {
      dataBuild = Module.FS.readFile('/velkaro.build', { encoding: 'utf8' });
    } catch (e) {
      dataBuild = null;
    }
    const builds = { script: Module.velkaroScriptBuild, program: wasmBuild, data: dataBuild };
    Module.velkaroSite.parts = builds;
    const odd = Object.keys(builds).filter((part) => builds[part] !== build.id);
    if (odd.length) {
      mixed(odd.map((part) => `${part} ${builds[part]}`).join(', '));
      return;
    }
    sessionStorage.removeItem(reloadedKey);
    runtimeReady = true;
    startWhenSettled();
  };
  // The play button shows once the program is ready and the update check is over, unless the
  // page is about to load again.
  registered.then(() => {
    updatesSettled = true;
    startWhenSettled();
  });
  function startWhenSettled() {
    if (!runtimeReady || !updatesSettled || reloading || started) return;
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
  Module.velkaroSite = {
    build: build.id,
    trackNames: {},
    hasTrack: (name) => Object.prototype.hasOwnProperty.call(build.tracks, name),
    fetchTrack(handle, name) {
      Module.velkaroSite.trackNames[handle] = name;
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
