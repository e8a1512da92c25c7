// The browser's sound output (see audio_output.cpp): emscripten's OpenAL over Web Audio,
// held while the page is away and started again after the system stopped it.
mergeInto(LibraryManager.library, {
  // Web Audio clips what passes full scale; a limiter after OpenAL's output holds the peaks
  // of sounds played above their own level (volume over 100) within it instead, as the
  // desktop's mixer does.
  web_add_limiter__deps: ['$AL'],
  web_add_limiter: function () {
    if (!AL.currentCtx) return;
    var c = AL.currentCtx;
    var limiter = c.audioCtx.createDynamicsCompressor();
    limiter.threshold.value = -1;
    limiter.knee.value = 0;
    limiter.ratio.value = 20;
    limiter.attack.value = 0.001;
    limiter.release.value = 0.1;
    c.gain.disconnect();
    c.gain.connect(limiter);
    limiter.connect(c.audioCtx.destination);
  },

  // While the page is not in front the whole output stops; every channel holds its place.
  web_audio_context_run__deps: ['$AL'],
  web_audio_context_run: function (run) {
    if (!AL.currentCtx) return;
    var context = AL.currentCtx.audioCtx;
    if (run)
      context.resume();
    else
      context.suspend();
  },

  // The system may stop the sound on its own (a phone call, another app, Safari's
  // "interrupted" state): while the game is in front, the output runs again and every music
  // channel the game has playing plays on from where it stood. Checked each frame, and on
  // each tap, since a phone lets sound start again only from a tap.
  web_audio_recover__deps: ['$AL'],
  web_audio_recover: function () {
    if (Module.velkaroSoundHeld || !AL.currentCtx) return;
    var context = AL.currentCtx.audioCtx;
    if (context.state != 'running' && context.state != 'closed') context.resume().catch(function () {});
    var players = Module.velkaroPlayers || {};
    for (var key in players) {
      var p = players[key];
      if (!p.held && !p.gamePaused && p.element.paused && !p.element.ended && !p.element.error)
        p.element.play().catch(function () {});
    }
  },

  web_audio_watch: function () {
    if (Module.velkaroAudioWatched) return;
    Module.velkaroAudioWatched = true;
    var recover = function () {
      if (Module._velkaro_audio_recover) Module._velkaro_audio_recover();
    };
    ['touchend', 'pointerup', 'click', 'keydown'].forEach(
      function (type) { document.addEventListener(type, recover, true); });
  },

  // The first frame is on screen: the page may download what the game does not wait for.
  web_first_frame_shown: function () {
    if (Module.velkaroSite) Module.velkaroSite.firstFrameShown();
  },
});
