// Channels' voices: each playing sound owns an OpenAL source, taken from a bounded set and
// given back when the sound ends or is stopped; a music channel adds its decoder.
#include "audio.h"

namespace desktop {

ALint sourceState(ALuint source) { return platform::sourceState(source); }

ALuint takeSource(const core::Channel& c, int pan, bool loop, const char* dropped) {
    // When every source is busy, core::reapOldestFinished is handed in to free one, with `dropped`
    // naming the sound in the log; 0 means the channel gets no voice.
    const ALuint s = mixer().sources.take(core::reapOldestFinished, logf, dropped);
    if (!s) return 0;
    platform::setUpSource(s, core::gainOf(c.volume), core::panOf(pan), c.pitch, loop);
    // Lets the source's gain reach core::kMaxGain rather than being capped lower.
    alSourcef(s, AL_MAX_GAIN, core::kMaxGain);
    alSourcef(s, AL_SEC_OFFSET, 0.0f);
    return s;
}

}  // namespace desktop

namespace backend {

using namespace desktop;

bool effectVoice(core::Channel& c, int pan) {
    EffectData& e = *core::audio().effects.get(c.effect)->data;
    // With no output or no effect buffer the channel still plays, keeping time on the clock
    // without a voice; false only when no source could be had.
    if (!outputOpen() || !makeEffectBuffer(e)) return true;
    c.voice = takeSource(c, pan, c.loop, "a sound");
    return c.voice != 0;
}

void voiceStart(std::uint32_t, core::Channel& c) {
    // A music channel starts through refillStream, which queues its ring of buffers.
    if (c.player) {
        refillStream(c);
        return;
    }
    const core::Effect* e = core::audio().effects.get(c.effect);
    if (c.voice && e) platform::startSource(c.voice, e->data->buffer, c.startAt, c.paused);
}

void voiceRelease(std::uint32_t, core::Channel& c) {
    // Only while the output is open: outputStop has already deleted every source.
    if (c.voice && outputOpen()) mixer().sources.giveStopped(c.voice);
    deleteMusicPlayer(c.player);
    c.player = nullptr;
    c.voice = 0;
}

void voiceVolume(std::uint32_t, core::Channel& c) { alSourcef(c.voice, AL_GAIN, core::gainOf(c.volume)); }

void voicePitch(std::uint32_t, core::Channel& c) { alSourcef(c.voice, AL_PITCH, c.pitch); }

void voicePan(std::uint32_t, core::Channel& c, int pan) { platform::applyPan(c.voice, core::panOf(pan)); }

void voicePause(std::uint32_t, core::Channel& c) { platform::pauseSource(c.voice); }

void voiceResume(std::uint32_t, core::Channel& c) { platform::resumeSource(c.voice); }

bool voicePlaying(std::uint32_t, const core::Channel& c) {
    // A stream that ran dry for a moment is still playing: the next frame refills it.
    return sourceState(c.voice) == AL_PLAYING || (c.player && !c.player->ended);
}

bool voiceEnded(std::uint32_t, const core::Channel& c) {
    // A stream still decoding is not over even if its source stopped after running dry.
    if (c.player && !c.player->ended) return false;
    return sourceState(c.voice) == AL_STOPPED;
}

float voicePosition(std::uint32_t, const core::Channel& c) {
    return c.player ? streamPosition(c) : platform::sourceSeconds(c.voice);
}

void voiceSeek(std::uint32_t, core::Channel& c, double seconds) {
    if (c.player)
        seekStream(c, seconds);
    else
        alSourcef(c.voice, AL_SEC_OFFSET, static_cast<float>(seconds));
}

void voiceEnd(std::uint32_t, core::Channel& c) { alSourceStop(c.voice); }

void voiceFrame(std::uint32_t, core::Channel& c) {
    // Music is refilled once a frame, and only while there is an output to queue into.
    if (c.player && outputOpen()) refillStream(c);
}

}  // namespace backend
