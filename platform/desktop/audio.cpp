// Sound on the desktop: OpenAL Soft sources are the channels' voices, effects are decoded
// whole, music is decoded while it plays (see audio.h for the parts). This file owns the
// mixer's lifetime and holds every sound while the player is away.
#include "audio.h"

#include "desktop.h"
#include "subsystems.h"

namespace desktop {

Mixer& mixer() {
    static Mixer* m = new Mixer;
    return *m;
}

ALenum alFormat(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

std::uint32_t channelSource(std::uint32_t channel) {
    const core::Channel* c = core::audio().channels.get(channel);
    return c ? c->voice : 0;
}

namespace {

// The sources of those channels that are in `state`.
std::vector<ALuint> sourcesIn(const std::vector<std::uint32_t>& channels, ALint state) {
    std::vector<ALuint> sources;
    for (const std::uint32_t h : channels) {
        const ALuint s = channelSource(h);
        if (s && sourceState(s) == state) sources.push_back(s);
    }
    return sources;
}

}  // namespace
}  // namespace desktop

namespace backend {

using namespace desktop;

void outputStart() { mixer().context = desktop::outputStart(settings().title); }

void outputStop() {
    mixer().sources.deleteAll();
    desktop::outputStop();
    mixer().context = nullptr;
}

bool outputOpen() { return mixer().context != nullptr; }

void outputFrame() {}

// All at once, so that sounds meant to play together stay together.
void outputSuspend(const std::vector<std::uint32_t>& channels) {
    const std::vector<ALuint> sources = sourcesIn(channels, AL_PLAYING);
    if (!sources.empty()) alSourcePausev(static_cast<ALsizei>(sources.size()), sources.data());
}

void outputResume(const std::vector<std::uint32_t>& channels) {
    const std::vector<ALuint> sources = sourcesIn(channels, AL_PAUSED);
    if (!sources.empty()) alSourcePlayv(static_cast<ALsizei>(sources.size()), sources.data());
}

bool readSound(const std::string& name, std::string& bytes) { return readResource(name, bytes); }

}  // namespace backend
