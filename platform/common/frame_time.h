// The frame time an engine hands to the game. A frame longer than a quarter of a second is a
// stall, not a slow machine (the slowest frames seen, in a browser drawing without a GPU, take
// 0.15 s): a stopped process, a suspended laptop, a long wait for the disk. Handed over whole,
// such a gap would age every body and the game's clock at once; it counts as one long frame.
#pragma once

namespace platform {

constexpr double kLongestFrameSeconds = 0.25;

// The measured time between two frames, capped; a measurement that is not a number counts as
// the longest frame.
constexpr float gameFrameTime(double measuredSeconds) {
    return static_cast<float>(measuredSeconds <= kLongestFrameSeconds ? measuredSeconds
                                                                      : kLongestFrameSeconds);
}

}  // namespace platform
