'use strict';
// The build's files as the page and its service worker keep them: each fetched whole,
// checked against the build's list (size and SHA-256) and kept in the cache named after the
// build, so a download cut short or a file of another build is never kept.
const velkaroStore = {
  cacheName(build) {
    return 'velkaro-' + build.id;
  },
  // A listed file's address: names are relative to the site's folder.
  url(base, name) {
    return new URL(name, base).href;
  },
  type(name) {
    const types = { html: 'text/html', js: 'text/javascript', wasm: 'application/wasm', mp3: 'audio/mpeg',
                    png: 'image/png', ico: 'image/x-icon', webmanifest: 'application/manifest+json' };
    return types[name.split('.').pop()] || 'application/octet-stream';
  },
  // Hex SHA-256, or null where the browser offers no digest (pages not on HTTPS or
  // localhost, which have no service worker either).
  async digest(bytes) {
    if (!self.crypto || !crypto.subtle) return null;
    const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('');
  },
  async matches(build, name, bytes) {
    const listed = build.files[name];
    if (!listed || bytes.byteLength !== listed.size) return false;
    const hash = await velkaroStore.digest(bytes);
    return hash === null || hash === listed.sha256;
  },
  async keep(build, base, name, bytes) {
    if (!self.caches) return;
    const cache = await caches.open(velkaroStore.cacheName(build));
    await cache.put(velkaroStore.url(base, name), new Response(bytes, {
      headers: { 'Content-Type': velkaroStore.type(name), 'Content-Length': String(bytes.byteLength) },
    }));
  },
  // NAME of this build, whole: its bytes, or null when what came is not the listed file.
  // The build id in the query keeps HTTP caches from answering with another build's file;
  // `reload` passes them by entirely. progress(bytes so far) follows the download.
  async fetchFile(build, base, name, { reload = false, progress = null } = {}) {
    const response = await fetch(velkaroStore.url(base, name) + '?v=' + build.id,
                                 { cache: reload ? 'reload' : 'default' });
    if (!response.ok) throw new Error(`HTTP ${response.status} for ${name}`);
    let bytes;
    if (progress && response.body) {
      const reader = response.body.getReader();
      const parts = [];
      let got = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        got += value.length;
        progress(got);
      }
      const whole = new Uint8Array(got);
      let at = 0;
      for (const part of parts) {
        whole.set(part, at);
        at += part.length;
      }
      bytes = whole.buffer;
    } else {
      bytes = await response.arrayBuffer();
    }
    return (await velkaroStore.matches(build, name, bytes)) ? bytes : null;
  },
  async missing(build, base) {
    if (!self.caches) return Object.keys(build.files);
    const cache = await caches.open(velkaroStore.cacheName(build));
    const out = [];
    for (const name of Object.keys(build.files))
      if (!(await cache.match(velkaroStore.url(base, name)))) out.push(name);
    return out;
  },
  // Downloads and keeps every listed file not kept yet; resolves to how many are still
  // missing.
  async fill(build, base) {
    for (const name of await velkaroStore.missing(build, base)) {
      const bytes = await velkaroStore.fetchFile(build, base, name, { reload: true }).catch(() => null);
      if (bytes) await velkaroStore.keep(build, base, name, bytes);
    }
    return (await velkaroStore.missing(build, base)).length;
  },
};
