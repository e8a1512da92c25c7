// Sound in the browser: emscripten's OpenAL over Web Audio for effects, the browser's own
// media player for music, so the browser's own MP3 decoder does all decoding. Effects are
// decoded once, whole (decodeAudioData), which works in the background: an effect loaded
// now is ready some milliseconds later, and a channel started before that waits and begins
// when it is ready. Music streams: an audio element plays the track's bytes from memory
// into the same output, decoding as it goes. Decoding the three one-minute tracks whole
// took 2.6 to 7.7 s each in headless Chromium on this machine, held the first frames back
// while it ran and kept about 70 MB of samples; streaming starts the music at once. Without
// a sound device every call still hands out handles and channels keep time on the clock,
// silently.
//
// The music tracks are not in the data the page loads before the game starts: they are the
// larger part of the download. The page fetches them once the first frame is on screen; a
// channel of a track still on its way keeps time on the clock and starts, when the track
// arrives, at the place it has reached. A track that never comes stays silent.
#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/al_sources.h"
#include "common/handle_pool.h"
#include "common/named_cache.h"
#include "web.h"

namespace web {
namespace {

constexpr ALenum kMonoFloat = 0x10010;    // AL_FORMAT_MONO_FLOAT32
constexpr ALenum kStereoFloat = 0x10011;  // AL_FORMAT_STEREO_FLOAT32
constexpr int kMaxVolume = 200;
constexpr float kMinPitch = 0.1f;
constexpr float kMaxPitch = 10.0f;
constexpr int kMaxSources = platform::AlSources::kMax;

float gainOf(int volume) { return static_cast<float>(std::clamp(volume, 0, kMaxVolume)) / 100.0f; }

float clampPitch(float pitch) {
    if (!std::isfinite(pitch)) return 1.0f;
    return std::clamp(pitch, kMinPitch, kMaxPitch);
}

double clockSeconds() { return emscripten_get_now() / 1000.0; }

// Effects decode; music waits in Fetching while the page downloads its track.
enum class SoundState { Decoding, Fetching, Ready, Failed };

struct Sound {
    std::string key;  // empty for sounds loaded from memory
    bool music = false;
    SoundState state = SoundState::Decoding;
    ALuint buffer = 0;
    double seconds = 0;
};

struct Channel {
    std::uint32_t sound = 0;
    bool music = false;  // played by the page's media player, not by an OpenAL source
    ALuint source = 0;   // 0 without a device
    bool loop = false;
    bool paused = false;
    bool waiting = false;  // for its sound to be decoded
    float pitch = 1.0f;
    int volume = 100;      // music's, for a track that starts late
    float startAt = 0.0f;  // where a waiting channel starts
    std::uint64_t serial = 0;
    // Time kept without a device: position at the last pause/resume/seek, and when.
    double clockPos = 0;
    double clockSince = 0;
};

struct Audio {
    platform::AlDevice al;
    platform::AlSources sources;
    std::uint64_t nextSerial = 1;
    platform::NamedCache<Sound> sounds;
    platform::HandlePool<Channel> channels;
    std::vector<HChannel> finished;
    int framesBegun = 0;
};

Audio& audio() {
    static Audio* a = new Audio;
    return *a;
}

bool deviceOpen() { return audio().al.context != nullptr; }

}  // namespace
}  // namespace web

// Hands the bytes to the browser's decoder. A decoded sound of more than 64 MB (about
// three minutes of stereo at 48 kHz) is refused.  the result comes back through
// velkaro_sound_decoded or velkaro_sound_failed.
EM_JS(void, web_decode_sound, (std::uint32_t handle, const void* bytes, int size), {
    var data = HEAPU8.slice(bytes, bytes + size).buffer;
    if (!Module.velkaroDecoder) {
        var rate = (typeof AL != 'undefined' && AL.currentCtx) ? AL.currentCtx.audioCtx.sampleRate : 48000;
        Module.velkaroDecoder = new OfflineAudioContext(2, 1, rate);
    }
    var alive = function() { return !ABORT && !runtimeExited; };
    Module.velkaroDecoder.decodeAudioData(data).then(
        function(sound) {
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
        function() {
            if (alive()) _velkaro_sound_failed(handle);
        });
});

// Web Audio clips what passes full scale; a limiter after OpenAL's output holds the peaks
// of sounds played above their own level (volume over 100) within it instead, as the
// desktop's mixer does.
EM_JS(void, web_add_limiter, (), {
    if (typeof AL == 'undefined' || !AL.currentCtx) return;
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
});

// While the page is not in front the whole output stops; every channel holds its place.
EM_JS(void, web_audio_context_run, (int run), {
    if (typeof AL == 'undefined' || !AL.currentCtx) return;
    var context = AL.currentCtx.audioCtx;
    if (run)
        context.resume();
    else
        context.suspend();
});

// Music: the track's bytes as an in-memory file the page's audio elements play. One
// element per playing channel, routed through a gain into OpenAL's output, so volume above
// 100 and the limiter work as for effects.
EM_JS(void, web_music_create, (std::uint32_t sound, const void* bytes, int size), {
    Module.velkaroTracks = Module.velkaroTracks || {};
    var blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {
        type:
            'audio/mpeg'
    });
    Module.velkaroTracks[sound] = URL.createObjectURL(blob);
});

EM_JS(void, web_music_free, (std::uint32_t sound), {
    var tracks = Module.velkaroTracks || {};
    if (tracks[sound]) URL.revokeObjectURL(tracks[sound]);
    delete tracks[sound];
});

// A channel starts at `start` seconds (wrapped into a looping track once its length is
// known), paused or playing. Elements the page made in the play tap are used first: iOS
// lets only those play from code run later.
EM_JS(void, web_music_play,
      (std::uint32_t channel, std::uint32_t sound, int loop, float gain, double start, int paused,
       float rate),
      {
          var url = (Module.velkaroTracks || {})[sound];
          if (!url || typeof AL == 'undefined' || !AL.currentCtx) return;
          var context = AL.currentCtx.audioCtx;
          var element = (Module.velkaroAudioPool && Module.velkaroAudioPool.pop()) || new Audio();
          element.src = url;
          element.loop = !!loop;
          element.preservesPitch = false;
          element.playbackRate = rate;
          if (start > 0) {
              element.addEventListener(
                  'loadedmetadata',
                  function() {
                      var length = element.duration;
                      element.currentTime = loop && isFinite(length) && length > 0 ? start % length : start;
                  },
                  {once : true});
          }
          var source = context.createMediaElementSource(element);
          var volume = context.createGain();
          volume.gain.value = gain;
          source.connect(volume);
          volume.connect(AL.currentCtx.gain);
          Module.velkaroPlayers = Module.velkaroPlayers || {};
          var held = !paused && !!Module.velkaroSoundHeld;
          Module.velkaroPlayers[channel] =
              {element : element, source : source, volume : volume, held : held, sound : sound,
               gamePaused : !!paused};
          if (paused || held)
              element.pause();
          else
              element.play().catch(function(){});
      });

EM_JS(void, web_music_stop, (std::uint32_t channel), {
    var players = Module.velkaroPlayers || {};
    var p = players[channel];
    if (!p) return;
    p.element.pause();
    p.element.removeAttribute('src');
    p.element.load();
    p.source.disconnect();
    p.volume.disconnect();
    delete players[channel];
});

// what: 0 volume (gain), 1 speed, 2 pause (1) or resume (0), 3 position in seconds.
EM_JS(void, web_music_set, (std::uint32_t channel, int what, double value), {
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
            e.play().catch(function(){});
    } else if (what == 3)
        e.currentTime = value;
});

// what: 0 position in seconds, 1 whether it has ended (or cannot play).
EM_JS(double, web_music_get, (std::uint32_t channel, int what), {
    var p = (Module.velkaroPlayers || {})[channel];
    if (!p) return what == 1 ? 1 : 0;
    if (what == 0) return p.element.currentTime;
    return (p.element.ended || p.element.error) ? 1 : 0;
});

// The system may stop the sound on its own (a phone call, another app, Safari's
// "interrupted" state): while the game is in front, the output runs again and every music
// channel the game has playing plays on from where it stood. Checked each frame, and on each
// tap, since a phone lets sound start again only from a tap.
EM_JS(void, web_audio_recover, (), {
    if (Module.velkaroSoundHeld || typeof AL == 'undefined' || !AL.currentCtx) return;
    var context = AL.currentCtx.audioCtx;
    if (context.state != 'running' && context.state != 'closed') context.resume().catch(function(){});
    var players = Module.velkaroPlayers || {};
    for (var key in players) {
        var p = players[key];
        if (!p.held && !p.gamePaused && p.element.paused && !p.element.ended && !p.element.error)
            p.element.play().catch(function(){});
    }
});

EM_JS(void, web_audio_watch, (), {
    if (Module.velkaroAudioWatched) return;
    Module.velkaroAudioWatched = true;
    var recover = function() {
        if (Module._velkaro_audio_recover) Module._velkaro_audio_recover();
    };
    [ 'touchend', 'pointerup', 'click', 'keydown' ].forEach(
        function(type) { document.addEventListener(type, recover, true); });
});

// Music playing when the page goes to the background pauses and later goes on.
EM_JS(void, web_music_hold, (int hold), {
    Module.velkaroSoundHeld = !!hold;
    var players = Module.velkaroPlayers || {};
    for (var key in players) {
        var p = players[key];
        if (hold && !p.element.paused) {
            p.element.pause();
            p.held = true;
        } else if (!hold && p.held) {
            p.held = false;
            p.element.play().catch(function(){});
        }
    }
});

// Whether the page downloads this track itself rather than bundling it with the data.
EM_JS(int, web_music_listed, (const char* name),
      { return Module.velkaroSite && Module.velkaroSite.hasTrack(UTF8ToString(name)) ? 1 : 0; });

// Asks the page for the track; it answers through velkaro_music_arrived or
// velkaro_music_missing.
EM_JS(void, web_music_fetch, (std::uint32_t sound, const char* name),
      { Module.velkaroSite.fetchTrack(sound, UTF8ToString(name)); });

// The first frame is on screen: the page may download what the game does not wait for.
EM_JS(void, web_first_frame_shown, (), {
    if (Module.velkaroSite) Module.velkaroSite.firstFrameShown();
});

namespace web {
namespace {

ALint sourceState(ALuint source) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

double soundSeconds(std::uint32_t handle) {
    const Sound* s = audio().sounds.get(handle);
    return s ? s->seconds : 0.0;
}

float clockPosition(const Channel& c) {
    double pos = c.clockPos;
    if (!c.paused && !c.waiting) pos += (clockSeconds() - c.clockSince) * c.pitch;
    const double length = soundSeconds(c.sound);
    if (c.loop && length > 0) pos = std::fmod(pos, length);
    return static_cast<float>(pos);
}

// A channel that has played to its end and will not sound again by itself.
bool isFinished(const Channel& c, HChannel handle) {
    if (c.paused || c.waiting) return false;
    if (c.music) {
        const Sound* s = audio().sounds.get(c.sound);
        if (s && s->state == SoundState::Fetching) return false;
        if (s && s->state == SoundState::Failed) return !c.loop;
        return deviceOpen() && !c.loop && web_music_get(handle, 1) != 0.0;
    }
    if (!c.source) {
        if (c.loop) return false;
        return c.clockPos + (clockSeconds() - c.clockSince) * c.pitch >= soundSeconds(c.sound);
    }
    return sourceState(c.source) == AL_STOPPED;
}

void releaseChannel(HChannel handle) {
    Audio& a = audio();
    Channel* c = a.channels.get(handle);
    if (!c) return;
    if (c->music) web_music_stop(handle);
    if (c->source && deviceOpen()) {
        alSourceStop(c->source);
        alSourcei(c->source, AL_BUFFER, 0);
        a.sources.give(c->source);
    }
    a.channels.remove(handle);
}

// A source for a new channel: a free one, a new one, or the one of the oldest finished
// channel. 0 when every source is busy.
ALuint acquireSource() {
    Audio& a = audio();
    if (const ALuint s = a.sources.take()) return s;
    HChannel oldest = 0;
    std::uint64_t oldestSerial = 0;
    a.channels.forEach([&](HChannel h, Channel& c) {
        if (c.source && isFinished(c, h) && (!oldest || c.serial < oldestSerial)) {
            oldest = h;
            oldestSerial = c.serial;
        }
    });
    if (!oldest) return 0;
    releaseChannel(oldest);
    return a.sources.take();
}

// Gives a waiting channel its decoded sound and starts it, unless it is paused.
void startChannel(Channel& c, const Sound& s) {
    c.waiting = false;
    c.clockSince = clockSeconds();
    if (!c.source) return;
    alSourcei(c.source, AL_BUFFER, static_cast<ALint>(s.buffer));
    if (c.startAt > 0.0f) alSourcef(c.source, AL_SEC_OFFSET, c.startAt);
    alSourcePlay(c.source);
    if (c.paused) alSourcePause(c.source);
}

void releaseChannelsOf(std::uint32_t sound) {
    std::vector<HChannel> doomed;
    audio().channels.forEach([&](HChannel h, Channel& c) {
        if (c.sound == sound) doomed.push_back(h);
    });
    for (HChannel h : doomed) releaseChannel(h);
}

std::string cacheKey(const char* name, bool music) {
    // Music and effects of the same file are different objects.
    return (music ? "music:" : "effect:") + platform::normaliseName(name);
}

std::uint32_t load(const char* filename, std::uint32_t size, bool music) {
    if (!filename) return 0;
    Audio& a = audio();
    std::string key;
    if (!size) {
        key = cacheKey(filename, music);
        if (a.sounds.failed(key)) return 0;  // logged when it failed
        if (const std::uint32_t cached = a.sounds.take(key)) return cached;
    }
    std::string bytes;
    bool remote = false;
    if (size) {
        bytes.assign(filename, size);
    } else if (!readResource(filename, bytes)) {
        remote = music && web_music_listed(platform::normaliseName(filename).c_str());
        if (!remote) {
            logf("Can't find %s %s", music ? "music" : "sound", filename);
            return 0;
        }
    }
    if (remote) {
        Sound s;
        s.key = key;
        s.music = true;
        s.state = SoundState::Fetching;
        const std::uint32_t handle = a.sounds.add(std::move(s), key);
        if (handle) web_music_fetch(handle, platform::normaliseName(filename).c_str());
        return handle;
    }
    if (bytes.empty()) {
        logf("Sound %s is empty", size ? "in memory" : filename);
        return 0;
    }
    Sound s;
    s.key = key;
    s.music = music;
    const std::uint32_t handle = a.sounds.add(std::move(s), key);
    if (!handle) return 0;
    if (music) {
        a.sounds.get(handle)->state = SoundState::Ready;
        web_music_create(handle, bytes.data(), static_cast<int>(bytes.size()));
    } else {
        web_decode_sound(handle, bytes.data(), static_cast<int>(bytes.size()));
    }
    return handle;
}

void freeSound(std::uint32_t handle, bool music) {
    Audio& a = audio();
    const Sound* s = a.sounds.get(handle);
    if (!s || s->music != music) return;
    a.sounds.release(handle, [handle](Sound& gone) {
        releaseChannelsOf(handle);
        if (gone.music) web_music_free(handle);
        if (gone.buffer && deviceOpen()) alDeleteBuffers(1, &gone.buffer);
    });
}

HChannel play(std::uint32_t handle, bool music, int volume, int pan, float pitch, bool loop) {
    Audio& a = audio();
    const Sound* s = a.sounds.get(handle);
    if (!s || s->music != music || s->state == SoundState::Failed) return 0;
    Channel c;
    c.sound = handle;
    c.loop = loop;
    c.pitch = clampPitch(pitch);
    c.serial = a.nextSerial++;
    c.clockSince = clockSeconds();
    c.waiting = s->state == SoundState::Decoding;
    c.music = music;
    c.volume = volume;
    if (music) {
        const HChannel channel = a.channels.add(c);
        if (channel && deviceOpen() && s->state == SoundState::Ready)
            web_music_play(channel, handle, loop, gainOf(volume), 0.0, 0, c.pitch);
        return channel;
    }
    if (deviceOpen()) {
        c.source = acquireSource();
        if (!c.source) {
            logf("All %d sound channels are busy; a sound is dropped", kMaxSources);
            return 0;
        }
        alSourcei(c.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(c.source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcef(c.source, AL_GAIN, gainOf(volume));
        alSourcef(c.source, AL_PITCH, c.pitch);
        alSourcei(c.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        platform::applyPan(c.source, pan);
    }
    const HChannel channel = a.channels.add(c);
    if (!channel) {
        if (c.source) a.sources.give(c.source);
        return 0;
    }
    if (!c.waiting) startChannel(*a.channels.get(channel), *s);
    return channel;
}

}  // namespace

void audioStartup() {
    if (audio().al.open(logf)) web_add_limiter();
    web_audio_watch();
}

void audioShutdown() {
    Audio& a = audio();
    std::vector<HChannel> all;
    a.channels.forEach([&](HChannel h, Channel&) { all.push_back(h); });
    for (HChannel h : all) releaseChannel(h);
    if (!a.al.device) return;
    a.sources.deleteAll();
    a.sounds.forEach([](std::uint32_t, Sound& s) {
        if (s.buffer) alDeleteBuffers(1, &s.buffer);
        s.buffer = 0;
    });
    a.al.close();
}

void audioFrame() {
    Audio& a = audio();
    // Called before each frame: the second call follows the first frame.
    if (a.framesBegun < 2 && ++a.framesBegun == 2) web_first_frame_shown();
    a.finished.clear();
    a.channels.forEach([&](HChannel h, Channel& c) {
        if (isFinished(c, h)) a.finished.push_back(h);
    });
    for (HChannel h : a.finished) releaseChannel(h);
    web_audio_recover();
}

void audioSuspend() {
    web_music_hold(1);
    web_audio_context_run(0);
}

void audioResume() {
    web_audio_context_run(1);
    web_music_hold(0);
}

}  // namespace web

using namespace web;

extern "C" EMSCRIPTEN_KEEPALIVE void velkaro_audio_recover() {
    if (deviceOpen()) web_audio_recover();
}

extern "C" EMSCRIPTEN_KEEPALIVE void velkaro_sound_decoded(std::uint32_t handle, const float* samples,
                                                           int frames, int channels, int rate) {
    Audio& a = audio();
    Sound* s = a.sounds.get(handle);
    if (!s || s->state != SoundState::Decoding) return;
    if (frames <= 0 || rate <= 0 || (channels != 1 && channels != 2)) {
        s->state = SoundState::Failed;
        releaseChannelsOf(handle);
        return;
    }
    s->seconds = static_cast<double>(frames) / rate;
    if (deviceOpen()) {
        alGetError();
        alGenBuffers(1, &s->buffer);
        if (alGetError() == AL_NO_ERROR) {
            alBufferData(s->buffer, channels == 2 ? kStereoFloat : kMonoFloat, samples,
                         static_cast<ALsizei>(frames) * channels * 4, rate);
            if (alGetError() != AL_NO_ERROR) {
                alDeleteBuffers(1, &s->buffer);
                s->buffer = 0;
            }
        } else {
            s->buffer = 0;
        }
        if (!s->buffer) {
            logf("Can't hold a decoded sound; it stays silent");
            s->state = SoundState::Failed;
            releaseChannelsOf(handle);
            return;
        }
    }
    s->state = SoundState::Ready;
    a.channels.forEach([&](HChannel, Channel& c) {
        if (c.sound == handle && c.waiting) startChannel(c, *s);
    });
}

extern "C" EMSCRIPTEN_KEEPALIVE void velkaro_sound_failed(std::uint32_t handle) {
    Sound* s = audio().sounds.get(handle);
    if (!s || s->state != SoundState::Decoding) return;
    logf("Sound %s could not be decoded", s->key.empty() ? "in memory" : s->key.c_str() + (s->music ? 6 : 7));
    s->state = SoundState::Failed;
    releaseChannelsOf(handle);
}

// The page has the track: channels already playing it start where their clock has got to.
extern "C" EMSCRIPTEN_KEEPALIVE int velkaro_music_arrived(std::uint32_t handle) {
    Audio& a = audio();
    Sound* s = a.sounds.get(handle);
    if (!s || s->state != SoundState::Fetching) return 0;
    s->state = SoundState::Ready;
    if (!deviceOpen()) return 1;
    a.channels.forEach([&](HChannel h, Channel& c) {
        if (c.sound == handle)
            web_music_play(h, handle, c.loop, gainOf(c.volume), clockPosition(c), c.paused, c.pitch);
    });
    return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE void velkaro_music_missing(std::uint32_t handle) {
    Sound* s = audio().sounds.get(handle);
    if (!s || s->state != SoundState::Fetching) return;
    s->state = SoundState::Failed;
    logf("Music %s could not be downloaded; it stays silent", s->key.c_str() + 6);
}

// Whether a channel of the track is playing now, so the page fetches that track first.
extern "C" EMSCRIPTEN_KEEPALIVE int velkaro_music_wanted(std::uint32_t handle) {
    bool wanted = false;
    audio().channels.forEach(
        [&](HChannel, Channel& c) { wanted = wanted || (c.sound == handle && !c.paused); });
    return wanted ? 1 : 0;
}

HEffect Engine::Effect_Load(const char* filename, std::uint32_t size) {
    return web::load(filename, size, false);
}

void Engine::Effect_Free(HEffect effect) { web::freeSound(effect, false); }

HChannel Engine::Effect_Play(HEffect effect) { return Effect_PlayEx(effect); }

HChannel Engine::Effect_PlayEx(HEffect effect, int volume, int pan, float pitch, bool loop) {
    return web::play(effect, false, volume, pan, pitch, loop);
}

HStream Engine::Stream_Load(const char* filename, std::uint32_t size) {
    return web::load(filename, size, true);
}

void Engine::Stream_Free(HStream stream) { web::freeSound(stream, true); }

HChannel Engine::Stream_Play(HStream stream, bool loop, int volume) {
    return web::play(stream, true, volume, 0, 1.0f, loop);
}

void Engine::Channel_SetPanning(HChannel channel, int pan) {
    const Channel* c = audio().channels.get(channel);
    if (c && c->source) platform::applyPan(c->source, pan);
}

void Engine::Channel_SetVolume(HChannel channel, int volume) {
    Channel* c = audio().channels.get(channel);
    if (c && c->music) {
        c->volume = volume;
        web_music_set(channel, 0, gainOf(volume));
    }
    if (c && c->source) alSourcef(c->source, AL_GAIN, gainOf(volume));
}

void Engine::Channel_SetPitch(HChannel channel, float pitch) {
    Channel* c = audio().channels.get(channel);
    if (!c) return;
    c->clockPos = clockPosition(*c);
    c->clockSince = clockSeconds();
    c->pitch = clampPitch(pitch);
    if (c->music) web_music_set(channel, 1, c->pitch);
    if (c->source) alSourcef(c->source, AL_PITCH, c->pitch);
}

void Engine::Channel_Pause(HChannel channel) {
    Channel* c = audio().channels.get(channel);
    if (!c || c->paused) return;
    c->clockPos = clockPosition(*c);
    c->paused = true;
    if (c->music) web_music_set(channel, 2, 1);
    if (c->source && !c->waiting && sourceState(c->source) == AL_PLAYING) alSourcePause(c->source);
}

void Engine::Channel_Resume(HChannel channel) {
    Channel* c = audio().channels.get(channel);
    if (!c || !c->paused) return;
    c->paused = false;
    c->clockSince = clockSeconds();
    if (c->music) web_music_set(channel, 2, 0);
    if (c->source && !c->waiting && sourceState(c->source) == AL_PAUSED) alSourcePlay(c->source);
}

void Engine::Channel_Stop(HChannel channel) { releaseChannel(channel); }

bool Engine::Channel_IsPlaying(HChannel channel) {
    const Channel* c = audio().channels.get(channel);
    if (!c || c->paused) return false;
    if (c->waiting) return true;
    if (c->music) return !isFinished(*c, channel);
    if (!c->source) return !isFinished(*c, channel);
    return sourceState(c->source) == AL_PLAYING;
}

float Engine::Channel_GetPos(HChannel channel) {
    const Channel* c = audio().channels.get(channel);
    if (!c) return 0.0f;
    if (c->waiting) return c->startAt;
    const Sound* s = audio().sounds.get(c->sound);
    if (c->music && deviceOpen() && s && s->state == SoundState::Ready)
        return static_cast<float>(web_music_get(channel, 0));
    if (!c->source) return clockPosition(*c);
    ALfloat seconds = 0.0f;
    alGetSourcef(c->source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void Engine::Channel_SetPos(HChannel channel, float seconds) {
    Channel* c = audio().channels.get(channel);
    if (!c) return;
    double target = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0;
    if (c->music) {
        // The player knows the track's length; a position past it ends or wraps there.
        c->clockPos = target;
        c->clockSince = clockSeconds();
        web_music_set(channel, 3, target);
        return;
    }
    const double length = soundSeconds(c->sound);
    if (!c->waiting && target >= length) target = c->loop && length > 0 ? std::fmod(target, length) : length;
    c->clockPos = target;
    c->clockSince = clockSeconds();
    if (c->waiting) {
        c->startAt = static_cast<float>(target);
        return;
    }
    if (!c->source) return;
    if (target >= length) {
        alSourceStop(c->source);
        return;
    }
    alSourcef(c->source, AL_SEC_OFFSET, static_cast<float>(target));
}
