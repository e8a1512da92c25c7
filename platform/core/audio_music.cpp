// Music: tracks loaded by name and decoded while they play, each play a channel of its own.
// A track the page downloads while the game runs is Pending until it arrives: its channels
// keep time on the clock meanwhile and start, when it comes, at the place they have reached.
#include "core/audio.h"
#include "core/log.h"
#include "engine.h"

namespace core {

void streamArrived(std::uint32_t stream) {
    Audio& a = audio();
    Stream* s = a.streams.get(stream);
    if (!s || s->state != SoundState::Pending) return;
    s->state = SoundState::Ready;
    if (!backend::outputOpen()) return;
    a.channels.forEach([&](std::uint32_t h, Channel& c) {
        if (c.stream == stream) backend::voiceStart(h, c);
    });
}

bool streamLost(std::uint32_t stream) {
    const Stream* s = audio().streams.get(stream);
    return s && s->state == SoundState::Failed;
}

void streamFailed(std::uint32_t stream) {
    Stream* s = audio().streams.get(stream);
    if (!s || s->state != SoundState::Pending) return;
    s->state = SoundState::Failed;
    logf("Music %s could not be downloaded; it stays silent", platform::normaliseName(s->name).c_str());
}

}  // namespace core

using core::audio;

HStream Engine::Stream_Load(const char* filename, std::uint32_t size) {
    return core::loadByName(
        audio().streams, filename, size,
        [](core::Stream& s, std::string& bytes, bool found) {
            if (found) {
                s.data.reset(backend::streamOpen(bytes, s.name.c_str()));
            } else {
                s.data.reset(backend::streamRemote(s.name.c_str()));
                s.state = core::SoundState::Pending;
                if (!s.data) core::logf("Can't find music %s", s.name.c_str());
            }
            return s.data != nullptr;
        },
        [](std::uint32_t handle, core::Stream& s) { backend::streamAdded(handle, s); });
}

void Engine::Stream_Free(HStream stream) {
    audio().streams.release(stream, [stream](core::Stream&) { core::releaseChannelsOf(0, stream); });
}

HChannel Engine::Stream_Play(HStream stream, bool loop, int volume) {
    const core::Stream* s = audio().streams.get(stream);
    if (!s || s->state == core::SoundState::Failed) return 0;
    core::Channel c;
    c.stream = stream;
    c.loop = loop;
    c.volume = volume;
    if (!backend::musicVoice(c)) return 0;
    const HChannel handle = core::addChannel(c);
    if (handle && s->state == core::SoundState::Ready && backend::outputOpen())
        backend::voiceStart(handle, *audio().channels.get(handle));
    return handle;
}
