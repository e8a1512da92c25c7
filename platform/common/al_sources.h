// What the real engines do alike with OpenAL: the sources they give their sound channels, a
// bounded set, made as they are first needed and reused once given back, so that a burst of
// explosions never makes more than the device mixes, and what a channel's source is told.
// AlDevice opens the system's default device (the browser's; the desktop mixes into a
// device of its own that outlives any sound server). Header-only, as it needs the engine's
// OpenAL library.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <vector>

#include "common/engine_io.h"

namespace platform {

struct AlDevice {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;

    // Opens the default device with a current context, channels not placed in space (no
    // attenuation with distance); false, with a log line, when there is no sound.
    bool open(LogFunction log) {
        if (device) return context != nullptr;
        device = alcOpenDevice(nullptr);
        if (!device) {
            log("No sound device; playing silently");
            return false;
        }
        context = alcCreateContext(device, nullptr);
        if (!context || !alcMakeContextCurrent(context)) {
            log("Can't start sound on %s; playing silently", alcGetString(device, ALC_DEVICE_SPECIFIER));
            close();
            return false;
        }
        alDistanceModel(AL_NONE);
        return true;
    }
    void close() {
        alcMakeContextCurrent(nullptr);
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
    }
};

class AlSources {
public:
    static constexpr int kMax = 64;

    // A free source, or a new one while fewer than kMax are made; 0 when there is neither.
    ALuint take() {
        if (!free_.empty()) {
            const ALuint s = free_.back();
            free_.pop_back();
            return s;
        }
        if (made_ >= kMax) return 0;
        ALuint s = 0;
        alGetError();
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) return 0;
        ++made_;
        return s;
    }
    // take(), or else the source `reapOne` frees (that of the oldest finished channel); 0,
    // with a log line, when every one is busy and `what` is dropped.
    template <typename Reap>
    ALuint take(Reap reapOne, LogFunction log, const char* what) {
        ALuint s = take();
        if (!s && reapOne()) s = take();
        if (!s) log("All %d sound channels are busy; %s is dropped", kMax, what);
        return s;
    }
    void give(ALuint source) { free_.push_back(source); }
    // Stops the source, unbinds its sound and gives it back.
    void giveStopped(ALuint source) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        give(source);
    }
    // Deletes the sources given back; every channel gives its own back first.
    void deleteAll() {
        if (!free_.empty()) alDeleteSources(static_cast<ALsizei>(free_.size()), free_.data());
        free_.clear();
        made_ = 0;
    }

private:
    int made_ = 0;
    std::vector<ALuint> free_;
};

// Places a mono sound on a half circle in front of the listener, from -1 (left) to 1
// (right); stereo sounds keep their own channels.
inline void applyPan(ALuint source, float x) {
    alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
}

// A source set to play a channel: not placed in space, at `gain`, `pitch` and `pan`.
inline void setUpSource(ALuint source, float gain, float pan, float pitch, bool loop) {
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(source, AL_GAIN, gain);
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    applyPan(source, pan);
}

inline ALint sourceState(ALuint source) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Plays `buffer` from `startAt` seconds, or holds it there when the channel is paused.
inline void startSource(ALuint source, ALuint buffer, float startAt, bool paused) {
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    if (startAt > 0.0f) alSourcef(source, AL_SEC_OFFSET, startAt);
    alSourcePlay(source);
    if (paused) alSourcePause(source);
}

inline void pauseSource(ALuint source) {
    if (sourceState(source) == AL_PLAYING) alSourcePause(source);
}

inline void resumeSource(ALuint source) {
    if (sourceState(source) == AL_PAUSED) alSourcePlay(source);
}

inline float sourceSeconds(ALuint source) {
    ALfloat seconds = 0.0f;
    alGetSourcef(source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

}  // namespace platform
