// Effects: the bytes go to the browser's decoder and the samples it hands back become an
// OpenAL buffer; until then the effect is Pending and its channels wait.
#include <emscripten.h>

#include <memory>

#include "audio.h"

namespace {

constexpr ALenum kMonoFloat = 0x10010;    // AL_FORMAT_MONO_FLOAT32
constexpr ALenum kStereoFloat = 0x10011;  // AL_FORMAT_STEREO_FLOAT32

// The decoded samples as an OpenAL buffer; false when the device can't hold them.
bool makeBuffer(backend::EffectData& e, const float* samples, int frames, int channels, int rate) {
    // Clears any earlier OpenAL error, so the check below sees only what alGenBuffers did.
    alGetError();
    alGenBuffers(1, &e.buffer);
    if (alGetError() != AL_NO_ERROR) {
        e.buffer = 0;
        return false;
    }
    // The size is in bytes, four per float sample: 44100 stereo frames give 44100 × 2 × 4 = 352800
    // bytes.
    alBufferData(e.buffer, channels == 2 ? kStereoFloat : kMonoFloat, samples,
                 static_cast<ALsizei>(frames) * channels * 4, rate);
    if (alGetError() != AL_NO_ERROR) {
        // The buffer was made but could not be filled, so it is deleted rather than kept empty.
        alDeleteBuffers(1, &e.buffer);
        e.buffer = 0;
        return false;
    }
    return true;
}

}  // namespace

namespace backend {

// Takes the caller's bytes by moving them out of its string. Empty input returns null with a log
// line and leaves the effect's state as it was.
EffectData* effectDecode(std::string& bytes, const char* name, core::Effect& effect) {
    if (bytes.empty()) {
        web::logf("Sound %s is empty", name);
        return nullptr;
    }
    auto e = std::make_unique<EffectData>();
    e->bytes = std::move(bytes);
    effect.state = core::SoundState::Pending;
    return e.release();
}

void effectAdded(std::uint32_t handle, EffectData& data) {
    web_decode_sound(handle, data.bytes.data(), static_cast<int>(data.bytes.size()));
    // Swapping with an empty string frees the storage itself, not just the length.
    std::string().swap(data.bytes);
}

void effectUnload(EffectData& data) {
    if (data.buffer) alDeleteBuffers(1, &data.buffer);
    data.buffer = 0;
}

void effectDelete(EffectData* data) {
    if (outputOpen()) effectUnload(*data);
    delete data;
}

// With the output closed no source is taken and the channel still counts as started. Otherwise
// this returns false when no source could be had.
bool effectVoice(core::Channel& c, int pan) {
    if (!outputOpen()) return true;
    c.voice = web::mixer().sources.take(core::reapOldestFinished, web::logf, "a sound");
    if (c.voice) platform::setUpSource(c.voice, core::gainOf(c.volume), core::panOf(pan), c.pitch, c.loop);
    return c.voice != 0;
}

}  // namespace backend

// Ignores handles that are gone or no longer Pending, such as a late second answer. Without an
// open device no buffer is made, yet the length is still frames / rate: 22050 frames at 44100 Hz
// give 0.5 s.
extern "C" EMSCRIPTEN_KEEPALIVE void velkaro_sound_decoded(std::uint32_t handle, const float* samples,
                                                           int frames, int channels, int rate) {
    core::Effect* e = core::audio().effects.get(handle);
    if (!e || e->state != core::SoundState::Pending) return;
    if (frames <= 0 || rate <= 0 || (channels != 1 && channels != 2)) {
        core::effectFailed(handle);
        return;
    }
    if (backend::outputOpen() && !makeBuffer(*e->data, samples, frames, channels, rate)) {
        web::logf("Can't hold a decoded sound; it stays silent");
        core::effectFailed(handle);
        return;
    }
    core::effectDecoded(handle, static_cast<double>(frames) / rate);
}

extern "C" EMSCRIPTEN_KEEPALIVE void velkaro_sound_failed(std::uint32_t handle) {
    const core::Effect* e = core::audio().effects.get(handle);
    // The same guard as above, so a failure after a decode or delete is dropped.
    if (!e || e->state != core::SoundState::Pending) return;
    web::logf("Sound %s could not be decoded", e->name.c_str());
    core::effectFailed(handle);
}
