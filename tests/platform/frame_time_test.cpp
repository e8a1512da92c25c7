// The frame time the engines hand to the game: a measurement past a quarter of a second, or
// one that is not a number at all (a clock read gone wrong), reaches the game as one long
// frame; a NaN handed over would spread into every clock and position it is added to.
#include "common/frame_time.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(FrameTime, StallsAndNonNumbersCountAsTheLongestFrame) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const struct {
        double measured;
        float handed;
    } cases[] = {
        {0.0, 0.0f},     {0.016, 0.016f},    {0.25, 0.25f}, {0.2500001, 0.25f},
        {3600.0, 0.25f}, {kInfinity, 0.25f}, {kNaN, 0.25f}, {-kNaN, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.measured);
        EXPECT_EQ(platform::gameFrameTime(c.measured), c.handed);
    }
}

}  // namespace
