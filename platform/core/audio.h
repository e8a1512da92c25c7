// The engine's sound, the same on every platform: effects and music loaded by name and
// counted, the channels that play them and how they keep time. Internal to the core and the
// backends (platform/core/backend_audio.h says what a backend adds).
//
//   audio_effects.cpp   Effect_*: whole sounds, loaded by name, played on a voice each
//   audio_music.cpp     Stream_*: music tracks, loaded by name, decoded while they play
//   audio_channels.cpp  Channel_*: the channel table, its time and the frame's reaping
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/handle_pool.h"
#include "common/named_cache.h"
#include "core/audio_ranges.h"
#include "core/backend_audio.h"

namespace core {

// Pending: the platform decodes the sound, or downloads the track, while the game goes on.
enum class SoundState { Ready, Pending, Failed };

// The backend's part of a sound, given back to it when the sound goes.
struct DeleteEffectData {
    void operator()(backend::EffectData* data) const { backend::effectDelete(data); }
};
struct DeleteStreamData {
    void operator()(backend::StreamData* data) const { backend::streamDelete(data); }
};

struct Effect {
    std::unique_ptr<backend::EffectData, DeleteEffectData> data;
    double seconds = 0;
    SoundState state = SoundState::Ready;
    std::string name;  // for the log
};

struct Stream {
    std::unique_ptr<backend::StreamData, DeleteStreamData> data;
    SoundState state = SoundState::Ready;
    std::string name;
};

struct Channel {
    std::uint32_t effect = 0;
    std::uint32_t stream = 0;
    std::uint32_t voice = 0;  // what the backend plays it on; 0: none, it keeps time on the clock
    bool loop = false;
    bool paused = false;
    bool pausedWhileAway = false;  // paused by the engine, not the game: resumes on return
    bool waiting = false;          // for its effect to be decoded; its time stands still
    int volume = kFullVolume;
    float pitch = 1.0f;
    float startAt = 0.0f;      // where a waiting channel starts
    std::uint64_t serial = 0;  // play order; the oldest finished channel gives its voice first
    // Time on the clock: the position at the last pause, resume, pitch change or seek, and when.
    double clockPos = 0;
    double clockSince = 0;
    // The backend's own state of a playing music channel (its decoder), if it keeps one.
    backend::MusicPlayer* player = nullptr;
};

struct Audio {
    platform::NamedCache<Effect> effects;
    platform::NamedCache<Stream> streams;
    platform::HandlePool<Channel> channels;
    std::uint64_t nextSerial = 1;
    std::vector<std::uint32_t> listed;  // reused by the frame, suspend and resume
};

// Never destroyed: the game frees its sounds from static destructors at exit, which may run
// after this one would.
Audio& audio();

// Loads a sound by name (or from `size` bytes in memory) into `cache`, once per name: a
// name loaded before gives its handle with one more reference, a name that failed before
// gives 0 at once. `open(object, bytes, found)` makes the object from the file's bytes
// (false when it can't, logged); `added(handle, object)` follows once it is stored.
template <typename T, typename Open, typename Added>
std::uint32_t loadByName(platform::NamedCache<T>& cache, const char* filename, std::uint32_t size, Open open,
                         Added added) {
    if (!filename) return 0;
    std::string key;
    if (!size) {
        key = platform::normaliseName(filename);
        if (cache.failed(key)) return 0;  // logged when it failed
        if (const std::uint32_t cached = cache.take(key)) return cached;
    }
    std::string bytes;
    bool found = true;
    if (size)
        bytes.assign(filename, size);
    else
        found = backend::readSound(filename, bytes);
    T object;
    object.name = size ? "in memory" : filename;
    if (!open(object, bytes, found)) return 0;
    const std::uint32_t handle = cache.add(std::move(object), key);
    if (handle) added(handle, *cache.get(handle));
    return handle;
}

// Seconds on a steady clock.
double clockSeconds();
// Where the channel is by the clock (wrapped into a looping effect).
float clockPosition(const Channel& c);
double effectSeconds(std::uint32_t effect);

// Stores a new channel; 0, with its voice given back, when the table is full.
std::uint32_t addChannel(Channel c);
void releaseChannel(std::uint32_t handle);
void releaseChannelsOf(std::uint32_t effect, std::uint32_t stream);
// Gives back the voice of the oldest finished channel that does not loop (whose handle the
// game keeps); false when none has finished.
bool reapOldestFinished();

// The platform has decoded an effect (of `seconds`), or could not: its waiting channels
// start, or go.
void effectDecoded(std::uint32_t effect, double seconds);
void effectFailed(std::uint32_t effect);
// Whether the stream's track will never come: the page could not download it.
bool streamLost(std::uint32_t stream);
// The page has downloaded a track, or could not.
void streamArrived(std::uint32_t stream);
void streamFailed(std::uint32_t stream);

// The engine's lifetime and frame: System_Initiate opens the output; System_Shutdown stops
// every channel and closes it (effects and streams stay freeable afterwards). Once per
// frame, before the frame callback: music is refilled, finished channels are reaped. While
// the player is away every sounding channel pauses, and resumes where it was when the player
// is back; channels the game paused itself stay paused.
void audioStartup();
void audioShutdown();
void audioFrame();
void audioSuspend();
void audioResume();

}  // namespace core
