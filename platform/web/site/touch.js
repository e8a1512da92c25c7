// The game by touch. The first finger on the picture drives the game's pointer and left
// button (what a touch means, a press or a drag of a picked planet, the engine decides:
// velkaro_touch); the on-screen buttons stand for the keys the game reads and act on
// pointer down and up, held as long as the finger stays. The help line follows the input in
// use: touch, mouse and keys, or a gamepad.
'use strict';
(function () {
  const Page = window.Velkaro;
  const canvas = document.getElementById('canvas');
  const stage = document.getElementById('stage');
  const hint = document.getElementById('hint');
  const play = document.getElementById('play');
  const fullscreen = document.getElementById('fullscreen');

  // Browsers show a gamepad only after one of its buttons is pressed, which a desktop player
  // is told; on a phone or tablet, where pads are rare, the line speaks of them only once
  // one has been seen.
  const PAD_NOTE = ' · Gamepads show up after a button press';
  const HINTS = {
    mouse: 'Click a planet, move the mouse to reshape its orbit, wheel or +/− for its speed, click to let go · ' +
           'P pause · Esc menu',
    touch: 'Menu: the on-screen ▲ ▼ and ⏎ · Tap a planet, slide a finger to reshape its orbit, hold + or − ' +
           'for its speed, tap to let go · P pause · Esc menu',
    pad: 'Gamepad: left stick moves the pointer · A picks, lets go and chooses · B back (Esc) · Start pause (P) · ' +
         'D-pad up/down choose on the menu · right trigger or shoulder faster, left slower',
  };
  const TURN = 'Turn the phone for a larger picture';

  let mode = '';
  let lastPointerMode = 'mouse';
  let padsConnected = 0;

  function showHint() {
    let text = HINTS[mode];
    if (mode === 'mouse' && !Page.touch) text += PAD_NOTE;
    if (Page.touch && Page.portrait()) text = TURN + ' · ' + text;
    if (hint.textContent !== text) {
      hint.textContent = text;
      Page.fit();
    }
  }

  // The input the player uses now; the first touch also brings the on-screen buttons.
  function use(input) {
    if (input !== 'pad') lastPointerMode = input;
    if (input === 'touch' && !Page.touch) {
      Page.touch = true;
      touchWords();
      Page.fit();
    }
    if (input === mode) return;
    mode = input;
    showHint();
  }
  // A touch device has no F11 to name, and is tapped rather than clicked.
  function touchWords() {
    play.textContent = 'Tap to play';
    fullscreen.textContent = 'Full screen';
  }
  Page.touch = !!(window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
  if (Page.touch) touchWords();
  use(Page.touch ? 'touch' : 'mouse');
  window.addEventListener('resize', showHint);

  window.addEventListener('gamepadconnected', function () {
    ++padsConnected;
    use('pad');
  });
  window.addEventListener('gamepaddisconnected', function () {
    padsConnected = Math.max(0, padsConnected - 1);
    if (padsConnected === 0 && mode === 'pad') use(lastPointerMode);
  });
  window.addEventListener('keydown', function () { if (mode !== 'pad') use('mouse'); }, true);
  window.addEventListener('pointermove', function (e) {
    if (e.pointerType === 'mouse' && (e.movementX || e.movementY)) use('mouse');
  }, true);
  window.addEventListener('pointerdown', function (e) { use(e.pointerType === 'mouse' ? 'mouse' : 'touch'); }, true);

  function running() {
    return Page.running && Module._velkaro_touch;
  }

  // The finger on the picture or the bands beside it (the on-screen buttons keep their own),
  // and where it is from the canvas's top left.
  let finger = null;
  function send(phase, e) {
    if (!running()) return;
    const r = canvas.getBoundingClientRect();
    Module._velkaro_touch(phase, e.clientX - r.left, e.clientY - r.top);
  }
  function isFinger(e) { return e.pointerType !== 'mouse'; }
  stage.addEventListener('pointerdown', function (e) {
    if (!isFinger(e) || (e.target !== stage && e.target !== canvas)) return;
    e.preventDefault();
    if (finger !== null) return;
    finger = e.pointerId;
    stage.setPointerCapture(e.pointerId);
    send(0, e);
  });
  stage.addEventListener('pointermove', function (e) {
    if (e.pointerId === finger) send(1, e);
  });
  stage.addEventListener('pointerup', function (e) {
    if (e.pointerId !== finger) return;
    finger = null;
    send(2, e);
  });
  function cancelFinger(e) {
    if (finger === null || (e && e.pointerId !== undefined && e.pointerId !== finger)) return;
    finger = null;
    if (running()) Module._velkaro_touch(3, 0, 0);
  }
  stage.addEventListener('pointercancel', cancelFinger);
  stage.addEventListener('lostpointercapture', cancelFinger);

  // The on-screen buttons: one key each, held while any finger holds it.
  const held = new Map();  // pointerId -> button
  // The key's name handed over in the program's memory, not through ccall: a ccall made
  // while the game's loop sleeps between frames kept the game's end (Exit) from reaching the
  // page.
  function setKey(button, down) {
    button.classList.toggle('down', down);
    if (!running()) return;
    const code = button.dataset.key;
    const text = Module._malloc(code.length + 1);
    for (let i = 0; i < code.length; ++i) Module.HEAPU8[text + i] = code.charCodeAt(i) & 0x7f;
    Module.HEAPU8[text + code.length] = 0;
    Module._velkaro_button(text, down ? 1 : 0);
    Module._free(text);
  }
  function release(pointerId) {
    const button = held.get(pointerId);
    if (!button) return;
    held.delete(pointerId);
    for (const other of held.values()) if (other === button) return;
    setKey(button, false);
  }
  function releaseAll() {
    for (const id of [...held.keys()]) release(id);
    cancelFinger();
  }
  for (const button of document.querySelectorAll('button[data-key]')) {
    button.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      if (held.has(e.pointerId)) return;
      const already = [...held.values()].includes(button);
      held.set(e.pointerId, button);
      button.setPointerCapture(e.pointerId);
      if (!already) setKey(button, true);
    });
    button.addEventListener('pointerup', function (e) { release(e.pointerId); });
    button.addEventListener('pointercancel', function (e) { release(e.pointerId); });
    button.addEventListener('lostpointercapture', function (e) { release(e.pointerId); });
    // A press is made by pointerdown alone: the click that follows must not act again.
    button.addEventListener('click', function (e) { e.preventDefault(); });
  }
  window.addEventListener('blur', releaseAll);
  document.addEventListener('visibilitychange', releaseAll);
  window.addEventListener('pagehide', releaseAll);
  window.addEventListener('orientationchange', releaseAll);
  if (window.screen && screen.orientation) screen.orientation.addEventListener('change', releaseAll);
  window.matchMedia('(orientation: portrait)').addEventListener('change', function () {
    releaseAll();
    showHint();
  });

  // No page scroll, pinch or double-tap zoom, selection, long-press menu or pull-to-refresh
  // over the game.
  const stop = function (e) { e.preventDefault(); };
  document.addEventListener('touchmove', stop, { passive: false });
  document.addEventListener('gesturestart', stop);
  document.addEventListener('dblclick', stop);
  document.addEventListener('selectstart', stop);
  stage.addEventListener('contextmenu', stop);
})();
