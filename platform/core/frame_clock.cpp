/*
 * Does the frame loop's timing arithmetic: start resets every mark to now, and beginFrame turns
 * the gap since the last frame into the game's delta and counts frames per second.
 */
#include "core/frame_clock.h"

#include "common/frame_time.h"

namespace core {

void FrameClock::start(double now) {
    *this = FrameClock{};
    origin_ = frameStart_ = secondStart_ = now;
}

void FrameClock::restart(double now) {
    frameStart_ = secondStart_ = now;
    framesThisSecond_ = 0;
}

// With fps 60 and the last frame begun at 2.0, the deadline is about 2.0167; a cap of 0 or less
// gives the last start, so there is no wait.
double FrameClock::deadline(int fps) const { return fps > 0 ? frameStart_ + 1.0 / fps : frameStart_; }

void FrameClock::beginFrame(double now) {
    delta_ = platform::gameFrameTime(now - frameStart_);
    frameStart_ = now;
    ++framesThisSecond_;
    if (now - secondStart_ >= 1.0) {
        fps_ = framesThisSecond_;
        framesThisSecond_ = 0;
        secondStart_ = now;
    }
}

}  // namespace core
