// Sound effects: whole sounds decoded once into an OpenAL buffer and cached by name, so a
// sound played again and again (an explosion per collision) is read and decoded once.
#include "audio.h"
#include "core.h"

namespace desktop {

bool makeEffectBuffer(Effect& e) {
    if (e.buffer || !deviceOpen()) return e.buffer != 0;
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

void deleteEffectBuffer(Effect& e) {
    if (e.buffer && deviceOpen()) alDeleteBuffers(1, &e.buffer);
    e.buffer = 0;
}

double effectSeconds(HEffect handle) {
    const Effect* e = audio().effects.get(handle);
    return e ? e->seconds : 0.0;
}

}  // namespace desktop

using desktop::audio;

HEffect Engine::Effect_Load(const char* filename, std::uint32_t size) {
    using namespace desktop;
    if (!filename) return 0;
    Audio& a = audio();
    std::string key;
    if (!size) {
        key = platform::normaliseName(filename);
        if (a.effects.failed(key)) return 0;  // logged when it failed
        if (const std::uint32_t cached = a.effects.take(key)) return cached;
    }
    std::string bytes;
    if (!loadBytes(filename, size, bytes, "sound")) return 0;
    const char* name = size ? "in memory" : filename;
    Effect e;
    const bool decoded = isWav(bytes) ? decodeWav(bytes, e.pcm, name) : decodeMp3(bytes, e.pcm, name);
    if (!decoded) {
        logf("Sound %s could not be decoded", name);
        return 0;
    }
    e.seconds = static_cast<double>(e.pcm.samples.size() / e.pcm.channels) / e.pcm.rate;
    const HEffect handle = a.effects.add(std::move(e), key);
    if (!handle) return 0;
    makeEffectBuffer(*a.effects.get(handle));
    return handle;
}

void Engine::Effect_Free(HEffect effect) {
    using namespace desktop;
    audio().effects.release(effect, [effect](Effect& e) {
        releaseChannelsOf(effect, 0);
        deleteEffectBuffer(e);
    });
}

HChannel Engine::Effect_Play(HEffect effect) { return Effect_PlayEx(effect); }

HChannel Engine::Effect_PlayEx(HEffect effect, int volume, int pan, float pitch, bool loop) {
    using namespace desktop;
    Audio& a = audio();
    Effect* e = a.effects.get(effect);
    if (!e) return 0;
    Channel c;
    c.effect = effect;
    c.loop = loop;
    c.pitch = clampPitch(pitch);
    if (deviceOpen() && makeEffectBuffer(*e)) {
        c.source = acquireSource();
        if (!c.source) {
            logf("All %d sound channels are busy; a sound is dropped", kMaxSources);
            return 0;
        }
        setUpSource(c.source, volume, pan, c.pitch, loop);
        alSourcei(c.source, AL_BUFFER, static_cast<ALint>(e->buffer));
        alSourcePlay(c.source);
    }
    return addChannel(c);
}
