// How one finger on the picture becomes the game's pointer and left button.
#include "input/touch_gesture.h"

#include <gtest/gtest.h>

namespace {

using Button = input::FingerGesture::Button;

// The canvas shown at twice the picture's size: CSS pixels are half picture pixels.
constexpr float kW = 1600, kH = 1200;

TEST(WebTouch, WithNoPlanetPickedATouchIsTheButtonWhereTheFingerIs) {
    input::FingerGesture g;
    input::GamePointer p;
    EXPECT_EQ(g.down(200, 300, kW, kH, 0, p), Button::Press);
    EXPECT_FLOAT_EQ(p.x(), 100);
    EXPECT_FLOAT_EQ(p.y(), 150);
    g.move(400, 300, kW, kH, p);
    EXPECT_FLOAT_EQ(p.x(), 200);
    EXPECT_EQ(g.up(600, 500, kW, kH, 5000, p), Button::Release) << "held long and moved far: still a release";
    EXPECT_FLOAT_EQ(p.x(), 300);
    EXPECT_FLOAT_EQ(p.y(), 250);
    EXPECT_EQ(g.up(600, 500, kW, kH, 5000, p), Button::None) << "a second lift of the same finger";
    EXPECT_EQ(g.cancel(), Button::None);
}

TEST(WebTouch, WhileTheGameSteersAPlanetATouchDragsThePointerWithoutAJump) {
    input::FingerGesture g;
    input::GamePointer p;
    ASSERT_EQ(g.down(200, 300, kW, kH, 0, p), Button::Press);
    p.set(500, 400);  // the game picked a planet under the finger
    g.setPointerDrag(true);
    g.move(220, 300, kW, kH, p);
    EXPECT_FLOAT_EQ(p.x(), 510) << "the same touch moves the pointer on from where the game put it";
    EXPECT_EQ(g.up(220, 300, kW, kH, 100, p), Button::Release);
    EXPECT_TRUE(g.dragging());

    // A new touch far away: nothing moves until the finger does, then by its motion only.
    EXPECT_EQ(g.down(1400, 1000, kW, kH, 1000, p), Button::None);
    EXPECT_FLOAT_EQ(p.x(), 510);
    EXPECT_FLOAT_EQ(p.y(), 400);
    g.move(1300, 1040, kW, kH, p);
    EXPECT_FLOAT_EQ(p.x(), 460);
    EXPECT_FLOAT_EQ(p.y(), 420);
    EXPECT_EQ(g.up(1300, 1040, kW, kH, 3000, p), Button::None) << "a slide is not a click";
    EXPECT_TRUE(g.dragging());
}

TEST(WebTouch, OnlyAShortStillTapLetsAPickedPlanetGo) {
    struct Case {
        const char* what;
        float liftX, liftY;
        double liftMs;
        Button expect;
    };
    const Case cases[] = {
        {"a quick tap on the spot", 100, 100, 80, Button::Click},
        {"at the time and distance limits", 106, 108, 250, Button::Click},
        {"held too long", 100, 100, 251, Button::None},
        {"moved too far", 111, 100, 100, Button::None},
        {"moved too far downwards", 100, 89, 100, Button::None},
    };
    for (const Case& c : cases) {
        input::FingerGesture g;
        input::GamePointer p;
        g.setPointerDrag(true);
        ASSERT_EQ(g.down(100, 100, kW, kH, 0, p), Button::None) << c.what;
        EXPECT_EQ(g.up(c.liftX, c.liftY, kW, kH, c.liftMs, p), c.expect) << c.what;
        EXPECT_EQ(g.dragging(), c.expect != Button::Click) << c.what << ": after a click touches press again";
    }
}

TEST(WebTouch, TheGameLettingGoEndsDraggingAndACancelLetsTheButtonGo) {
    input::FingerGesture g;
    input::GamePointer p;
    ASSERT_EQ(g.down(100, 100, kW, kH, 0, p), Button::Press);
    p.set(500, 400);  // picked: the game's pointer is now far from the finger
    g.setPointerDrag(true);
    ASSERT_EQ(g.up(100, 100, kW, kH, 50, p), Button::Release);
    g.setPointerDrag(false);  // paused
    EXPECT_EQ(g.down(300, 300, kW, kH, 1000, p), Button::Press) << "the drag offset is dropped";
    EXPECT_FLOAT_EQ(p.x(), 150);
    EXPECT_FLOAT_EQ(p.y(), 150);
    EXPECT_EQ(g.down(900, 900, kW, kH, 1010, p), Button::None)
        << "a second finger does not drive the pointer";
    EXPECT_FLOAT_EQ(p.x(), 150);
    EXPECT_EQ(g.cancel(), Button::Release);
    EXPECT_EQ(g.cancel(), Button::None);
    g.move(500, 500, kW, kH, p);
    EXPECT_FLOAT_EQ(p.x(), 150) << "no finger is down after a cancel";
}

// A picked planet explodes (or the game ends, or is paused) and the game lets it go by
// itself, between touches or under a steering finger: the next touch presses where the
// finger is, however quick, and a press that picks another planet makes touches drag again.
TEST(WebTouch, AfterTheGameLetsGoTheNextTouchActsUnderTheFinger) {
    struct Case {
        const char* what;
        bool underAFinger;  // let go while a finger steers the planet
        double tapMs;       // how long the next tap is held
    };
    const Case cases[] = {
        {"let go between touches, a quick tap", false, 80},
        {"let go between touches, a slow tap", false, 1000},
        {"let go under a finger, a quick tap", true, 80},
        {"let go under a finger, a slow tap", true, 1000},
    };
    for (const Case& c : cases) {
        input::FingerGesture g;
        input::GamePointer p;
        ASSERT_EQ(g.down(200, 300, kW, kH, 0, p), Button::Press) << c.what;
        p.set(400, 300);  // picked: the game puts the pointer on the planet's ellipse
        g.setPointerDrag(true);
        ASSERT_EQ(g.up(200, 300, kW, kH, 50, p), Button::Release) << c.what;
        if (c.underAFinger) {
            ASSERT_EQ(g.down(600, 600, kW, kH, 1000, p), Button::None) << c.what;
            g.setPointerDrag(false);
            EXPECT_EQ(g.up(600, 600, kW, kH, 1050, p), Button::None)
                << c.what << ": a still, quick lift is no click once the planet is gone";
        } else {
            g.setPointerDrag(false);
        }
        EXPECT_FALSE(g.dragging()) << c.what;

        // A tap on another planet.
        EXPECT_EQ(g.down(1400, 1000, kW, kH, 2000, p), Button::Press) << c.what;
        EXPECT_FLOAT_EQ(p.x(), 700) << c.what;
        EXPECT_FLOAT_EQ(p.y(), 500) << c.what;
        p.set(250, 200);  // it is picked
        g.setPointerDrag(true);
        EXPECT_EQ(g.up(1400, 1000, kW, kH, 2000 + c.tapMs, p), Button::Release) << c.what;
        EXPECT_FLOAT_EQ(p.x(), 250) << c.what << ": the lift does not move the picked planet's pointer";
        EXPECT_FLOAT_EQ(p.y(), 200) << c.what;

        EXPECT_EQ(g.down(100, 100, kW, kH, 5000, p), Button::None) << c.what << ": touches steer it";
        g.move(120, 90, kW, kH, p);
        EXPECT_FLOAT_EQ(p.x(), 260) << c.what;
        EXPECT_FLOAT_EQ(p.y(), 195) << c.what;
    }
}

}  // namespace
