// What phones do to a page. A frozen page (a background tab, another app in front) and a
// page put away whole stop the game, as a hidden one does; the engine hears of it here, as
// emscripten has no events for it. A lost GL context stops it too until the browser gives
// the context back; if that does not happen soon, the cover says so in words, as it does when
// the browser offers no WebGL 2 at all.
'use strict';
(function () {
  const Page = window.Velkaro;

  function frozen(yes) {
    if (Page.running && Module._velkaro_page_frozen) Module._velkaro_page_frozen(yes ? 1 : 0);
  }
  document.addEventListener('freeze', function () { frozen(true); });
  document.addEventListener('resume', function () { frozen(false); });
  window.addEventListener('pagehide', function () { frozen(true); });
  window.addEventListener('pageshow', function () { frozen(false); });

  const LOST_WAIT_MS = 3000;
  let lostTimer = 0;
  Module.velkaroGraphicsLost = function () {
    clearTimeout(lostTimer);
    lostTimer = setTimeout(function () {
      Page.showMessage('The graphics were lost and have not come back yet. The game waits where it was; ' +
                       'reload the page if it does not come back.', true);
    }, LOST_WAIT_MS);
  };
  // Without WebGL 2 the game cannot draw at all and ends at once: the cover says why, and
  // the end that follows does not thank the player for a game never played.
  Module.velkaroCannotDraw = function () {
    Page.cannotDraw = true;
    Page.showMessage('This browser cannot draw the game: it offers no WebGL 2. Try another browser, ' +
                     'or turn on hardware acceleration in this one.', false);
  };
  Module.velkaroGraphicsBack = function () {
    clearTimeout(lostTimer);
    Page.hideMessage();
  };
})();
