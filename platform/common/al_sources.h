// What the real engines do alike with OpenAL: the sources they give their sound channels, a
// bounded set, made as they are first needed and reused once given back, so that a burst of
// explosions never makes more than the device mixes, and how a channel is placed between
// the speakers. AlDevice opens the system's default device (the browser's; the desktop
// mixes into a device of its own that outlives any sound server). Header-only, as it needs
// the engine's OpenAL library.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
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
    void give(ALuint source) { free_.push_back(source); }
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

// Places a mono sound on a half circle in front of the listener, from -100 (left) to 100
// (right); stereo sounds keep their own channels.
inline void applyPan(ALuint source, int pan) {
    const float x = static_cast<float>(std::clamp(pan, -100, 100)) / 100.0f;
    alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
}

}  // namespace platform
