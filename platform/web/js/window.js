// The browser's side of the window settings: the page's title and the pointer over the
// picture, joined to the program by the build.
mergeInto(LibraryManager.library, {
  web_set_title: function (title) {
    document.title = UTF8ToString(title);
  },
  web_show_pointer: function (canvasSelector, hidden) {
    var canvas = document.querySelector(UTF8ToString(canvasSelector));
    if (canvas) canvas.style.cursor = hidden ? 'none' : 'auto';
  },
});
