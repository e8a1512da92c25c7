// What a gamepad's buttons and left stick do to the game's keys and pointer, frame by frame.
#include "input/gamepad_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine.h"

namespace {

using input::GamepadMapping;
using input::PadState;

// A hundred of these frames make one second, which the tests below count in.
constexpr float kFrame = 0.01f;

// Only the left stick is set; every button and trigger keeps PadState's defaults.
PadState stickAt(float x, float y) {
    PadState p;
    p.leftX = x;
    p.leftY = y;
    return p;
}

// Runs `frames` frames with the same pads; returns on which of them `key` was down.
std::vector<bool> keyOverFrames(GamepadMapping& map, const std::vector<PadState>& pads, int key, int frames,
                                float dt = kFrame) {
    // The same map is updated every frame, so whatever it keeps between updates carries across
    // frames and across calls that pass it again.
    std::vector<bool> down;
    for (int i = 0; i < frames; ++i) {
        map.update(pads, dt);
        down.push_back(map.keyDown(key));
    }
    return down;
}

// Number of frames on which the key was down.
int count(const std::vector<bool>& v) {
    int n = 0;
    for (bool b : v) n += b;
    return n;
}

// The expected speeds are zero up to a tilt of 0.2, then the square of how far past 0.2 the tilt
// is, over the 0.8 left: 0.3 gives (0.1 / 0.8)² = 0.015625 and 0.6 gives 0.5² = 0.25. Tilts past
// full, negative tilts and NaN are held to 1 or 0.
TEST(GamepadMapping, TiltToSpeedHasADeadZoneAFineStartAndFullSpeedAtFullTilt) {
    struct Case {
        float tilt;
        float speed;
    };
    const Case cases[] = {
        {0.0f, 0.0f},      {0.1f, 0.0f},  {0.2f, 0.0f},
        {0.3f, 0.015625f}, {0.6f, 0.25f}, {1.0f, 1.0f},
        {1.4f, 1.0f},      {-0.5f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(GamepadMapping::speedAtTilt(c.tilt), c.speed, 1e-6f) << c.tilt;
    // Finer than a straight line from the dead zone's edge: half way out moves a quarter speed.
    EXPECT_LT(GamepadMapping::speedAtTilt(0.6f), (0.6f - 0.2f) / 0.8f);
}

// Over 100 frames of 0.01 s, full tilt adds up to 800 across and 600 down. A tilt of 0.6 moves a
// quarter of that, 200. Both axes at 0.14 lie inside the dead zone.
TEST(GamepadMapping, FullTiltCrossesThePictureInOneSecondOnEachAxis) {
    struct Case {
        float x, y;
        float distanceX, distanceY;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 800.0f, 0.0f},   {-1.0f, 0.0f, -800.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 600.0f},
        {0.0f, -1.0f, 0.0f, -600.0f}, {0.14f, 0.14f, 0.0f, 0.0f},   {0.6f, 0.0f, 200.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // A new map for each case, so no movement or held state leaks between cases.
        GamepadMapping map;
        const std::vector<PadState> pads{stickAt(c.x, c.y)};
        float x = 0.0f, y = 0.0f;
        for (int i = 0; i < 100; ++i) {
            map.update(pads, kFrame);
            x += map.pointerStepX();
            y += map.pointerStepY();
        }
        EXPECT_NEAR(x, c.distanceX, 0.01f) << c.x << ", " << c.y;
        EXPECT_NEAR(y, c.distanceY, 0.01f) << c.x << ", " << c.y;
    }
}

// Each case runs 50 frames and expects the key on all of them or none: held buttons do not repeat.
// A trigger at exactly 0.5 does not count; 0.6 does.
TEST(GamepadMapping, ButtonsAndTriggersHoldTheirKeys) {
    struct Case {
        const char* what;
        PadState pad;
        int key;
        bool down;
    };
    PadState east, start, rightShoulder, leftShoulder, rightHalf, rightPast, leftPast;
    east.east = true;
    start.start = true;
    rightShoulder.rightShoulder = true;
    leftShoulder.leftShoulder = true;
    rightHalf.rightTrigger = 0.5f;
    rightPast.rightTrigger = 0.6f;
    leftPast.leftTrigger = 0.9f;
    const Case cases[] = {
        {"B", east, KEY_ESCAPE, true},
        {"Start", start, KEY_P, true},
        {"right shoulder", rightShoulder, KEY_EQUALS, true},
        {"left shoulder", leftShoulder, KEY_MINUS, true},
        {"right trigger at half", rightHalf, KEY_EQUALS, false},
        {"right trigger past half", rightPast, KEY_EQUALS, true},
        {"right trigger is not minus", rightPast, KEY_MINUS, false},
        {"left trigger past half", leftPast, KEY_MINUS, true},
        {"B is not Enter", east, KEY_ENTER, false},
    };
    for (const Case& c : cases) {
        GamepadMapping map;
        const auto down = keyOverFrames(map, {c.pad}, c.key, 50);
        EXPECT_EQ(count(down), c.down ? 50 : 0) << c.what;
    }
}

// reset() clears the press that the previous key's loop left held; without it the first frame
// would not be a new press.
TEST(GamepadMapping, AHeldIsOneFrameOfEnterAndLeftButton) {
    GamepadMapping map;
    PadState a;
    a.south = true;
    for (int key : {KEY_ENTER, KEY_LBUTTON}) {
        map.reset();
        // Held for 300 frames, the key is down on the first frame only.
        const auto held = keyOverFrames(map, {a}, key, 300);
        EXPECT_TRUE(held[0]) << key;
        EXPECT_EQ(count(held), 1) << key;
        // Let go and pressed again: a new press.
        keyOverFrames(map, {PadState{}}, key, 1);
        EXPECT_EQ(count(keyOverFrames(map, {a}, key, 3)), 1) << key;
    }
}

// A stick's negative y is up, and only a tilt past 0.5 along the axis counts.
TEST(GamepadMapping, UpAndDownRepeatWithAnUpFrameBetweenPresses) {
    PadState dpadUp, dpadDown;
    dpadUp.dpadUp = true;
    dpadDown.dpadDown = true;
    struct Case {
        const char* what;
        PadState pad;
        int key;
        int pressesInOneSecond;
    };
    // At once, at 0.4 s, then every 0.15 s: 0.40, 0.55, 0.70, 0.85 within the second.
    const Case cases[] = {
        {"D-pad up", dpadUp, KEY_UP, 5},
        {"D-pad down", dpadDown, KEY_DOWN, 5},
        {"stick up past half", stickAt(0.0f, -0.6f), KEY_UP, 5},
        {"stick down past half", stickAt(0.1f, 0.9f), KEY_DOWN, 5},
        {"stick up at half", stickAt(0.0f, -0.5f), KEY_UP, 0},
        {"stick down is not up", stickAt(0.0f, 1.0f), KEY_UP, 0},
    };
    for (const Case& c : cases) {
        GamepadMapping map;
        const auto down = keyOverFrames(map, {c.pad}, c.key, 100);
        EXPECT_EQ(count(down), c.pressesInOneSecond) << c.what;
        // No two neighbouring frames may both be down, so the game sees each repeat as a release
        // and a new press.
        for (std::size_t i = 1; i < down.size(); ++i)
            EXPECT_FALSE(down[i] && down[i - 1]) << c.what << " " << i;
    }
    // Frames longer than the interval still leave an up frame between two presses.
    GamepadMapping slow;
    // Twenty frames of 0.25 s span five seconds; with an up frame forced between presses, at most
    // every other frame can be down.
    const auto down = keyOverFrames(slow, {dpadUp}, KEY_UP, 20, 0.25f);
    EXPECT_GE(count(down), 8);
    for (std::size_t i = 1; i < down.size(); ++i) EXPECT_FALSE(down[i] && down[i - 1]) << i;
}

// Buttons from either pad count. Stick tilts are summed, then held to full tilt.
TEST(GamepadMapping, TwoPadsCombineButtonsAndAddSticksClamped) {
    PadState a, b;
    a.east = true;
    b.start = true;
    a.leftX = 0.6f;
    b.leftX = 0.6f;
    GamepadMapping map;
    map.update(std::vector<PadState>{a, b}, kFrame);
    EXPECT_TRUE(map.keyDown(KEY_ESCAPE));
    EXPECT_TRUE(map.keyDown(KEY_P));
    // 0.6 + 0.6 is held to full tilt.
    EXPECT_NEAR(map.pointerStepX(), 800.0f * kFrame, 1e-4f);
    // Opposite sticks cancel.
    map.update(std::vector<PadState>{stickAt(0.9f, 0.0f), stickAt(-0.9f, 0.0f)}, kFrame);
    // 0.9 and -0.9 sum to zero, inside the dead zone.
    EXPECT_EQ(map.pointerStepX(), 0.0f);
    // A held on one pad and pressed on the other is no new press.
    PadState southA, southB;
    southA.south = southB.south = true;
    // South held on one pad gives a first-frame Enter.
    map.update(std::vector<PadState>{southA}, kFrame);
    EXPECT_TRUE(map.keyDown(KEY_ENTER));
    // Adding a second pad that also holds south does not start a new press while the button is
    // already held.
    map.update(std::vector<PadState>{southA, southB}, kFrame);
    EXPECT_FALSE(map.keyDown(KEY_ENTER));
}

TEST(GamepadMapping, APadPulledOutLetsGoOfEverything) {
    PadState held;
    held.east = held.start = held.rightShoulder = held.dpadDown = true;
    held.leftX = 1.0f;
    GamepadMapping map;
    map.update(std::vector<PadState>{held}, kFrame);
    ASSERT_TRUE(map.keyDown(KEY_ESCAPE));
    ASSERT_NE(map.pointerStepX(), 0.0f);
    // An empty set of pads must release every key and stop the pointer in the same update.
    map.update(std::span<const PadState>{}, kFrame);
    for (int key : {KEY_ESCAPE, KEY_P, KEY_EQUALS, KEY_DOWN, KEY_ENTER, KEY_LBUTTON})
        EXPECT_FALSE(map.keyDown(key)) << key;
    EXPECT_EQ(map.pointerStepX(), 0.0f);
    EXPECT_EQ(map.pointerStepY(), 0.0f);
}

TEST(GamepadMapping, BadValuesNeitherMoveThePointerNorReadOutsideTheKeys) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    GamepadMapping map;
    // NaN, negative and infinite frame times, each with a NaN and infinite stick, must still give
    // finite pointer steps.
    for (float dt : {kFrame, nan, -1.0f, inf}) {
        map.update(std::vector<PadState>{stickAt(nan, inf)}, dt);
        EXPECT_TRUE(std::isfinite(map.pointerStepX())) << dt;
        EXPECT_TRUE(std::isfinite(map.pointerStepY())) << dt;
    }
    // Even at full tilt, a NaN frame time moves the pointer by nothing.
    map.update(std::vector<PadState>{stickAt(1.0f, 0.0f)}, nan);
    EXPECT_EQ(map.pointerStepX(), 0.0f);
    // Negative and very large key numbers read as up.
    for (int key : {-1, 0, 256, 100000}) EXPECT_FALSE(map.keyDown(key)) << key;
}

}  // namespace
