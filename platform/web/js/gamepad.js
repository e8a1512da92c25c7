// The page's side of web/gamepad.cpp: the browser's Gamepad API read into the program's
// memory once per frame, and the news of pads coming and going kept for its log.
mergeInto(LibraryManager.library, {
  // Fills `out` with the standard pads' values (valuesPerPad each, at most maxPads pads) and
  // returns how many pads it wrote. Pads that came, went or are not standard since the last
  // call are queued for web_pad_news. Values that are not finite numbers read as 0.
  web_read_pads: function (out, maxPads, valuesPerPad) {
    var list = [];
    try {
      list = navigator.getGamepads ? navigator.getGamepads() : [];
    } catch (e) {
      list = [];
    }
    var seen = Module.velkaroPads || (Module.velkaroPads = { known: {}, news: [] });
    var present = {};
    var number = function (v) {
      v = Number(v);
      return isFinite(v) ? v : 0;
    };
    var count = 0;
    for (var i = 0; list && i < list.length; ++i) {
      var pad = list[i];
      if (!pad || pad.connected == false) continue;
      var name = String(pad.id);
      var key = i + ':' + name;
      var standard = pad.mapping == 'standard';
      present[key] = true;
      if (!seen.known[key]) {
        seen.known[key] = standard ? 1 : 2;
        seen.news.push([standard ? 1 : 2, name]);
      }
      if (!standard || count >= maxPads) continue;
      var buttons = pad.buttons || [];
      var axes = pad.axes || [];
      var pressed = function (k) {
        var b = buttons[k];
        if (b == null) return 0;
        return (typeof b == 'object' ? b.pressed : number(b) > 0.5) ? 1 : 0;
      };
      var value = function (k) {
        var b = buttons[k];
        if (b == null) return 0;
        return number(typeof b == 'object' ? b.value : b);
      };
      var base = (out >> 2) + count * valuesPerPad;
      // A, B, Start, D-pad up and down, left and right shoulder, the left stick, the triggers.
      var v = [
        pressed(0), pressed(1), pressed(9), pressed(12), pressed(13), pressed(4), pressed(5),
        number(axes[0]), number(axes[1]), value(6), value(7),
      ];
      for (var j = 0; j < valuesPerPad && j < v.length; ++j) HEAPF32[base + j] = v[j];
      ++count;
    }
    for (var k in seen.known) {
      if (present[k]) continue;
      if (seen.known[k] == 1) seen.news.push([3, k.substring(k.indexOf(':') + 1)]);
      delete seen.known[k];
    }
    return count;
  },

  // The oldest queued news of the pads: 1 a standard pad came, 2 a pad of another layout came
  // (ignored), 3 a standard pad went; 0 when there is none. The pad's name goes to `name`.
  web_pad_news: function (name, size) {
    var seen = Module.velkaroPads;
    if (!seen || !seen.news.length) return 0;
    var news = seen.news.shift();
    stringToUTF8(news[1], name, size);
    return news[0];
  },
});
