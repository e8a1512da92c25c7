// The mouse on the page (see input.cpp). The page listens on the stage, the picture and the
// black bars around it, as the desktop does on its whole window: presses and the wheel there
// reach the game, and motion anywhere on the page, held by the game to the picture's edge.
// The page's own controls (its buttons, the cover) keep their clicks.
mergeInto(LibraryManager.library, {
  web_input_listen: function () {
    var stage = document.getElementById('stage');
    var canvas = Module.canvas;
    if (!stage || !canvas) return;
    var onStage = function (e) { return e.target === stage || e.target === canvas; };
    // When the page last gained the focus, on the events' own clock: a page busy drawing
    // handles a focus and the press after it late, but their times stay apart as they came.
    var focusedAt = -1e9;
    window.addEventListener('focus', function (e) {
      if (e.target === window) focusedAt = e.timeStamp;  // the page's focus, not an element's
    });
    // kind: 0 press, 1 release, 2 motion, 3 the pointer left the page; (x, y) in CSS
    // pixels from the picture's top left, which is shown at (width, height).
    var send = function (kind, e) {
      var r = canvas.getBoundingClientRect();
      _velkaro_mouse(kind, e.button || 0, e.clientX - r.left, e.clientY - r.top, r.width, r.height,
                     e.timeStamp - focusedAt);
    };
    stage.addEventListener('mousedown', function (e) {
      if (!onStage(e)) return;
      // No text selection or focus change: the press is the game's.
      e.preventDefault();
      send(0, e);
    });
    // A button let go anywhere, even outside the page, is let go for the game.
    window.addEventListener('mouseup', function (e) { send(1, e); });
    window.addEventListener('mousemove', function (e) { send(2, e); });
    document.documentElement.addEventListener('mouseleave', function (e) { send(3, e); });
    // deltaMode is read first: Firefox then keeps the wheel's own unit (lines) rather than
    // converting to pixels.
    stage.addEventListener('wheel', function (e) {
      if (!onStage(e)) return;
      e.preventDefault();
      var mode = e.deltaMode;
      _velkaro_wheel(e.deltaY, mode);
    }, { passive: false });
  },

  // Whether one of the page's own controls (a button of the help line or the cover) has the
  // keyboard's focus, so that Tab moves on between them.
  web_page_control_focused: function () {
    var e = document.activeElement;
    return e && e !== document.body && e !== Module.canvas ? 1 : 0;
  },
});
