// Sound effects: whole sounds decoded once (MP3 or WAV) into an OpenAL buffer, which is
// made again when the mixer opens after the sound was loaded.
#include <memory>

#include "audio.h"

namespace desktop {

bool makeEffectBuffer(backend::EffectData& e) {
    if (e.buffer || !backend::outputOpen()) return e.buffer != 0;
    alGetError();
    alGenBuffers(1, &e.buffer);
    if (alGetError() != AL_NO_ERROR) {
        e.buffer = 0;
        return false;
    }
    alBufferData(e.buffer, alFormat(e.pcm.channels), e.pcm.samples.data(),
                 static_cast<ALsizei>(e.pcm.samples.size() * 2), static_cast<ALsizei>(e.pcm.rate));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &e.buffer);
        e.buffer = 0;
        return false;
    }
    return true;
}

}  // namespace desktop

namespace backend {

using namespace desktop;

EffectData* effectDecode(std::string& bytes, const char* name, core::Effect& effect) {
    auto e = std::make_unique<EffectData>();
    const bool decoded = isWav(bytes) ? decodeWav(bytes, e->pcm, name) : decodeMp3(bytes, e->pcm, name);
    if (!decoded) {
        logf("Sound %s could not be decoded", name);
        return nullptr;
    }
    effect.seconds = static_cast<double>(e->pcm.samples.size() / e->pcm.channels) / e->pcm.rate;
    return e.release();
}

void effectAdded(std::uint32_t, EffectData& data) { makeEffectBuffer(data); }

void effectUnload(EffectData& data) {
    if (data.buffer && outputOpen()) alDeleteBuffers(1, &data.buffer);
    data.buffer = 0;
}

void effectDelete(EffectData* data) {
    effectUnload(*data);
    delete data;
}

}  // namespace backend
