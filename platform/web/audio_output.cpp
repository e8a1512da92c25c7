// The browser's sound output: the page's default OpenAL device with a limiter after it, held
// while the page is away and started again after the system stopped it on its own.
#include <emscripten.h>

#include "audio.h"

namespace web {

Mixer& mixer() {
    static Mixer* m = new Mixer;
    return *m;
}

}  // namespace web

namespace backend {

using web::mixer;

void outputStart() {
    if (mixer().al.open(web::logf)) web_add_limiter();
    web_audio_watch();
}

void outputStop() {
    mixer().sources.deleteAll();
    mixer().al.close();
}

bool outputOpen() { return mixer().al.context != nullptr; }

void outputFrame() {
    web::Mixer& m = mixer();
    // Called once a frame before the game's: the second call follows the first frame.
    if (m.framesBegun < 2 && ++m.framesBegun == 2) web_first_frame_shown();
    web_audio_recover();
}

void outputSuspend(const std::vector<std::uint32_t>&) {
    web_music_hold(1);
    web_audio_context_run(0);
}

// Channels that started while away (an effect decoded, a track arrived) started held: they
// go on with the rest.
void outputResume(const std::vector<std::uint32_t>& channels) {
    web_audio_context_run(1);
    web_music_hold(0);
    for (const std::uint32_t h : channels) {
        core::Channel* c = core::audio().channels.get(h);
        if (c && c->voice) voiceResume(h, *c);
    }
}

bool readSound(const std::string& name, std::string& bytes) { return web::readResource(name, bytes); }

}  // namespace backend

extern "C" EMSCRIPTEN_KEEPALIVE void velkaro_audio_recover() {
    if (backend::outputOpen()) web_audio_recover();
}
