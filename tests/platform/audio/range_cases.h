// What every engine makes of the volume, pan and pitch a game asks for: the same table runs
// on each engine that can run here.
#pragma once

#include <climits>
#include <limits>

namespace range_cases {

struct RangeCase {
    int volume;
    int pan;
    float pitch;
    // What the channel holds: volume 100 is the sound's own level and 200 twice its
    // amplitude; pan -100 is full left, 100 full right; pitch is a speed from 0.1 to 10.
    int heldVolume;
    int heldPan;
    float heldPitch;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

constexpr RangeCase kCases[] = {
    {100, 0, 1.0f, 100, 0, 1.0f},           {0, -100, 0.1f, 0, -100, 0.1f},
    {50, 50, 0.5f, 50, 50, 0.5f},           {130, 0, 2.0f, 130, 0, 2.0f},
    {199, 100, 10.0f, 199, 100, 10.0f},     {200, -30, 1.5f, 200, -30, 1.5f},
    {201, -101, 10.5f, 200, -100, 10.0f},   {1000, 250, 0.01f, 200, 100, 0.1f},
    {-1, -250, 0.0f, 0, -100, 0.1f},        {INT_MAX, INT_MIN, -3.0f, 200, -100, 0.1f},
    {INT_MIN, INT_MAX, kNaN, 0, 100, 1.0f}, {150, 0, kInf, 150, 0, 1.0f},
};

}  // namespace range_cases
