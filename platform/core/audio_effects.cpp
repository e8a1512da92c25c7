// Sound effects: whole sounds decoded once and cached by name, so a sound played again and
// again (an explosion per collision) is read and decoded once; each play is a channel on a
// voice of its own.
#include "core/audio.h"
#include "core/frame_feed.h"
#include "core/log.h"
#include "engine.h"

namespace core {

double effectSeconds(std::uint32_t effect) {
    const Effect* e = audio().effects.get(effect);
    return e ? e->seconds : 0.0;
}

void effectDecoded(std::uint32_t effect, double seconds) {
    Audio& a = audio();
    Effect* e = a.effects.get(effect);
    if (!e || e->state != SoundState::Pending) return;
    e->state = SoundState::Ready;
    e->seconds = seconds;
    a.channels.forEach([&](std::uint32_t h, Channel& c) {
        if (c.effect != effect || !c.waiting) return;
        c.waiting = false;
        c.clockSince = clockSeconds();
        backend::voiceStart(h, c);
    });
}

void effectFailed(std::uint32_t effect) {
    Effect* e = audio().effects.get(effect);
    if (!e || e->state != SoundState::Pending) return;
    e->state = SoundState::Failed;
    releaseChannelsOf(effect, 0);
}

}  // namespace core

using core::audio;

HEffect Engine::Effect_Load(const char* filename, std::uint32_t size) {
    return core::loadByName(
        audio().effects, filename, size,
        [](core::Effect& e, std::string& bytes, bool found) {
            if (!found) {
                core::logf("Can't find sound %s", e.name.c_str());
                return false;
            }
            e.data.reset(backend::effectDecode(bytes, e.name.c_str(), e));
            return e.data != nullptr;
        },
        [](std::uint32_t handle, core::Effect& e) { backend::effectAdded(handle, *e.data); });
}

void Engine::Effect_Free(HEffect effect) {
    audio().effects.release(effect, [effect](core::Effect&) { core::releaseChannelsOf(effect, 0); });
}

HChannel Engine::Effect_Play(HEffect effect) { return Effect_PlayEx(effect); }

HChannel Engine::Effect_PlayEx(HEffect effect, int volume, int pan, float pitch, bool loop) {
    // A sound that would have ended long before anyone hears it is never started.
    if (!loop && !core::soundsHeard()) return 0;
    const core::Effect* e = audio().effects.get(effect);
    if (!e || e->state == core::SoundState::Failed) return 0;
    core::Channel c;
    c.effect = effect;
    c.loop = loop;
    c.volume = volume;
    c.pitch = core::pitchOf(pitch);
    c.waiting = e->state == core::SoundState::Pending;
    if (!backend::effectVoice(c, pan)) return 0;
    const HChannel handle = core::addChannel(c);
    if (handle && !c.waiting) backend::voiceStart(handle, *audio().channels.get(handle));
    return handle;
}
