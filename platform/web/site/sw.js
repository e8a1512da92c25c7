// The service worker: answers the site's requests from the cache of its build, so the game
// opens and plays without the network once every file is kept. One build never mixes with
// another: the cache is named after the build and holds only files that match its list.
const build = /*@VELKARO_BUILD@*/null;
const base = self.registration.scope;
const ours = velkaroStore.cacheName(build);

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    if (!self.registration.active) {
      // A first visit: the page keeps what it downloads itself; control it at once.
      await self.skipWaiting();
      return;
    }
    // An update: every file of this build is kept before it may take over, since taking over
    // deletes the build before it, and the next launch may have no network. A file another
    // build kept with the same bytes is copied rather than downloaded; what an earlier,
    // unfinished install of this build kept stays.
    for (const name of await velkaroStore.missing(build, base)) {
      const bytes = (await keptElsewhere(name)) || await velkaroStore.fetchFile(build, base, name, { reload: true });
      if (!bytes) throw new Error(`${name} on the server is not of build ${build.id}`);
      await velkaroStore.keep(build, base, name, bytes);
    }
  })());
});

// NAME as another build's cache holds it, if it is this build's file; or null.
async function keptElsewhere(name) {
  for (const other of await caches.keys()) {
    if (!other.startsWith('velkaro-') || other === ours) continue;
    const kept = await (await caches.open(other)).match(velkaroStore.url(base, name));
    if (!kept) continue;
    const bytes = await kept.arrayBuffer();
    if (await velkaroStore.matches(build, name, bytes)) return bytes;
  }
  return null;
}

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('velkaro-') && name !== ours) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') {
    self.skipWaiting();
  } else if (event.data === 'build' && event.ports[0]) {
    event.ports[0].postMessage(build.id);
  } else if (event.data === 'fill') {
    event.waitUntil(velkaroStore.fill(build, base).then((missing) => {
      if (event.source) event.source.postMessage({ build: build.id, missing });
    }));
  }
});

// The listed file NAME: the kept copy, or the network's, kept when it is whole and of this
// build.
async function answer(event, name) {
  const cache = await caches.open(ours);
  const kept = await cache.match(velkaroStore.url(base, name));
  if (kept) return kept;
  const response = await fetch(event.request);
  if (response.ok && response.status === 200) {
    const copy = response.clone();
    event.waitUntil(copy.arrayBuffer().then(async (bytes) => {
      if (await velkaroStore.matches(build, name, bytes)) await velkaroStore.keep(build, base, name, bytes);
    }).catch(() => {}));
  }
  return response;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(base)) return;
  let name = decodeURIComponent(new URL(request.url).pathname.slice(new URL(base).pathname.length));
  if (name === '') name = 'index.html';
  if (!build.files[name]) return;
  // A page of another build (loaded from the network while this worker still controls the
  // tab) asks for its own files by their build id: the network answers, never this cache.
  const asked = new URL(request.url).searchParams.get('v');
  if (asked && asked !== build.id) return;
  event.respondWith(answer(event, name));
});
