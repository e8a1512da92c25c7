// The renderer's calls to the page (platform/web/renderer.cpp).
mergeInto(LibraryManager.library, {
  // The GL context was lost (the page covers the game and says so) or is back.
  web_graphics_changed: function (lost) {
    var hook = lost ? Module.velkaroGraphicsLost : Module.velkaroGraphicsBack;
    if (hook) hook();
  },
  // The browser offers no WebGL 2: the cover says the game cannot draw.
  web_cannot_draw: function () {
    if (Module.velkaroCannotDraw) Module.velkaroCannotDraw();
  },
});
