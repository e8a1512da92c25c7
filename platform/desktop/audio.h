// What the desktop engine's sound files share: the mixer, the sources that are its voices,
// its decoders and what it keeps of effects and music (the engine's sound operations are in
// platform/core/audio_*.cpp). Internal to platform/desktop.
//
//   audio.cpp           the mixer's lifetime, pausing everything while away
//   audio_output.cpp    the mixer and where its sound goes: a sound server, or nowhere
//   audio_decode.cpp    MP3 (mpg123) and WAV (SDL) bytes to 16-bit samples
//   audio_effects.cpp   whole sounds: decoding into OpenAL buffers
//   audio_music.cpp     music: decoding while it plays through a ring of buffers
//   audio_channels.cpp  OpenAL sources as the channels' voices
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
#include "core/audio.h"
#include "core/log.h"

namespace desktop {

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

// One queued music buffer: where in the track it starts and, when the track looped inside
// it, the frame at which the track started again.
struct QueuedBuffer {
    ALuint buffer = 0;
    std::uint64_t startFrame = 0;
    std::size_t frames = 0;
    std::size_t restartAt = kRingFrames;
};

struct Mixer {
    ALCcontext* context = nullptr;  // null without OpenAL mixing: channels keep time on the clock
    platform::AlSources sources;
};

// Never destroyed, like the sounds that use it.
Mixer& mixer();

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
ALenum alFormat(int channels);

// Decoding.
// A feed decoder that turns any MP3 into signed 16-bit at the file's own rate and channels.
mpg123_handle* newDecoder();
bool readFormat(mpg123_handle* decoder, long& rate, int& channels);
// Hands the decoder the next chunk of `bytes` from `pos`.
void feed(mpg123_handle* decoder, const std::string& bytes, std::size_t& pos);
bool decodeMp3(const std::string& bytes, Pcm& pcm, const char* name);
bool isWav(const std::string& bytes);
bool decodeWav(const std::string& bytes, Pcm& pcm, const char* name);

// Effects: the OpenAL buffer of the effect's samples, made while the mixer is open.
bool makeEffectBuffer(backend::EffectData& e);

// Music.
void refillStream(core::Channel& c);
void seekStream(core::Channel& c, double seconds);
float streamPosition(const core::Channel& c);
void deleteMusicPlayer(backend::MusicPlayer* p);

// Channels.
ALint sourceState(ALuint source);
// A source for a new channel (log line and 0 when every one is busy), set to play at the
// channel's volume and pitch, `pan`, and its looping (`loop`).
ALuint takeSource(const core::Channel& c, int pan, bool loop, const char* dropped);

using core::logf;

}  // namespace desktop

namespace backend {

struct EffectData {
    desktop::Pcm pcm;
    ALuint buffer = 0;  // made when the mixer is open
};

struct StreamData {
    std::string bytes;  // the compressed file
    long rate = 0;
    int channels = 0;
};

// The decoder of one playing music channel.
struct MusicPlayer {
    mpg123_handle* decoder = nullptr;
    std::size_t feedPos = 0;
    std::uint64_t trackFrame = 0;  // frame of the track the decoder produces next
    std::uint64_t passFrames = 0;  // frames produced since the track last started
    bool ended = false;            // no more data will come
    std::array<ALuint, desktop::kRingBuffers> buffers{};
    std::vector<ALuint> spare;
    std::vector<desktop::QueuedBuffer> queued;  // in queue order
    std::vector<std::int16_t> scratch;
};

}  // namespace backend
