// Channels: every play of an effect or a track is a channel in one table. A channel plays on
// a voice of the backend's; without one (no sound device, or all of them busy) it keeps time
// on the clock, so positions and the end of a sound still read as they would with one.
// Finished channels are reaped each frame and give their voices back.
#include <chrono>
#include <cmath>

#include "core/audio.h"
#include "core/log.h"
#include "engine.h"

namespace core {
namespace {

// A channel that has played to its end and will not sound again by itself.
bool isFinished(std::uint32_t handle, const Channel& c) {
    if (c.paused || c.waiting) return false;
    if (c.voice) return backend::voiceEnded(handle, c);
    if (c.loop) return false;
    // Music without a voice stays until the game stops it, unless its track never came.
    if (c.stream) return streamLost(c.stream);
    return c.clockPos + (clockSeconds() - c.clockSince) * c.pitch >= effectSeconds(c.effect);
}

// The channels for which `pick` holds, listed in audio().listed.
template <typename Pick>
const std::vector<std::uint32_t>& list(Pick pick) {
    Audio& a = audio();
    a.listed.clear();
    a.channels.forEach([&](std::uint32_t h, Channel& c) {
        if (pick(h, c)) a.listed.push_back(h);
    });
    return a.listed;
}

void releaseListed() {
    for (const std::uint32_t h : audio().listed) releaseChannel(h);
}

}  // namespace

Audio& audio() {
    static Audio* a = new Audio;
    return *a;
}

double clockSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

float clockPosition(const Channel& c) {
    double pos = c.clockPos;
    if (!c.paused && !c.waiting) pos += (clockSeconds() - c.clockSince) * c.pitch;
    const double length = effectSeconds(c.effect);
    if (c.loop && length > 0) pos = std::fmod(pos, length);
    return static_cast<float>(pos);
}

std::uint32_t addChannel(Channel c) {
    Audio& a = audio();
    c.serial = a.nextSerial++;
    c.clockSince = clockSeconds();
    const std::uint32_t handle = a.channels.add(c);
    if (!handle) {
        logf("Too many sound channels");
        if (c.voice || c.player) backend::voiceRelease(0, c);
    }
    return handle;
}

void releaseChannel(std::uint32_t handle) {
    Audio& a = audio();
    Channel* c = a.channels.get(handle);
    if (!c) return;
    if (c->voice || c->player) backend::voiceRelease(handle, *c);
    a.channels.remove(handle);
}

void releaseChannelsOf(std::uint32_t effect, std::uint32_t stream) {
    list([&](std::uint32_t, const Channel& c) {
        return (effect && c.effect == effect) || (stream && c.stream == stream);
    });
    releaseListed();
}

bool reapOldestFinished() {
    std::uint32_t oldest = 0;
    std::uint64_t oldestSerial = 0;
    audio().channels.forEach([&](std::uint32_t h, Channel& c) {
        if (c.voice && !c.loop && isFinished(h, c) && (!oldest || c.serial < oldestSerial)) {
            oldest = h;
            oldestSerial = c.serial;
        }
    });
    releaseChannel(oldest);
    return oldest != 0;
}

void audioStartup() { backend::outputStart(); }

void audioShutdown() {
    Audio& a = audio();
    list([](std::uint32_t, const Channel&) { return true; });
    releaseListed();
    if (!backend::outputOpen()) return;
    a.effects.forEach([](std::uint32_t, Effect& e) {
        if (e.data) backend::effectUnload(*e.data);
    });
    backend::outputStop();
}

void audioFrame() {
    list([](std::uint32_t h, Channel& c) {
        if (c.voice) backend::voiceFrame(h, c);
        // A looping channel is never reaped: a looping track that can no longer play stays
        // silent, and its handle stays the game's until it stops it.
        return !c.loop && isFinished(h, c);
    });
    releaseListed();
    backend::outputFrame();
}

void audioSuspend() {
    backend::outputSuspend(list([](std::uint32_t, Channel& c) {
        if (c.paused) return false;
        c.clockPos = clockPosition(c);
        c.paused = true;
        c.pausedWhileAway = true;
        return true;
    }));
}

void audioResume() {
    const double now = clockSeconds();
    backend::outputResume(list([now](std::uint32_t, Channel& c) {
        if (!c.pausedWhileAway) return false;
        c.pausedWhileAway = false;
        c.paused = false;
        c.clockSince = now;
        return true;
    }));
}

}  // namespace core

using core::audio;

void Engine::Channel_SetPanning(HChannel channel, int pan) {
    core::Channel* c = audio().channels.get(channel);
    if (c && c->voice) backend::voicePan(channel, *c, pan);
}

void Engine::Channel_SetVolume(HChannel channel, int volume) {
    core::Channel* c = audio().channels.get(channel);
    if (!c) return;
    c->volume = volume;
    if (c->voice) backend::voiceVolume(channel, *c);
}

void Engine::Channel_SetPitch(HChannel channel, float pitch) {
    core::Channel* c = audio().channels.get(channel);
    if (!c) return;
    c->clockPos = core::clockPosition(*c);
    c->clockSince = core::clockSeconds();
    c->pitch = core::pitchOf(pitch);
    if (c->voice) backend::voicePitch(channel, *c);
}

void Engine::Channel_Pause(HChannel channel) {
    core::Channel* c = audio().channels.get(channel);
    if (!c || c->paused) return;
    c->clockPos = core::clockPosition(*c);
    c->paused = true;
    if (c->voice && !c->waiting) backend::voicePause(channel, *c);
}

void Engine::Channel_Resume(HChannel channel) {
    core::Channel* c = audio().channels.get(channel);
    if (!c || !c->paused) return;
    c->paused = false;
    c->clockSince = core::clockSeconds();
    if (c->voice && !c->waiting) backend::voiceResume(channel, *c);
}

void Engine::Channel_Stop(HChannel channel) { core::releaseChannel(channel); }

bool Engine::Channel_IsPlaying(HChannel channel) {
    const core::Channel* c = audio().channels.get(channel);
    if (!c || c->paused) return false;
    if (c->waiting) return true;
    if (!c->voice) return !core::isFinished(channel, *c);
    return backend::voicePlaying(channel, *c);
}

float Engine::Channel_GetPos(HChannel channel) {
    const core::Channel* c = audio().channels.get(channel);
    if (!c) return 0.0f;
    if (c->waiting) return c->startAt;
    if (!c->voice) return core::clockPosition(*c);
    return backend::voicePosition(channel, *c);
}

void Engine::Channel_SetPos(HChannel channel, float seconds) {
    core::Channel* c = audio().channels.get(channel);
    if (!c) return;
    double target = core::positionOf(seconds);
    // A waiting effect's length is not known yet; music's is the backend's to know.
    const double length = core::effectSeconds(c->effect);
    if (c->effect && !c->waiting && target >= length)
        target = c->loop && length > 0 ? std::fmod(target, length) : length;
    c->clockPos = target;
    c->clockSince = core::clockSeconds();
    if (c->waiting) {
        c->startAt = static_cast<float>(target);
        return;
    }
    if (!c->voice) return;
    if (target >= length && c->effect)
        backend::voiceEnd(channel, *c);
    else
        backend::voiceSeek(channel, *c, target);
}
