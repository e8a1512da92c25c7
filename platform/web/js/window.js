// The page's side of the window: its title, the pointer over the picture, and the loop's
// wake-up (web/window.cpp, web/engine.cpp), joined to the program by the build.
mergeInto(LibraryManager.library, {
  web_set_title: function (title) {
    document.title = UTF8ToString(title);
  },
  web_show_pointer: function (canvasSelector, hidden) {
    var canvas = document.querySelector(UTF8ToString(canvasSelector));
    if (canvas) canvas.style.cursor = hidden ? 'none' : 'auto';
  },
  // Wakes the loop sleeping between frames, if it sleeps.
  web_wake: function () {
    if (Module.velkaroWake) Module.velkaroWake();
  },
});
