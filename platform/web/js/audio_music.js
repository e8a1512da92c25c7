// Music on the page's own media player (see audio_music.cpp): the track's bytes as an
// in-memory file the page's audio elements play. One element per playing channel, routed
// through a gain into OpenAL's output, so volume above 100 and the limiter work as for
// effects.
mergeInto(LibraryManager.library, {
  web_music_create: function (sound, bytes, size) {
    Module.velkaroTracks = Module.velkaroTracks || {};
    var blob = new Blob([HEAPU8.slice(bytes, bytes + size)], { type: 'audio/mpeg' });
    Module.velkaroTracks[sound] = URL.createObjectURL(blob);
  },

  web_music_free: function (sound) {
    var tracks = Module.velkaroTracks || {};
    if (tracks[sound]) URL.revokeObjectURL(tracks[sound]);
    delete tracks[sound];
  },

  // A channel starts at `start` seconds (wrapped into a looping track once its length is
  // known), paused or playing. Elements the page made in the play tap are used first: iOS
  // lets only those play from code run later.
  web_music_play__deps: ['$AL'],
  web_music_play: function (channel, sound, loop, gain, start, paused, rate) {
    var url = (Module.velkaroTracks || {})[sound];
    if (!url || !AL.currentCtx) return;
    var context = AL.currentCtx.audioCtx;
    var element = (Module.velkaroAudioPool && Module.velkaroAudioPool.pop()) || new Audio();
    element.src = url;
    element.loop = !!loop;
    element.preservesPitch = false;
    element.playbackRate = rate;
    if (start > 0) {
      element.addEventListener('loadedmetadata', function () {
        var length = element.duration;
        element.currentTime = loop && isFinite(length) && length > 0 ? start % length : start;
      }, { once: true });
    }
    var source = context.createMediaElementSource(element);
    var volume = context.createGain();
    volume.gain.value = gain;
    source.connect(volume);
    volume.connect(AL.currentCtx.gain);
    Module.velkaroPlayers = Module.velkaroPlayers || {};
    var held = !paused && !!Module.velkaroSoundHeld;
    Module.velkaroPlayers[channel] =
      { element: element, source: source, volume: volume, held: held, sound: sound, gamePaused: !!paused };
    if (paused || held)
      element.pause();
    else
      element.play().catch(function () {});
  },

  web_music_stop: function (channel) {
    var players = Module.velkaroPlayers || {};
    var p = players[channel];
    if (!p) return;
    p.element.pause();
    p.element.removeAttribute('src');
    p.element.load();
    p.source.disconnect();
    p.volume.disconnect();
    delete players[channel];
  },

  // what: 0 volume (gain), 1 speed, 2 pause (1) or resume (0), 3 position in seconds.
  web_music_set: function (channel, what, value) {
    var p = (Module.velkaroPlayers || {})[channel];
    if (!p) return;
    var e = p.element;
    if (what == 0)
      p.volume.gain.value = value;
    else if (what == 1)
      e.playbackRate = value;
    else if (what == 2) {
      p.gamePaused = !!value;
      if (value)
        e.pause();
      else
        e.play().catch(function () {});
    } else if (what == 3)
      e.currentTime = value;
  },

  // what: 0 position in seconds, 1 whether it has ended (or cannot play).
  web_music_get: function (channel, what) {
    var p = (Module.velkaroPlayers || {})[channel];
    if (!p) return what == 1 ? 1 : 0;
    if (what == 0) return p.element.currentTime;
    return (p.element.ended || p.element.error) ? 1 : 0;
  },

  // Music playing when the page goes to the background pauses and later goes on.
  web_music_hold: function (hold) {
    Module.velkaroSoundHeld = !!hold;
    var players = Module.velkaroPlayers || {};
    for (var key in players) {
      var p = players[key];
      if (hold && !p.element.paused) {
        p.element.pause();
        p.held = true;
      } else if (!hold && p.held) {
        p.held = false;
        p.element.play().catch(function () {});
      }
    }
  },

  // Whether the page downloads this track itself rather than bundling it with the data.
  web_music_listed: function (name) {
    return Module.velkaroSite && Module.velkaroSite.hasTrack(UTF8ToString(name)) ? 1 : 0;
  },

  // Asks the page for the track; it answers through velkaro_music_arrived or
  // velkaro_music_missing.
  web_music_fetch: function (sound, name) {
    Module.velkaroSite.fetchTrack(sound, UTF8ToString(name));
  },
});
