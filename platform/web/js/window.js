// The page's side of web/window.cpp.
mergeInto(LibraryManager.library, {
  // Wakes the loop sleeping between frames, if it sleeps.
  web_wake: function () {
    if (Module.velkaroWake) Module.velkaroWake();
  },
});
