// The page's first script: the object the page's scripts share, the cover, and the program's
// settings (emscripten's Module) up to the play tap, which starts the game.
'use strict';
(function () {
  // What the page's scripts share. The page runs boot.js, layout.js, touch.js, lifecycle.js
  // and replays.js in this order, each of its build; each member is set by the script named
  // with it and may be used by the others once they all ran. Sealed, so that a member not
  // listed here cannot be made by mistake.
  const Page = window.Velkaro = Object.seal({
    // Whether the game runs: from the play tap until it ends or stops (boot.js).
    running: false,
    // showMessage(text, offerReload): the cover with words instead of the game, with a
    // Reload button when asked for (boot.js).
    showMessage: null,
    // hideMessage(): the cover away again, if the game runs (boot.js).
    hideMessage: null,
    // toggleFullscreen(): the stage into full screen or out of it (layout.js); F11,
    // Alt+Enter and the page's button call it.
    toggleFullscreen: null,
    // fit(): lays out the picture, the on-screen buttons and the help line again, after
    // anything that changes them (layout.js).
    fit: null,
    // portrait(): whether the visible screen is taller than wide (layout.js).
    portrait: null,
    // touch: whether the player uses touch (a coarse pointer, or a first touch seen); it
    // brings the on-screen buttons and the touch words (touch.js).
    touch: false,
    // cannotDraw: the browser offers no WebGL 2, and the cover says so (lifecycle.js); the
    // end that follows thanks nobody for a game never played.
    cannotDraw: false,
    // start(args): the program runs with the command line `args` (none: the menu; a game to
    // resume or a recording to watch) and the cover goes away (boot.js).
    start: null,
    // keepRecordings(quick): the program's recordings into the browser's store; a promise
    // (replays.js).
    keepRecordings: null,
  });

  const canvas = document.getElementById('canvas');
  const cover = document.getElementById('cover');
  const fill = document.getElementById('fill');
  const status = document.getElementById('status');
  const play = document.getElementById('play');
  const again = document.getElementById('again');

  // F11 and Alt+Enter switch full screen, as in the desktop version.
  window.addEventListener('keydown', function (e) {
    if (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
      e.preventDefault();
      if (!e.repeat) Page.toggleFullscreen();
    }
  }, true);
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // After Exit the program has ended; a new game is a fresh start of the page.
  function finished() {
    Page.running = false;
    canvas.hidden = true;
    if (Page.cannotDraw) return;
    Page.showMessage('Thanks for playing.', false);
    again.textContent = 'Play again';
    again.hidden = false;
  }
  again.addEventListener('click', function () { location.reload(); });

  Page.showMessage = function (text, offerReload) {
    cover.hidden = false;
    play.hidden = true;
    for (const id of ['resume', 'replays-open', 'replays']) document.getElementById(id).hidden = true;
    document.getElementById('bar').hidden = true;
    status.textContent = text;
    again.textContent = 'Reload';
    again.hidden = !offerReload;
  };
  Page.hideMessage = function () {
    if (Page.running) cover.hidden = true;
  };
  function showError(text) {
    Page.running = false;
    Page.showMessage(text, true);
  }

  // What the data loader and the runtime report: "Downloading data... (loaded/total)".
  let fraction = 0;
  function setStatus(text) {
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
    if (m && Number(m[2]) > 0) {
      fraction = Math.max(fraction, Math.min(1, Number(m[1]) / Number(m[2])));
      fill.style.width = (fraction * 100).toFixed(1) + '%';
      status.textContent = 'Loading… ' + Math.round(fraction * 100) + ' %';
    }
  }

  window.Module = {
    canvas: canvas,
    setStatus: setStatus,
    print: function (text) { console.log(text); },
    printErr: function (text) {
      said.push(text);
      console.warn(text);
    },
    onRuntimeInitialized: function () {
      fill.style.width = '100%';
      status.textContent = 'Ready';
      play.hidden = false;
      play.focus();
    },
    onAbort: function (what) { showError('The game stopped: ' + what); },
    onExit: finished,
    // The frame times the game was handed (seconds, oldest first), up to the last 4096.
    frameTimes: function () {
      const max = 4096, ptr = Module._malloc(max * 4);
      const n = Module._velkaro_frame_times(ptr, max);
      const out = Array.from(Module.HEAPF32.subarray(ptr >> 2, (ptr >> 2) + n));
      Module._free(ptr);
      return out;
    },
  };

  // What the program said on its error output: why it refused a recording.
  const said = [];
  // The command line as main takes it, in the program's memory.
  function commandLine(args) {
    const words = ['velkaro'].concat(args).map(function (word) {
      const bytes = new TextEncoder().encode(word + '\0');
      const at = Module._malloc(bytes.length);
      Module.HEAPU8.set(bytes, at);
      return at;
    });
    const argv = Module._malloc(4 * (words.length + 1));
    Module.HEAPU32.set(words.concat([0]), argv >> 2);
    return [words.length, argv];
  }

  // Sound may only start after the player's click; the game starts with it.
  Page.start = function (args) {
    if (Page.running) return;
    Page.running = true;
    cover.hidden = true;
    canvas.focus();
    said.length = 0;
    // main sleeps between frames and returns when the game ends; then exit runs the
    // program's exit handlers as on the desktop.
    Module.ccall('main', 'number', ['number', 'number'], commandLine(args), { async: true }).then(function (code) {
      return Promise.resolve(Page.keepRecordings && Page.keepRecordings(false)).then(function () {
        try {
          Module._exit(code);
        } catch (e) {
          if (!e || e.name !== 'ExitStatus') throw e;
        }
        if (code === 0) {
          finished();
          return;
        }
        // A recording refused before the game began: the program's words, without its name
        // for the file.
        canvas.hidden = true;
        showError(said.map(function (line) { return line.replace(/^velkaro: ('[^']*': )?/, ''); }).join(' '));
      });
    });
  };
  play.addEventListener('click', function () { Page.start([]); });
})();
