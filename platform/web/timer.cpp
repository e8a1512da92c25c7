// The browser's clock and its wait between frames, and the frame times the page reads for
// its own figures.
#include <emscripten.h>

#include <array>
#include <cstdint>

#include "core/backend_system.h"
#include "web.h"

// The page's wait (js/timer.js): ends early when the page calls Module.velkaroWake.
extern "C" void web_sleep(double ms);

namespace web {
namespace {

// The frame times handed to the game, for the page's own figures (the newest last).
struct FrameRecord {
    static constexpr std::size_t kKept = 4096;
    std::array<float, kKept> deltas{};
    std::size_t next = 0;
    std::uint64_t count = 0;
};

FrameRecord& frameRecord() {
    static FrameRecord& r = *new FrameRecord;
    return r;
}

}  // namespace

void recordFrameTime(float seconds) {
    FrameRecord& r = frameRecord();
    r.deltas[r.next] = seconds;
    r.next = (r.next + 1) % FrameRecord::kKept;
    ++r.count;
}

void sleepMilliseconds(double ms) { web_sleep(ms); }

}  // namespace web

namespace backend {

double clockSeconds() { return emscripten_get_now() / 1000.0; }

// Timers fire a millisecond or so late; the last stretch is waited in message tasks, which
// come back at once.
void sleepFor(double seconds) {
    const double ms = seconds * 1000.0;
    web_sleep(ms > 2.0 ? ms - 1.5 : 0.0);
}

}  // namespace backend

// The page's figures: how many frames have run, and the newest frame times (at most `max`,
// oldest first) written to `out`; returns how many were written.
extern "C" EMSCRIPTEN_KEEPALIVE int velkaro_frame_times(float* out, int max) {
    const web::FrameRecord& r = web::frameRecord();
    const std::size_t kept =
        r.count < web::FrameRecord::kKept ? static_cast<std::size_t>(r.count) : web::FrameRecord::kKept;
    const std::size_t n =
        max > 0 && static_cast<std::size_t>(max) < kept ? static_cast<std::size_t>(max) : kept;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = r.deltas[(r.next + web::FrameRecord::kKept - n + i) % web::FrameRecord::kKept];
    return static_cast<int>(n);
}

extern "C" EMSCRIPTEN_KEEPALIVE double velkaro_frame_count() {
    return static_cast<double>(web::frameRecord().count);
}
