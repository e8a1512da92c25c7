// What the desktop engine's sound files share: the sound state (effects, music streams and
// the channels that play them), its limits and the steps one part offers the others.
// Internal to platform/desktop.
//
//   audio.cpp           the per-frame step, pausing everything while away
//   audio_output.cpp    the mixer and where its sound goes: a sound server, or nowhere
//   audio_decode.cpp    MP3 (mpg123) and WAV (SDL) bytes to 16-bit samples
//   audio_effects.cpp   whole sounds: loading, the cache by name, playing
//   audio_music.cpp     music: decoding while it plays through a ring of buffers
//   audio_channels.cpp  OpenAL sources as channels and the operations on them
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/al_sources.h"
#include "common/handle_pool.h"
#include "common/named_cache.h"
#include "engine.h"

namespace desktop {

// Volume 100 is the sound's own level (gain 1). Above 100 the gain rises with the volume
// (130 plays 1.3 times as loud) up to this cap; the mixer keeps peaks within full scale.
constexpr int kMaxVolume = 200;
constexpr float kMaxGain = kMaxVolume / 100.0f;
constexpr float kMinPitch = 0.1f;
constexpr float kMaxPitch = 10.0f;
// Sources are a limited resource of the device; finished channels give theirs back.
constexpr int kMaxSources = platform::AlSources::kMax;
// A decoded effect larger than this is refused (about three minutes of stereo at 44.1 kHz).
constexpr std::size_t kMaxEffectPcmBytes = 32u << 20;
// Music ring: four buffers of 8192 frames hold about 0.75 s at 44.1 kHz, enough to ride
// out a slow frame while being refilled once per frame.
constexpr int kRingBuffers = 4;
constexpr std::size_t kRingFrames = 8192;
constexpr std::size_t kFeedChunk = 16u << 10;

struct Pcm {
    std::vector<std::int16_t> samples;  // interleaved
    long rate = 0;
    int channels = 0;
};

struct Effect {
    Pcm pcm;
    ALuint buffer = 0;  // made when a device is open
    double seconds = 0;
};

struct Stream {
    std::string bytes;  // the compressed file
    long rate = 0;
    int channels = 0;
};

// One queued music buffer: where in the track it starts and, when the track looped inside
// it, the frame at which the track started again.
struct QueuedBuffer {
    ALuint buffer = 0;
    std::uint64_t startFrame = 0;
    std::size_t frames = 0;
    std::size_t restartAt = kRingFrames;
};

// The decoder of one playing stream channel.
struct StreamPlayer {
    mpg123_handle* decoder = nullptr;
    std::size_t feedPos = 0;
    std::uint64_t trackFrame = 0;  // frame of the track the decoder produces next
    std::uint64_t passFrames = 0;  // frames produced since the track last started
    bool ended = false;            // no more data will come
    std::array<ALuint, kRingBuffers> buffers{};
    std::vector<ALuint> spare;
    std::vector<QueuedBuffer> queued;  // in queue order
    std::vector<std::int16_t> scratch;
};

struct Channel {
    ALuint source = 0;  // 0 without a device
    HEffect effect = 0;
    HStream stream = 0;
    bool loop = false;
    bool paused = false;
    bool pausedWhileAway = false;  // paused by the engine, not the game: resumes on return
    std::uint64_t serial = 0;      // play order; the oldest finished channel is stolen first
    StreamPlayer* player = nullptr;
    // Time kept without a device: position at the last pause/resume/seek, and when.
    float pitch = 1.0f;
    double clockPos = 0;
    double clockSince = 0;
};

struct Audio {
    ALCcontext* mixer = nullptr;  // null without OpenAL mixing: channels keep time on the clock
    platform::AlSources sources;
    std::uint64_t nextSerial = 1;
    platform::NamedCache<Effect> effects;
    platform::NamedCache<Stream> streams;
    platform::HandlePool<Channel> channels;
    std::vector<HChannel> finished;  // reused by audioFrame
};

// Never destroyed: the game frees its sounds from static destructors at exit, which may
// run after this one would.
Audio& audio();
bool deviceOpen();

// Makes the mixer (current from then on) and starts looking for an output, shown in the
// system's mixer as `name`; null when OpenAL can't mix or no driver is wanted.
ALCcontext* outputStart(const std::string& name);

// Closes the output and the mixer; the channels' sources and buffers are deleted first.
void outputStop();

// Which of SDL's drivers each open of the output tries: those the player named, if any;
// otherwise SDL's own choice, sound cards included. When SDL's own choice finds no output at
// the start, later looks are only for a sound server: a card missing at the start does not
// come later, and each look for one makes ALSA print a page of errors. Once it has found one,
// a lost output is looked for with SDL's own choice again, so that a sound card that comes
// back (a USB card plugged in again, ALSA recovered from an error) plays again.
class OutputDrivers {
public:
    explicit OutputDrivers(std::string named) : named_(std::move(named)) {}
    // SDL's driver hint for the next open; null for SDL's own choice.
    const char* next() const;
    // What the open that next() gave the drivers for came to.
    void opened(bool ok);

private:
    std::string named_;
    bool looked_ = false;
    bool serversOnly_ = false;
};

// Seconds on a steady clock: channels without a device keep time with it.
double clockSeconds();
float gainOf(int volume);
float clampPitch(float pitch);
ALenum alFormat(int channels);

// Loads `filename` (a name, or `size` bytes at that address) into `bytes`.
bool loadBytes(const char* filename, std::uint32_t size, std::string& bytes, const char* what);

// Decoding.
// A feed decoder that turns any MP3 into signed 16-bit at the file's own rate and channels.
mpg123_handle* newDecoder();
bool readFormat(mpg123_handle* decoder, long& rate, int& channels);
// Hands the decoder the next chunk of `bytes` from `pos`.
void feed(mpg123_handle* decoder, const std::string& bytes, std::size_t& pos);
bool decodeMp3(const std::string& bytes, Pcm& pcm, const char* name);
bool isWav(const std::string& bytes);
bool decodeWav(const std::string& bytes, Pcm& pcm, const char* name);

// Effects.
bool makeEffectBuffer(Effect& e);
void deleteEffectBuffer(Effect& e);
double effectSeconds(HEffect handle);

// Music.
void refillStream(Channel& c);
void seekStream(Channel& c, std::uint64_t frame);
float streamPosition(const Channel& c);
void deleteStreamPlayer(StreamPlayer* p);

// Channels.
ALint sourceState(ALuint source);
ALuint acquireSource();
void setUpSource(ALuint source, int volume, int pan, float pitch, bool loop);
HChannel addChannel(Channel c);
bool isFinished(const Channel& c);
void releaseChannel(HChannel handle);
void releaseChannelsOf(HEffect effect, HStream stream);
void releaseAllChannels();

}  // namespace desktop
