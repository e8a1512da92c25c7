// The recording engine's sounds: effects, streams and channels kept as plain state, never
// decoded or played; every call recorded as the game made it, while a channel's state holds
// what the real engines make of it (the ranges of platform/core/audio_ranges.h).
#include "core/audio_ranges.h"
#include "state.h"

using namespace recording;

namespace {

// Sounds are "loaded" when a fixture names them or the file exists; the recording engine
// never decodes audio.
std::uint32_t loadSound(const char* filename, std::uint32_t size, bool isStream) {
    State& s = state();
    // A null name fails with handle 0 before any handle is spent, so a failed load never advances
    // the handle counter.
    if (!filename) return 0;
    // A nonzero size means the sound is in memory: each such load gets its own entry named
    // "<memory>" with one reference, is never shared, and is not counted as a file read.
    if (size != 0) {
        const std::uint32_t h = newHandle();
        s.soundObjects[h] = SoundEntry{"<memory>", isStream, 1};
        return h;
    }
    const std::string key = normalise(filename);
    // Effects loaded by the same normalised name share one entry: Effect_Load("a\\b.wav") after
    // Effect_Load("a/b.wav") returns the first handle and leaves it with refs 2. Every stream load
    // gets a new entry.
    if (!isStream) {
        for (auto& [h, e] : s.soundObjects) {
            if (!e.isStream && e.name == key) {
                ++e.refs;
                return h;
            }
        }
    }
    // A name added with addSound loads without any read. Otherwise the file must be readable, from
    // the fixtures or from disk; the read is counted in fileReads, and its bytes are dropped.
    if (!s.fakeSounds.count(key)) {
        std::vector<std::uint8_t> bytes;
        if (!readFile(key, bytes)) return 0;
        ++s.fileReads;
    }
    const std::uint32_t h = newHandle();
    s.soundObjects[h] = SoundEntry{key, isStream, 1};
    return h;
}

void freeSound(std::uint32_t handle) {
    State& s = state();
    auto it = s.soundObjects.find(handle);
    if (it == s.soundObjects.end()) return;
    // Only the last reference frees the entry. Channels playing this source are marked stopped but
    // kept, so channel() can still report their last state.
    if (--it->second.refs > 0) return;
    for (auto& [ch, c] : s.channels)
        if (c.source == handle) c.stopped = true;
    s.soundObjects.erase(it);
}

HChannel play(std::uint32_t source, bool isStream, int volume, int pan, float pitch, bool loop) {
    State& s = state();
    auto it = s.soundObjects.find(source);
    // Handle 0, a freed handle, or an effect played as a stream (or the reverse) yields channel 0
    // and stores no channel state.
    if (it == s.soundObjects.end() || it->second.isStream != isStream) return 0;
    const HChannel ch = newHandle();
    rec::ChannelState c;
    c.source = source;
    c.isStream = isStream;
    // The channel keeps these values held within the ranges of core/audio_ranges.h, while the
    // SoundCall recorded by the caller keeps the values the game asked for.
    c.volume = core::clampVolume(volume);
    c.pan = core::clampPan(pan);
    c.pitch = core::pitchOf(pitch);
    c.loop = loop;
    s.channels[ch] = c;
    return ch;
}

// Records a call that carries only a handle; every other field keeps its default.
void soundCall(const char* op, std::uint32_t handle) {
    rec::SoundCall call;
    call.op = op;
    call.handle = handle;
    recordSound(call);
}

}  // namespace

HEffect Engine::Effect_Load(const char* filename, std::uint32_t size) {
    const HEffect h = loadSound(filename, size, false);
    // Recorded after loading, so the line carries the returned handle; memory loads show as
    // "<memory>" and a null name shows as empty.
    record("Effect_Load(%s) = %u", size ? "<memory>" : (filename ? filename : ""), h);
    return h;
}

void Engine::Effect_Free(HEffect effect) {
    // Recorded before freeing, so the call appears even when the handle is unknown or still
    // shared.
    soundCall("Effect_Free", effect);
    freeSound(effect);
}

HChannel Engine::Effect_Play(HEffect effect) {
    if (!core::soundsHeard()) return 0;  // as the real engines: not started, so not recorded
    // A plain play always uses volume 100, pan 0, pitch 1 and no loop.
    const HChannel ch = play(effect, false, 100, 0, 1.0f, false);
    rec::SoundCall call{"Effect_Play", effect, 100, 0, 1.0f, false, 0.0f, ch};
    recordSound(call);
    return ch;
}

HChannel Engine::Effect_PlayEx(HEffect effect, int volume, int pan, float pitch, bool loop) {
    // Only a non-looping effect is dropped while sounds are not heard; a looping one is started
    // and recorded either way.
    if (!loop && !core::soundsHeard()) return 0;
    const HChannel ch = play(effect, false, volume, pan, pitch, loop);
    rec::SoundCall call{"Effect_PlayEx", effect, volume, pan, pitch, loop, 0.0f, ch};
    recordSound(call);
    return ch;
}

HStream Engine::Stream_Load(const char* filename, std::uint32_t size) {
    const HStream h = loadSound(filename, size, true);
    record("Stream_Load(%s) = %u", size ? "<memory>" : (filename ? filename : ""), h);
    return h;
}

void Engine::Stream_Free(HStream stream) {
    soundCall("Stream_Free", stream);
    freeSound(stream);
}

HChannel Engine::Stream_Play(HStream stream, bool loop, int volume) {
    // Streams are played and recorded whether or not sounds are heard, always with pan 0 and pitch
    // 1.
    const HChannel ch = play(stream, true, volume, 0, 1.0f, loop);
    rec::SoundCall call{"Stream_Play", stream, volume, 0, 1.0f, loop, 0.0f, ch};
    recordSound(call);
    return ch;
}

void Engine::Channel_SetPanning(HChannel channel, int pan) {
    // The call is recorded even for an unknown channel; only an existing channel's state changes.
    rec::SoundCall call{"Channel_SetPanning", channel};
    call.pan = pan;
    recordSound(call);
    if (auto* c = findChannel(channel)) c->pan = core::clampPan(pan);
}

void Engine::Channel_SetVolume(HChannel channel, int volume) {
    rec::SoundCall call{"Channel_SetVolume", channel};
    call.volume = volume;
    recordSound(call);
    if (auto* c = findChannel(channel)) c->volume = core::clampVolume(volume);
}

void Engine::Channel_SetPitch(HChannel channel, float pitch) {
    rec::SoundCall call{"Channel_SetPitch", channel};
    call.pitch = pitch;
    recordSound(call);
    if (auto* c = findChannel(channel)) c->pitch = core::pitchOf(pitch);
}

void Engine::Channel_Pause(HChannel channel) {
    soundCall("Channel_Pause", channel);
    if (auto* c = findChannel(channel)) c->paused = true;
}

void Engine::Channel_Resume(HChannel channel) {
    soundCall("Channel_Resume", channel);
    if (auto* c = findChannel(channel)) c->paused = false;
}

void Engine::Channel_Stop(HChannel channel) {
    soundCall("Channel_Stop", channel);
    if (auto* c = findChannel(channel)) c->stopped = true;
}

// A channel counts as playing only while it exists and is neither paused nor stopped; stopped
// channels stay stored until they are forgotten.
bool Engine::Channel_IsPlaying(HChannel channel) {
    const auto* c = findChannel(channel);
    return c && !c->paused && !c->stopped;
}

float Engine::Channel_GetPos(HChannel channel) {
    const auto* c = findChannel(channel);
    return c ? c->pos : 0.0f;
}

void Engine::Channel_SetPos(HChannel channel, float seconds) {
    rec::SoundCall call{"Channel_SetPos", channel};
    call.pos = seconds;
    recordSound(call);
    // The stored position is what core::positionOf makes of the seconds, while the recorded call
    // keeps the seconds as asked.
    if (auto* c = findChannel(channel)) c->pos = static_cast<float>(core::positionOf(seconds));
}
