// Effects decoded by the browser (see audio_effects.cpp): the bytes go to the browser's own
// decoder, which works in the background and hands the samples back to the program.
mergeInto(LibraryManager.library, {
  // A decoded sound of more than 64 MB (about three minutes of stereo at 48 kHz) is
  // refused. The result comes back through velkaro_sound_decoded or velkaro_sound_failed.
  web_decode_sound__deps: ['$AL'],
  web_decode_sound: function (handle, bytes, size) {
    var data = HEAPU8.slice(bytes, bytes + size).buffer;
    if (!Module.velkaroDecoder) {
      var rate = AL.currentCtx ? AL.currentCtx.audioCtx.sampleRate : 48000;
      Module.velkaroDecoder = new OfflineAudioContext(2, 1, rate);
    }
    var alive = function () { return !ABORT && !runtimeExited; };
    Module.velkaroDecoder.decodeAudioData(data).then(
      function (sound) {
        if (!alive()) return;
        var channels = Math.min(sound.numberOfChannels, 2);
        var frames = sound.length;
        if (frames * channels * 4 > 67108864) {
          _velkaro_sound_failed(handle);
          return;
        }
        var ptr = _malloc(Math.max(1, frames * channels * 4));
        if (!ptr) {
          _velkaro_sound_failed(handle);
          return;
        }
        var out = HEAPF32.subarray(ptr >> 2, (ptr >> 2) + frames * channels);
        if (channels == 1) {
          out.set(sound.getChannelData(0));
        } else {
          var left = sound.getChannelData(0), right = sound.getChannelData(1);
          for (var i = 0; i < frames; ++i) {
            out[2 * i] = left[i];
            out[2 * i + 1] = right[i];
          }
        }
        _velkaro_sound_decoded(handle, ptr, frames, channels, sound.sampleRate);
        _free(ptr);
      },
      function () {
        if (alive()) _velkaro_sound_failed(handle);
      });
  },
});
