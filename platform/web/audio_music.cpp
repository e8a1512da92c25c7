// Music: the page holds each track as an in-memory file, or downloads it while the game
// runs, and plays each music channel on an audio element of its own.
#include <emscripten.h>

#include <memory>

#include "audio.h"

namespace backend {

StreamData* streamOpen(std::string& bytes, const char* name) {
    if (bytes.empty()) {
        web::logf("Sound %s is empty", name);
        return nullptr;
    }
    auto s = std::make_unique<StreamData>();
    s->bytes = std::move(bytes);
    return s.release();
}

StreamData* streamRemote(const char* name) {
    return web_music_listed(platform::normaliseName(name).c_str()) ? new StreamData : nullptr;
}

void streamAdded(std::uint32_t handle, core::Stream& stream) {
    StreamData& s = *stream.data;
    s.handle = handle;
    if (stream.state == core::SoundState::Pending) {
        web_music_fetch(handle, platform::normaliseName(stream.name).c_str());
        return;
    }
    web_music_create(handle, s.bytes.data(), static_cast<int>(s.bytes.size()));
    std::string().swap(s.bytes);
}

void streamDelete(StreamData* data) {
    if (data->handle) web_music_free(data->handle);
    delete data;
}

// The element is made when the track can play (voiceStart).
bool musicVoice(core::Channel&) { return true; }

}  // namespace backend

// The page has the track: channels already playing it start where their clock has got to.
extern "C" EMSCRIPTEN_KEEPALIVE int velkaro_music_arrived(std::uint32_t handle) {
    const core::Stream* s = core::audio().streams.get(handle);
    if (!s || s->state != core::SoundState::Pending) return 0;
    core::streamArrived(handle);
    return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE void velkaro_music_missing(std::uint32_t handle) {
    core::streamFailed(handle);
}

// Whether a channel of the track is playing now, so the page fetches that track first.
extern "C" EMSCRIPTEN_KEEPALIVE int velkaro_music_wanted(std::uint32_t handle) {
    bool wanted = false;
    core::audio().channels.forEach(
        [&](std::uint32_t, const core::Channel& c) { wanted = wanted || (c.stream == handle && !c.paused); });
    return wanted ? 1 : 0;
}
