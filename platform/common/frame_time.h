// The frame time an engine hands to the game. A frame longer than a quarter of a second is a
// stall, not a slow machine (the slowest frames seen, in a browser drawing without a GPU, take
// 0.15 s): a stopped process, a suspended laptop, a long wait for the disk. Handed over whole,
// such a gap would age every body and the game's clock at once; it counts as one long frame.
//
// The seconds are rounded up to the next float, never to the nearest: a frame of exactly one
// period (a browser's clock counts whole milliseconds) would otherwise reach the game as
// 0.0099999998 s, a shade under its period, and a rule that counts whole hundredths of a
// second in the frame time would see none.
#pragma once

#include <cmath>
#include <limits>

namespace platform {

constexpr double kLongestFrameSeconds = 0.25;

// The measured time between two frames, capped; a measurement that is not a number counts as
// the longest frame.
inline float gameFrameTime(double measuredSeconds) {
    const double seconds = measuredSeconds <= kLongestFrameSeconds ? measuredSeconds : kLongestFrameSeconds;
    float frame = static_cast<float>(seconds);
    if (static_cast<double>(frame) < seconds) frame = std::nextafter(frame, std::numeric_limits<float>::infinity());
    return frame;
}

}  // namespace platform
