// Music on the page (see audio_music.cpp): each track is decoded by the browser into a Web
// Audio buffer when a channel plays it, and a looping channel loops inside that buffer, so
// the loop point has no gap (an audio element leaves one each time it starts over). One
// buffer source per sounding channel, through a gain into OpenAL's output, so volume above
// 100 and the limiter work as for effects.
//
// Decoded music is large (a minute of stereo at 48 kHz is 23 MB), so only the tracks of
// channels that sound, and the one heard last, stay decoded; a paused channel's track is
// decoded again when it resumes. A channel keeps time on the output's clock while its track
// is fetched or decoded, and starts where it has got to; the clock stops while the page is
// away (the output is suspended then).
mergeInto(LibraryManager.library, {
  $velkaroMusic__deps: ['$AL'],
  $velkaroMusic: {
    // Decoded tracks kept beside those of sounding channels.
    spare: 1,
    // sound -> { buffer, decoding, failed, used }
    decoded: {},
    context: function () { return AL.currentCtx ? AL.currentCtx.audioCtx : null; },
    // Where a player is in its track, in seconds, by the output's clock.
    position: function (p) {
      var at = p.offset;
      if (p.running) at += (p.volume.context.currentTime - p.since) * p.rate;
      var length = p.length();
      if (length > 0) at = p.loop ? at % length : Math.min(at, length);
      return at;
    },
    // The track of a player, decoded; starts decoding it if it is not.
    track: function (sound) {
      var m = velkaroMusic;
      var t = m.decoded[sound];
      if (t) {
        t.used = Date.now();
        return t;
      }
      t = m.decoded[sound] = { buffer: null, failed: false, used: Date.now() };
      var url = (Module.velkaroTracks || {})[sound];
      var context = m.context();
      if (!url || !context) {
        t.failed = true;
        return t;
      }
      fetch(url).then(function (r) { return r.arrayBuffer(); })
        .then(function (bytes) { return context.decodeAudioData(bytes); })
        .then(function (buffer) {
          if (m.decoded[sound] !== t) return;
          t.buffer = buffer;
          m.each(function (p) { if (p.sound == sound) m.sound(p); });
        }, function () {
          t.failed = true;
        });
      return t;
    },
    each: function (f) {
      var players = Module.velkaroPlayers || {};
      for (var key in players) f(players[key]);
    },
    // The player sounds if the game and the page let it and its track is decoded.
    sound: function (p) {
      var m = velkaroMusic;
      var wanted = p.running && !p.ended;
      if (!wanted || p.source) return;
      var t = m.track(p.sound);
      if (!t.buffer) return;
      var at = m.position(p);
      if (!p.loop && at >= t.buffer.duration) {
        p.ended = true;
        return;
      }
      var source = p.volume.context.createBufferSource();
      source.buffer = t.buffer;
      source.loop = p.loop;
      source.playbackRate.value = p.rate;
      source.connect(p.volume);
      source.onended = function () {
        if (p.source !== source) return;
        p.source = null;
        if (!p.loop) {
          p.offset = t.buffer.duration;
          p.running = false;
          p.ended = true;
        }
      };
      source.start(0, at);
      p.source = source;
    },
    silence: function (p) {
      if (!p.source) return;
      var source = p.source;
      p.source = null;
      source.onended = null;
      source.stop();
      source.disconnect();
    },
    // Runs or stops a player's clock and its sound: it runs unless the game paused it or
    // the page is away.
    update: function (p) {
      var m = velkaroMusic;
      var run = !p.gamePaused && !p.held && !p.ended;
      if (run == p.running) return;
      p.offset = m.position(p);
      p.since = p.volume.context.currentTime;
      p.running = run;
      if (run)
        m.sound(p);
      else
        m.silence(p);
      m.trim();
    },
    // Keeps decoded only the tracks of running players and the `spare` used last.
    trim: function () {
      var m = velkaroMusic;
      var needed = {};
      m.each(function (p) { if (p.running || p.held) needed[p.sound] = true; });
      var others = Object.keys(m.decoded).filter(function (s) { return !needed[s]; });
      others.sort(function (a, b) { return m.decoded[b].used - m.decoded[a].used; });
      others.slice(m.spare).forEach(function (s) { delete m.decoded[s]; });
    },
  },

  web_music_create: function (sound, bytes, size) {
    Module.velkaroTracks = Module.velkaroTracks || {};
    var blob = new Blob([HEAPU8.slice(bytes, bytes + size)], { type: 'audio/mpeg' });
    Module.velkaroTracks[sound] = URL.createObjectURL(blob);
  },

  web_music_free__deps: ['$velkaroMusic'],
  web_music_free: function (sound) {
    var tracks = Module.velkaroTracks || {};
    if (tracks[sound]) URL.revokeObjectURL(tracks[sound]);
    delete tracks[sound];
    delete velkaroMusic.decoded[sound];
  },

  // A channel starts at `start` seconds (wrapped into a looping track once its length is
  // known), paused or playing.
  web_music_play__deps: ['$velkaroMusic'],
  web_music_play: function (channel, sound, loop, gain, start, paused, rate) {
    var m = velkaroMusic;
    var context = m.context();
    if (!(Module.velkaroTracks || {})[sound] || !context) return;
    var volume = context.createGain();
    volume.gain.value = gain;
    volume.connect(AL.currentCtx.gain);
    var p = {
      sound: sound, loop: !!loop, rate: rate, volume: volume, source: null,
      offset: start, since: context.currentTime, running: false, ended: false,
      gamePaused: !!paused, held: !!Module.velkaroSoundHeld,
      // The track's length once decoded, 0 before.
      length: function () {
        var t = m.decoded[sound];
        return t && t.buffer ? t.buffer.duration : 0;
      },
      // Where it is in its track (seconds), and whether it sounds now.
      position: function () { return m.position(p); },
      sounding: function () { return !!p.source && context.state == 'running'; },
      seek: function (seconds) {
        m.silence(p);
        p.offset = seconds;
        p.since = context.currentTime;
        p.ended = false;
        m.update(p);
        m.sound(p);
      },
    };
    Module.velkaroPlayers = Module.velkaroPlayers || {};
    Module.velkaroPlayers[channel] = p;
    m.update(p);
  },

  web_music_stop__deps: ['$velkaroMusic'],
  web_music_stop: function (channel) {
    var players = Module.velkaroPlayers || {};
    var p = players[channel];
    if (!p) return;
    velkaroMusic.silence(p);
    p.volume.disconnect();
    delete players[channel];
    velkaroMusic.trim();
  },

  // what: 0 volume (gain), 1 speed, 2 pause (1) or resume (0), 3 position in seconds.
  web_music_set__deps: ['$velkaroMusic'],
  web_music_set: function (channel, what, value) {
    var m = velkaroMusic;
    var p = (Module.velkaroPlayers || {})[channel];
    if (!p) return;
    if (what == 0) {
      p.volume.gain.value = value;
    } else if (what == 1) {
      p.offset = m.position(p);
      p.since = p.volume.context.currentTime;
      p.rate = value;
      if (p.source) p.source.playbackRate.value = value;
    } else if (what == 2) {
      p.gamePaused = !!value;
      m.update(p);
    } else if (what == 3) {
      p.seek(value);
    }
  },

  // what: 0 position in seconds, 1 whether it has ended (or cannot play).
  web_music_get__deps: ['$velkaroMusic'],
  web_music_get: function (channel, what) {
    var p = (Module.velkaroPlayers || {})[channel];
    if (!p) return what == 1 ? 1 : 0;
    if (what == 0) return velkaroMusic.position(p);
    var t = velkaroMusic.decoded[p.sound];
    return (p.ended || (t && t.failed)) ? 1 : 0;
  },

  // Music playing when the page goes to the background pauses and later goes on.
  web_music_hold__deps: ['$velkaroMusic'],
  web_music_hold: function (hold) {
    Module.velkaroSoundHeld = !!hold;
    velkaroMusic.each(function (p) {
      p.held = !!hold;
      velkaroMusic.update(p);
    });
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
