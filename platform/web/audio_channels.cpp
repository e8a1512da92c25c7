// The channels' voices: an effect plays on an OpenAL source, taken from a bounded set and
// given back when it ends or is stopped; a music channel plays on the page's audio element
// for it, known by the channel's handle.
#include "audio.h"

namespace backend {

void voiceStart(std::uint32_t handle, core::Channel& c) {
    if (c.stream) {
        web_music_play(handle, c.stream, c.loop, core::gainOf(c.volume), core::clockPosition(c), c.paused,
                       c.pitch);
        c.voice = handle;
        return;
    }
    const core::Effect* e = core::audio().effects.get(c.effect);
    if (c.voice && e) platform::startSource(c.voice, e->data->buffer, c.startAt, c.paused);
}

void voiceRelease(std::uint32_t handle, core::Channel& c) {
    if (c.stream)
        web_music_stop(handle);
    else if (outputOpen())
        web::mixer().sources.giveStopped(c.voice);
    c.voice = 0;
}

void voiceVolume(std::uint32_t handle, core::Channel& c) {
    if (c.stream)
        web_music_set(handle, 0, core::gainOf(c.volume));
    else
        alSourcef(c.voice, AL_GAIN, core::gainOf(c.volume));
}

void voicePitch(std::uint32_t handle, core::Channel& c) {
    if (c.stream)
        web_music_set(handle, 1, c.pitch);
    else
        alSourcef(c.voice, AL_PITCH, c.pitch);
}

// Music is not placed between the speakers.
void voicePan(std::uint32_t, core::Channel& c, int pan) {
    if (!c.stream) platform::applyPan(c.voice, core::panOf(pan));
}

void voicePause(std::uint32_t handle, core::Channel& c) {
    if (c.stream)
        web_music_set(handle, 2, 1);
    else
        platform::pauseSource(c.voice);
}

void voiceResume(std::uint32_t handle, core::Channel& c) {
    if (c.stream)
        web_music_set(handle, 2, 0);
    else
        platform::resumeSource(c.voice);
}

bool voiceEnded(std::uint32_t handle, const core::Channel& c) {
    if (c.stream) return !c.loop && web_music_get(handle, 1) != 0.0;
    return platform::sourceState(c.voice) == AL_STOPPED;
}

bool voicePlaying(std::uint32_t handle, const core::Channel& c) {
    if (c.stream) return !voiceEnded(handle, c);
    return platform::sourceState(c.voice) == AL_PLAYING;
}

float voicePosition(std::uint32_t handle, const core::Channel& c) {
    if (c.stream) return static_cast<float>(web_music_get(handle, 0));
    return platform::sourceSeconds(c.voice);
}

// The player knows the track's length; a position past it ends or wraps there.
void voiceSeek(std::uint32_t handle, core::Channel& c, double seconds) {
    if (c.stream)
        web_music_set(handle, 3, seconds);
    else
        alSourcef(c.voice, AL_SEC_OFFSET, static_cast<float>(seconds));
}

void voiceEnd(std::uint32_t, core::Channel& c) { alSourceStop(c.voice); }

void voiceFrame(std::uint32_t, core::Channel&) {}

}  // namespace backend
