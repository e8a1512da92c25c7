// Where the page puts things: the 800 x 600 picture as large as the screen allows, keeping
// its shape, and on touch screens the on-screen buttons in bands beside it (landscape) or
// below it (portrait), never over it. Sized from the visual viewport, inside the notch and
// home bar, so the browser's own bars never cover the game.
'use strict';
(function () {
  const Page = window.Velkaro;
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('canvas');
  const help = document.getElementById('help');
  const menuKeys = document.getElementById('menu-keys');
  const speedKeys = document.getElementById('speed-keys');
  const GAP = 8;

  // The safe area insets as CSS pixels, read from an element padded by them.
  const probe = document.createElement('div');
  probe.style.cssText = 'position:fixed;visibility:hidden;pointer-events:none;' +
    'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)';
  document.body.appendChild(probe);
  function insets() {
    const s = getComputedStyle(probe);
    return { top: parseFloat(s.paddingTop) || 0, right: parseFloat(s.paddingRight) || 0,
             bottom: parseFloat(s.paddingBottom) || 0, left: parseFloat(s.paddingLeft) || 0 };
  }

  function viewport() {
    const v = window.visualViewport;
    return v ? { w: v.width, h: v.height } : { w: window.innerWidth, h: window.innerHeight };
  }

  function fullScreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }
  Page.portrait = function () {
    const v = viewport();
    return v.h > v.w;
  };

  function place(element, x, y, w, h) {
    element.style.left = Math.round(x) + 'px';
    element.style.top = Math.round(y) + 'px';
    if (w !== undefined) element.style.width = Math.round(w) + 'px';
    if (h !== undefined) element.style.height = Math.round(h) + 'px';
  }

  function fit() {
    const full = !!fullScreenElement();
    const view = viewport();
    const safe = insets();
    const portrait = view.h > view.w;
    document.body.classList.toggle('touch', !!Page.touch);
    document.body.classList.toggle('portrait', portrait);
    document.body.classList.toggle('landscape', !portrait);
    menuKeys.hidden = speedKeys.hidden = !Page.touch;

    // The help line sits above the home bar; the stage takes the rest.
    help.style.left = safe.left + 'px';
    help.style.right = safe.right + 'px';
    help.style.bottom = safe.bottom + 'px';
    const helpHeight = full ? 0 : help.offsetHeight;
    if (!full)
      place(stage, safe.left, safe.top, view.w - safe.left - safe.right, view.h - safe.top - safe.bottom - helpHeight);
    // In full screen the stage is the whole screen; the insets are kept inside it.
    const inner = full ? safe : { top: 0, right: 0, bottom: 0, left: 0 };
    const w = stage.clientWidth - inner.left - inner.right;
    const h = stage.clientHeight - inner.top - inner.bottom;
    let area = { x: inner.left, y: inner.top, w: w, h: h };

    if (Page.touch) {
      if (portrait) {
        // Two rows of buttons under the picture: menu keys left, + and − right.
        const size = Math.max(44, Math.min(72, (w - 7 * GAP) / 5, h / 8));
        const band = 2 * size + 3 * GAP;
        area.h = Math.max(0, h - band);
        const top = inner.top + h - band + GAP;
        place(menuKeys, inner.left + GAP, top, 3 * size + 2 * GAP, 2 * size + GAP);
        place(speedKeys, inner.left + w - GAP - size, top, size, 2 * size + GAP);
      } else {
        // Three rows beside the picture: menu keys under the left thumb, + and − under the right.
        const size = Math.max(44, Math.min(72, (h - 4 * GAP) / 3, w / 10));
        const left = 2 * size + 3 * GAP;
        const right = size + 2 * GAP;
        area = { x: inner.left + left, y: inner.top, w: Math.max(0, w - left - right), h: h };
        const top = inner.top + Math.max(GAP, (h - (3 * size + 2 * GAP)) / 2);
        place(menuKeys, inner.left + GAP, top, 2 * size + GAP, 3 * size + 2 * GAP);
        place(speedKeys, inner.left + w - GAP - size, inner.top + Math.max(GAP, (h - (2 * size + GAP)) / 2),
              size, 2 * size + GAP);
      }
    }

    // The canvas has as many pixels as the screen shows it on, and lies on whole screen
    // pixels, so the program draws it sharp at whole scales (2 to 1 on a HiDPI screen) and
    // the browser does not stretch it again.
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(0.01, Math.min(area.w / 800, area.h / 600));
    const pw = Math.max(1, Math.round(800 * scale * ratio)), ph = Math.max(1, Math.round(600 * scale * ratio));
    const x = Math.round((area.x + (area.w - pw / ratio) / 2) * ratio) / ratio;
    const y = Math.round((area.y + (area.h - ph / ratio) / 2) * ratio) / ratio;
    canvas.style.left = x + 'px';
    canvas.style.top = y + 'px';
    canvas.style.width = pw / ratio + 'px';
    canvas.style.height = ph / ratio + 'px';
    if (canvas.width !== pw) canvas.width = pw;
    if (canvas.height !== ph) canvas.height = ph;
    watchRatio(ratio);
  }
  // A page zoom or a move to another screen changes the device pixel ratio.
  let watched = null;
  function watchRatio(ratio) {
    if (!window.matchMedia || (watched && watched.ratio === ratio)) return;
    if (watched) watched.query.removeEventListener('change', fit);
    watched = { ratio: ratio, query: window.matchMedia('(resolution: ' + ratio + 'dppx)') };
    watched.query.addEventListener('change', fit);
  }
  Page.fit = fit;

  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  document.addEventListener('webkitfullscreenchange', fit);
  fit();

  // Full screen holds the stage: the picture and the buttons together. Where the browser
  // has no full screen for an element (Safari on the iPhone), the page says how to get it:
  // a game started from the home screen has the whole screen.
  const button = document.getElementById('fullscreen');
  const homeHint = document.getElementById('homescreen');
  const canFullScreen = !!(stage.requestFullscreen || stage.webkitRequestFullscreen) &&
    (document.fullscreenEnabled !== false || document.webkitFullscreenEnabled === true);
  const standalone = window.navigator.standalone === true ||
    (window.matchMedia && window.matchMedia('(display-mode: standalone)').matches);
  button.hidden = !canFullScreen;
  homeHint.hidden = canFullScreen || standalone;

  Page.toggleFullscreen = function () {
    if (fullScreenElement()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen({ navigationUI: 'hide' }).catch(function () {});
    } else if (stage.webkitRequestFullscreen) {
      stage.webkitRequestFullscreen();
    }
  };
  // In full screen Escape is the game's where the browser lets a page keep it (Chromium's
  // Keyboard Lock: holding Escape leaves full screen, as the browser says); elsewhere Escape
  // leaves full screen, and the button in the help line says so.
  const keyboard = navigator.keyboard;
  if (!keyboard || !keyboard.lock) button.textContent = 'Full screen (F11; Esc leaves it)';
  function lockEscape() {
    if (!keyboard || !keyboard.lock) return;
    if (fullScreenElement()) keyboard.lock(['Escape']).catch(function () {});
    else keyboard.unlock();
  }
  document.addEventListener('fullscreenchange', lockEscape);
  document.addEventListener('webkitfullscreenchange', lockEscape);

  button.addEventListener('click', function (e) {
    Page.toggleFullscreen();
    e.currentTarget.blur();
  });
})();
