// Sound: OpenAL Soft sources are the channels, effects are decoded whole, music is decoded
// while it plays (see audio.h for the parts). This file owns the shared state. Without a sound device every
// call still hands out handles and channels keep time on the clock, silently.
#include "audio.h"

#include <chrono>
#include <cmath>

#include "core.h"
#include "subsystems.h"

namespace desktop {

Audio& audio() {
    static Audio* a = new Audio;
    return *a;
}

bool deviceOpen() { return audio().mixer != nullptr; }

double clockSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

float gainOf(int volume) { return static_cast<float>(std::clamp(volume, 0, kMaxVolume)) / 100.0f; }

float clampPitch(float pitch) {
    if (!std::isfinite(pitch)) return 1.0f;
    return std::clamp(pitch, kMinPitch, kMaxPitch);
}

ALenum alFormat(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

bool loadBytes(const char* filename, std::uint32_t size, std::string& bytes, const char* what) {
    if (size) {
        bytes.assign(filename, size);
        return true;
    }
    if (readResource(filename, bytes)) return true;
    logf("Can't find %s %s", what, filename);
    return false;
}

void audioStartup() { audio().mixer = outputStart(settings().title); }

void audioShutdown() {
    Audio& a = audio();
    releaseAllChannels();
    if (!a.mixer) return;
    a.sources.deleteAll();
    a.effects.forEach([](HEffect, Effect& e) { deleteEffectBuffer(e); });
    outputStop();
    a.mixer = nullptr;
}

void audioFrame() {
    Audio& a = audio();
    a.finished.clear();
    a.channels.forEach([&](HChannel h, Channel& c) {
        if (c.player && deviceOpen()) refillStream(c);
        // A looping channel is never reaped: a looping track that can no longer play stays
        // silent, and its handle stays the game's until it stops it.
        if (!c.loop && isFinished(c)) a.finished.push_back(h);
    });
    for (HChannel h : a.finished) releaseChannel(h);
}

std::uint32_t channelSource(std::uint32_t channel) {
    const Channel* c = audio().channels.get(channel);
    return c ? c->source : 0;
}

}  // namespace desktop
