// The frame clock every build shares: paced by the cap, frame times never shorter than the
// period whatever the clock's resolution, stalls capped, frames counted each second.
#include "core/frame_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A clock that reads in steps of `resolution` seconds, as browsers round performance.now().
double reading(double trueSeconds, double resolution) {
    return resolution > 0 ? std::floor(trueSeconds / resolution) * resolution : trueSeconds;
}

// Runs frames the way the engine's loop does: waits until the clock passes the deadline in
// small sleeps, then begins the frame.
struct Loop {
    core::FrameClock clock;
    double trueNow = 1000.0;  // the clock's origin is some time after the machine started
    double resolution;
    double sleepStep;

    void frame(int fps, double work) {
        trueNow += work;
        const double deadline = clock.deadline(fps);
        double now = reading(trueNow, resolution);
        while (now < deadline) {
            trueNow += sleepStep;
            now = reading(trueNow, resolution);
        }
        clock.beginFrame(now);
    }
};

struct ClockCase {
    const char* name;
    double resolution;
    double sleepStep;
};

// The move sound of a shaped orbit counts whole hundredths of a second in each frame time;
// a 100 fps frame must count one, on every clock.
TEST(FrameClock, AFrameIsNeverShorterThanItsPeriodOnAnyClock) {
    const ClockCase cases[] = {
        {"nanoseconds, the desktop's counter", 1e-9, 37e-6},
        {"a tenth of a millisecond (Chromium)", 1e-4, 0.3e-3},
        {"whole milliseconds (Firefox, Safari)", 1e-3, 0.25e-3},
        {"whole milliseconds, long sleeps", 1e-3, 2e-3},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        Loop loop{{}, 1000.0, c.resolution, c.sleepStep};
        loop.clock.start(reading(loop.trueNow, c.resolution));
        for (int i = 0; i < 500; ++i) {
            loop.frame(100, (i % 7) * 1e-3);
            const float dt = loop.clock.delta();
            ASSERT_GE(static_cast<double>(dt), 0.01) << "frame " << i;
            ASSERT_GE(static_cast<int>(dt * 100.0), 1) << "frame " << i;
            ASSERT_LT(dt, 0.02f) << "frame " << i;
        }
    }
}

TEST(FrameClock, StallsAndClockFaultsArriveAsTheLongestFrame) {
    const struct {
        const char* name;
        double gap;
        float expected;
    } cases[] = {
        {"an ordinary frame", 0.0125, 0.0125f},
        {"a slow frame", 0.2, 0.2f},
        {"a stopped process", 12 * 60.0, 0.25f},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::FrameClock clock;
        clock.start(50.0);
        clock.beginFrame(50.0 + c.gap);
        EXPECT_FLOAT_EQ(clock.delta(), c.expected);
    }
}

TEST(FrameClock, PacesFromTheLastFrameAndFromARestart) {
    core::FrameClock clock;
    clock.start(10.0);
    EXPECT_DOUBLE_EQ(clock.deadline(100), 10.01);
    EXPECT_DOUBLE_EQ(clock.deadline(0), 10.0) << "no cap: the next frame may begin at once";
    clock.beginFrame(10.013);
    EXPECT_DOUBLE_EQ(clock.deadline(50), 10.033);
    // The player was away for a minute: the next frame measures from the return.
    clock.restart(70.0);
    EXPECT_DOUBLE_EQ(clock.deadline(100), 70.01);
    clock.beginFrame(70.01);
    EXPECT_NEAR(clock.delta(), 0.01f, 1e-6f);
    EXPECT_DOUBLE_EQ(clock.sinceStart(70.5), 60.5);
}

TEST(FrameClock, CountsTheFramesOfEachSecond) {
    core::FrameClock clock;
    clock.start(0.0);
    EXPECT_EQ(clock.fps(), 0);
    for (int i = 1; i <= 100; ++i) clock.beginFrame(i * 0.01);
    EXPECT_EQ(clock.fps(), 100);
    for (int i = 1; i <= 50; ++i) clock.beginFrame(1.0 + i * 0.02);
    EXPECT_EQ(clock.fps(), 50);
}

}  // namespace
