// What the browser engine's sound files share (the engine's sound operations are in
// platform/core/audio_*.cpp). Internal to platform/web.
//
// Effects play on emscripten's OpenAL over Web Audio and music on the browser's own media
// player, so the browser's own MP3 decoder does all decoding. Effects are decoded once,
// whole (decodeAudioData), which works in the background: an effect loaded now is ready
// some milliseconds later, and a channel started before that waits and begins when it is
// ready. Music streams: an audio element plays the track's bytes from memory into the same
// output, decoding as it goes. Decoding the three one-minute tracks whole took 2.6 to 7.7 s
// each in headless Chromium on this machine, held the first frames back while it ran and
// kept about 70 MB of samples; streaming starts the music at once.
//
// The music tracks are not in the data the page loads before the game starts: they are the
// larger part of the download. The page fetches them once the first frame is on screen; a
// channel of a track still on its way keeps time on the clock and starts, when the track
// arrives, at the place it has reached. A track that never comes stays silent.
//
//   audio_output.cpp    the OpenAL device, its limiter, holding and recovering the sound
//   audio_effects.cpp   effects handed to the browser's decoder, and their buffers
//   audio_music.cpp     music tracks on the page's audio elements, and their download
//   audio_channels.cpp  the channels' voices: OpenAL sources, or the music's elements
// The JavaScript each calls is in js/audio_*.js.
#pragma once

#include <cstdint>
#include <string>

#include "common/al_sources.h"
#include "core/audio.h"
#include "web.h"

namespace web {

struct Mixer {
    platform::AlDevice al;
    platform::AlSources sources;
    int framesBegun = 0;
};

// Never destroyed, like the sounds that use it.
Mixer& mixer();

}  // namespace web

namespace backend {

struct EffectData {
    std::string bytes;  // until the browser's decoder has them
    ALuint buffer = 0;  // once decoded, while the device is open
};

struct StreamData {
    std::string bytes;         // until the page holds them as a file
    std::uint32_t handle = 0;  // the page's name for the track, once stored
};

}  // namespace backend

// The page's side (js/audio_*.js).
extern "C" {
void web_decode_sound(std::uint32_t handle, const void* bytes, int size);
void web_add_limiter();
void web_audio_context_run(int run);
void web_audio_recover();
void web_audio_watch();
void web_first_frame_shown();
void web_music_create(std::uint32_t sound, const void* bytes, int size);
void web_music_free(std::uint32_t sound);
void web_music_play(std::uint32_t channel, std::uint32_t sound, int loop, float gain, double start,
                    int paused, float rate);
void web_music_stop(std::uint32_t channel);
// what: 0 volume (gain), 1 speed, 2 pause (1) or resume (0), 3 position in seconds.
void web_music_set(std::uint32_t channel, int what, double value);
// what: 0 position in seconds, 1 whether it has ended (or cannot play).
double web_music_get(std::uint32_t channel, int what);
void web_music_hold(int hold);
int web_music_listed(const char* name);
void web_music_fetch(std::uint32_t sound, const char* name);
}
