// Every game the page plays is recorded by the program into its memory (/recordings); this
// script keeps those recordings in the browser's IndexedDB so that they outlive the page: a
// game still going when the page was put away or thrown out is offered again on the cover
// ("Resume", with its year and month), and the ten latest can be watched and downloaded. A
// recording the player drops on the page or picks from a file is played too.
//
// A kept recording is the desktop's file: the header as the program wrote it, then the
// frames deflated in the zlib format (CompressionStream), which `velkaro --replay` reads. Kept
// every few seconds that way; when the page is hidden or put away it may not live to finish
// a compression, so then the frames are kept raw at once, and deflated at the next keep.
'use strict';
(function () {
  const Page = window.Velkaro;
  const FOLDER = '/recordings';
  const GIVEN = '/given.velkaro-replay';
  const KEEP_EVERY_MS = 4000;
  const HEADER_MOST = 1024;  // no header is longer
  const byId = (id) => document.getElementById(id);
  const deflates = typeof CompressionStream === 'function' && typeof DecompressionStream === 'function';

  let db = null;
  function openStore() {
    return new Promise((resolve, reject) => {
      const open = indexedDB.open('velkaro-replays', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('recordings', { keyPath: 'name' });
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
  }
  function request(mode, act) {
    return new Promise((resolve, reject) => {
      const t = db.transaction('recordings', mode);
      const r = act(t.objectStore('recordings'));
      t.oncomplete = () => resolve(r && r.result);
      t.onerror = t.onabort = () => reject(t.error);
    });
  }
  const allKept = () => request('readonly', (s) => s.getAll());

  function concat(parts) {
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  }
  async function deflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }
  // What a zlib stream holds, also when it is cut or damaged: the bytes up to there (the
  // program then finds the frames cut, or refuses what is not a frame).
  async function inflate(bytes) {
    const stream = new DecompressionStream('deflate');
    const reader = stream.readable.getReader();
    const writer = stream.writable.getWriter();
    const parts = [];
    const read = (async () => {
      try {
        for (;;) {
          const { done, value } = await reader.read();
          if (done) return;
          parts.push(value);
        }
      } catch (e) {
        // Damaged or cut: what came before stays.
      }
    })();
    try {
      for (let at = 0; at < bytes.length; at += 65536) await writer.write(bytes.subarray(at, at + 65536));
      // The reader takes what the last bytes gave before the end's check can discard it.
      await new Promise((r) => setTimeout(r, 0));
      await writer.close();
    } catch (e) {
      // As above.
    }
    await read;
    return concat(parts);
  }

  function headerSize(bytes) {
    const n = Math.min(bytes.length, HEADER_MOST);
    const at = Module._malloc(n);
    Module.HEAPU8.set(bytes.subarray(0, n), at);
    const size = Module._velkaro_replay_header_size(at, n);
    Module._free(at);
    return size;
  }
  // The program's raw recording as the desktop's file, and back.
  async function toFile(raw) {
    const head = headerSize(raw);
    if (!head || !deflates) return null;
    return concat([raw.subarray(0, head), await deflate(raw.subarray(head))]);
  }
  async function fromFile(bytes) {
    const head = headerSize(bytes);
    if (!head) return bytes;  // the program says what is wrong with it
    if (!deflates) throw new Error('This browser cannot read recordings: it has no DecompressionStream.');
    return concat([bytes.subarray(0, head), await inflate(bytes.subarray(head))]);
  }
  const rawOf = (record) => (record.deflated ? fromFile(record.bytes) : record.bytes);

  function cString(at) {
    const heap = Module.HEAPU8;
    let end = at;
    while (heap[end]) ++end;
    return new TextDecoder().decode(heap.subarray(at, end));
  }
  const inFolder = () => Module.FS.readdir(FOLDER).filter((n) => n.startsWith('game-'));

  // What the program holds, into the store: changed files again, removed ones out. `quick`
  // keeps the frames raw, as the page may be gone before a compression ends. Resolves once
  // the store has it.
  const sizes = {};
  let chain = Promise.resolve();
  function keep(quick) {
    if (!db || !Page.running || !Module._velkaro_recording_keep) return chain;
    const at = Module._velkaro_recording_keep();
    const going = at ? cString(at).split('/').pop() : null;
    const calendar = Module._velkaro_calendar();
    const names = inFolder();
    const changed = [];
    for (const name of names) {
      const size = Module.FS.stat(FOLDER + '/' + name).size;
      const key = size + (name === going ? '+' + calendar : '');
      if (sizes[name] === key) continue;
      sizes[name] = key;
      changed.push({ name, going: name === going, calendar: name === going ? calendar : null,
                     bytes: Module.FS.readFile(FOLDER + '/' + name) });
    }
    const gone = Object.keys(sizes).filter((n) => !names.includes(n));
    gone.forEach((n) => delete sizes[n]);
    const put = (records) => request('readwrite', (s) => {
      for (const r of records) s.put(r);
      for (const n of gone) s.delete(n);
    });
    const records = (list) => list.map((c) => ({ name: c.name, build: Module.velkaroScriptBuild, going: c.going,
                                                calendar: c.calendar, deflated: c.deflated, bytes: c.bytes }));
    if (quick) {
      // Deflated at the next keep.
      changed.forEach((c) => { c.deflated = false; sizes[c.name] = 'raw'; });
      return put(records(changed)).catch((e) => console.warn(`The recordings were not kept: ${e}`));
    }
    chain = chain.then(async () => {
      for (const c of changed) {
        const file = await toFile(c.bytes);
        c.deflated = file !== null;
        if (file) c.bytes = file;
      }
      await put(records(changed));
    }).catch((e) => console.warn(`The recordings were not kept: ${e}`));
    return chain;
  }
  setInterval(() => keep(false), KEEP_EVERY_MS);
  document.addEventListener('visibilitychange', () => { if (document.hidden) keep(true); });
  document.addEventListener('freeze', () => keep(true));
  window.addEventListener('pagehide', () => keep(true));
  Page.keepRecordings = keep;

  // The store into the program's folder, before any game starts; the cover then offers the
  // game still going and the list of the kept ones.
  let kept = [];
  async function fill() {
    Module.FS.mkdirTree(FOLDER);
    try {
      db = await openStore();
      kept = (await allKept()).sort((a, b) => (a.name < b.name ? 1 : -1));
    } catch (e) {
      console.warn(`No recordings are kept in this browser: ${e}`);
      return;
    }
    for (const record of kept) {
      try {
        const raw = await rawOf(record);
        Module.FS.writeFile(FOLDER + '/' + record.name, raw);
        sizes[record.name] = record.deflated ? raw.length + (record.going ? '+' + record.calendar : '') : 'raw';
      } catch (e) {
        console.warn(`${record.name} could not be read back: ${e.message}`);
      }
    }
  }
  const when = (c) => `year ${Math.floor(c / 12)}, month ${c % 12}`;
  function showKept() {
    const last = kept[0];
    if (last && last.going && last.build === Module.velkaroScriptBuild && last.calendar !== null) {
      byId('resume').textContent = `Resume (${when(last.calendar)})`;
      byId('resume').hidden = false;
    }
    byId('replays-open').hidden = false;
    const list = byId('replays-list');
    list.replaceChildren();
    for (const record of kept) {
      const row = document.createElement('li');
      const stamp = /game-(\d{4})(\d\d)(\d\d)-(\d\d)(\d\d)/.exec(record.name);
      const words = document.createElement('span');
      words.textContent = (stamp ? `${stamp[1]}-${stamp[2]}-${stamp[3]} ${stamp[4]}:${stamp[5]}` : record.name) +
                          (record.going ? ` · not over (${when(record.calendar)})` : '') +
                          (record.build !== Module.velkaroScriptBuild ? ' · another build' : '');
      const watch = document.createElement('button');
      watch.type = 'button';
      watch.textContent = 'Watch';
      watch.addEventListener('click', () => Page.start(['--replay', FOLDER + '/' + record.name]));
      const save = document.createElement('button');
      save.type = 'button';
      save.textContent = 'Download';
      save.addEventListener('click', () => download(record));
      row.append(words, watch, save);
      list.append(row);
    }
  }
  async function download(record) {
    const bytes = record.deflated ? record.bytes : (await toFile(record.bytes)) || record.bytes;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = record.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  // A recording from elsewhere: the program checks it and plays it, or says why not.
  async function play(file) {
    if (Page.running) return;
    try {
      if (file.size > 64 * 1024 * 1024) throw new Error(`${file.name} is larger than any recording.`);
      Module.FS.writeFile(GIVEN, await fromFile(new Uint8Array(await file.arrayBuffer())));
    } catch (e) {
      byId('replays-problem').textContent = e.message;
      return;
    }
    Page.start(['--replay', GIVEN]);
  }
  byId('replays-file').addEventListener('change', (e) => { if (e.target.files[0]) play(e.target.files[0]); });
  window.addEventListener('dragover', (e) => { if (!Page.running) e.preventDefault(); });
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    if (e.dataTransfer.files[0]) play(e.dataTransfer.files[0]);
  });
  byId('replays-open').addEventListener('click', () => { byId('replays').hidden = !byId('replays').hidden; });
  byId('resume').addEventListener('click', () => Page.start(['--resume']));

  const ready = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function () {
    fill().then(() => {
      ready.call(Module);
      showKept();
    });
  };
})();
