// Channels: each playing sound owns an OpenAL source, taken from a bounded set and given
// back when the sound ends or is stopped. Without a device a channel keeps time on the
// clock, so positions and the end of a sound still read as they would with one.
#include <cmath>

#include "audio.h"
#include "core.h"

namespace desktop {
namespace {

float clockPosition(const Channel& c) {
    double pos = c.clockPos;
    if (!c.paused) pos += (clockSeconds() - c.clockSince) * c.pitch;
    const double length = effectSeconds(c.effect);
    if (c.loop && length > 0) pos = std::fmod(pos, length);
    return static_cast<float>(pos);
}

}  // namespace

void releaseChannel(HChannel handle) {
    Audio& a = audio();
    Channel* c = a.channels.get(handle);
    if (!c) return;
    if (c->source && deviceOpen()) {
        alSourceStop(c->source);
        alSourcei(c->source, AL_BUFFER, 0);
        a.sources.give(c->source);
    }
    deleteStreamPlayer(c->player);
    a.channels.remove(handle);
}

ALint sourceState(ALuint source) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// A channel that has played to its end and will not sound again by itself.
bool isFinished(const Channel& c) {
    if (c.paused) return false;
    if (!c.source) {
        if (c.loop || !c.effect) return false;
        return c.clockPos + (clockSeconds() - c.clockSince) * c.pitch >= effectSeconds(c.effect);
    }
    if (c.player && !c.player->ended) return false;
    return sourceState(c.source) == AL_STOPPED;
}

// A source for a new channel: a free one, a new one, or the one of the oldest finished
// channel (never a looping one, whose handle the game keeps). 0 when every source is busy.
ALuint acquireSource() {
    Audio& a = audio();
    if (const ALuint s = a.sources.take()) return s;
    HChannel oldest = 0;
    std::uint64_t oldestSerial = 0;
    a.channels.forEach([&](HChannel h, Channel& c) {
        if (c.source && !c.loop && isFinished(c) && (!oldest || c.serial < oldestSerial)) {
            oldest = h;
            oldestSerial = c.serial;
        }
    });
    if (!oldest) return 0;
    releaseChannel(oldest);
    return a.sources.take();
}

void setUpSource(ALuint source, int volume, int pan, float pitch, bool loop) {
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(source, AL_MAX_GAIN, kMaxGain);
    alSourcef(source, AL_GAIN, gainOf(volume));
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_SEC_OFFSET, 0.0f);
    platform::applyPan(source, pan);
}

HChannel addChannel(Channel c) {
    Audio& a = audio();
    c.serial = a.nextSerial++;
    c.clockSince = clockSeconds();
    const HChannel handle = a.channels.add(c);
    if (!handle) {
        logf("Too many sound channels");
        if (c.source) a.sources.give(c.source);
        deleteStreamPlayer(c.player);
    }
    return handle;
}

void releaseChannelsOf(HEffect effect, HStream stream) {
    std::vector<HChannel> doomed;
    audio().channels.forEach([&](HChannel h, Channel& c) {
        if ((effect && c.effect == effect) || (stream && c.stream == stream)) doomed.push_back(h);
    });
    for (HChannel h : doomed) releaseChannel(h);
}

void releaseAllChannels() {
    std::vector<HChannel> all;
    audio().channels.forEach([&](HChannel h, Channel&) { all.push_back(h); });
    for (HChannel h : all) releaseChannel(h);
}

void audioSuspend() {
    std::vector<ALuint> sources;
    audio().channels.forEach([&](HChannel, Channel& c) {
        if (c.paused) return;
        c.clockPos = clockPosition(c);
        c.paused = true;
        c.pausedWhileAway = true;
        if (c.source && sourceState(c.source) == AL_PLAYING) sources.push_back(c.source);
    });
    // All at once, so that sounds meant to play together stay together.
    if (!sources.empty()) alSourcePausev(static_cast<ALsizei>(sources.size()), sources.data());
}

void audioResume() {
    std::vector<ALuint> sources;
    const double now = clockSeconds();
    audio().channels.forEach([&](HChannel, Channel& c) {
        if (!c.pausedWhileAway) return;
        c.pausedWhileAway = false;
        c.paused = false;
        c.clockSince = now;
        if (c.source && sourceState(c.source) == AL_PAUSED) sources.push_back(c.source);
    });
    if (!sources.empty()) alSourcePlayv(static_cast<ALsizei>(sources.size()), sources.data());
}

}  // namespace desktop

using desktop::audio;

void Engine::Channel_SetPanning(HChannel channel, int pan) {
    using namespace desktop;
    Channel* c = audio().channels.get(channel);
    if (c && c->source) platform::applyPan(c->source, pan);
}

void Engine::Channel_SetVolume(HChannel channel, int volume) {
    using namespace desktop;
    Channel* c = audio().channels.get(channel);
    if (c && c->source) alSourcef(c->source, AL_GAIN, gainOf(volume));
}

void Engine::Channel_SetPitch(HChannel channel, float pitch) {
    using namespace desktop;
    Channel* c = audio().channels.get(channel);
    if (!c) return;
    c->clockPos = clockPosition(*c);
    c->clockSince = clockSeconds();
    c->pitch = clampPitch(pitch);
    if (c->source) alSourcef(c->source, AL_PITCH, c->pitch);
}

void Engine::Channel_Pause(HChannel channel) {
    using namespace desktop;
    Channel* c = audio().channels.get(channel);
    if (!c || c->paused) return;
    c->clockPos = clockPosition(*c);
    c->paused = true;
    if (c->source && sourceState(c->source) == AL_PLAYING) alSourcePause(c->source);
}

void Engine::Channel_Resume(HChannel channel) {
    using namespace desktop;
    Channel* c = audio().channels.get(channel);
    if (!c || !c->paused) return;
    c->paused = false;
    c->clockSince = clockSeconds();
    if (c->source && sourceState(c->source) == AL_PAUSED) alSourcePlay(c->source);
}

void Engine::Channel_Stop(HChannel channel) { desktop::releaseChannel(channel); }

bool Engine::Channel_IsPlaying(HChannel channel) {
    using namespace desktop;
    Channel* c = audio().channels.get(channel);
    if (!c || c->paused) return false;
    if (!c->source) return !isFinished(*c);
    // A stream that ran dry for a moment is still playing: the next frame refills it.
    return sourceState(c->source) == AL_PLAYING || (c->player && !c->player->ended);
}

float Engine::Channel_GetPos(HChannel channel) {
    using namespace desktop;
    Channel* c = audio().channels.get(channel);
    if (!c) return 0.0f;
    if (!c->source) return clockPosition(*c);
    if (c->player) return streamPosition(*c);
    ALfloat seconds = 0.0f;
    alGetSourcef(c->source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void Engine::Channel_SetPos(HChannel channel, float seconds) {
    using namespace desktop;
    Channel* c = audio().channels.get(channel);
    if (!c) return;
    double target = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0;
    const double length = effectSeconds(c->effect);
    if (c->effect && target >= length) target = c->loop && length > 0 ? std::fmod(target, length) : length;
    c->clockPos = target;
    c->clockSince = clockSeconds();
    if (!c->source) return;
    if (c->player) {
        const Stream* s = audio().streams.get(c->stream);
        // Held far below 2^64 frames (years of music), which the frame count must fit.
        if (s)
            seekStream(*c,
                       static_cast<std::uint64_t>(std::min(target * static_cast<double>(s->rate), 0x1p62)));
        return;
    }
    if (target >= length) {
        alSourceStop(c->source);
        return;
    }
    alSourcef(c->source, AL_SEC_OFFSET, static_cast<float>(target));
}
