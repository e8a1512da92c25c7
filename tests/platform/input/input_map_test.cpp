// How the browser's keys, pointer and wheel become the game's input.
#include "input/pointer.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine.h"

namespace {

TEST(WebKeys, PhysicalKeyNamesGiveTheDesktopKeyNumbers) {
    struct Case {
        const char* code;
        int key;
    };
    const Case cases[] = {
        {"KeyA", 'A'},
        {"KeyP", KEY_P},
        {"KeyZ", 'Z'},
        {"Digit0", '0'},
        {"Digit9", '9'},
        {"Enter", KEY_ENTER},
        {"NumpadEnter", KEY_ENTER},
        {"Escape", KEY_ESCAPE},
        {"Space", KEY_SPACE},
        {"ArrowUp", KEY_UP},
        {"ArrowDown", KEY_DOWN},
        {"ArrowLeft", KEY_LEFT},
        {"ArrowRight", KEY_RIGHT},
        {"Equal", KEY_EQUALS},
        {"Minus", KEY_MINUS},
        {"NumpadAdd", KEY_ADD},
        {"NumpadSubtract", KEY_SUBTRACT},
        {"ShiftRight", KEY_SHIFT},
        {"ControlLeft", KEY_CTRL},
        {"AltRight", KEY_ALT},
        {"Backspace", KEY_BACKSPACE},
        {"Tab", KEY_TAB},
        // Keys without a number, and names that only look like ones that have.
        {"F11", 0},
        {"", 0},
        {"Key", 0},
        {"Keya", 0},
        {"KeyAB", 0},
        {"Digit", 0},
        {"DigitX", 0},
        {"Numpad5", 0},
        {"MetaLeft", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(web::keyFromCode(c.code), c.key) << '"' << c.code << '"';
}

TEST(WebPointer, ShownCanvasSizeMapsOntoThePicture) {
    struct Case {
        float x, y, shownWidth, shownHeight;
        float expectX, expectY;
    };
    const Case cases[] = {
        {0, 0, 800, 600, 0, 0},
        {400, 300, 800, 600, 400, 300},
        {600, 450, 1200, 900, 400, 300},  // shown larger
        {200, 150, 400, 300, 400, 300},   // shown smaller
        {1200, 900, 1200, 900, 800, 600},
        {-5, 650, 800, 600, 0, 600},  // outside the canvas (a drag): held at the edge
    };
    for (const Case& c : cases) {
        web::GamePointer p;
        p.move(c.x, c.y, c.shownWidth, c.shownHeight);
        EXPECT_FLOAT_EQ(p.x(), c.expectX) << c.x << "," << c.y << " on " << c.shownWidth;
        EXPECT_FLOAT_EQ(p.y(), c.expectY) << c.x << "," << c.y << " on " << c.shownWidth;
    }
}

TEST(WebPointer, AnUnusableCanvasSizeLeavesThePointerWhereItWas) {
    web::GamePointer p;
    p.move(100, 100, 800, 600);
    p.move(50, 50, 0, 600);
    p.move(50, 50, 800, -1);
    p.move(std::numeric_limits<float>::quiet_NaN(), 50, 800, 600);
    EXPECT_FLOAT_EQ(p.x(), 100);
    EXPECT_FLOAT_EQ(p.y(), 100);
}

TEST(WebPointer, APositionTheGameSetsMovesOnWithTheRealPointer) {
    web::GamePointer p;
    p.move(100, 100, 800, 600);
    p.set(300, 250);
    EXPECT_FLOAT_EQ(p.x(), 300);
    EXPECT_FLOAT_EQ(p.y(), 250);
    p.move(110, 90, 800, 600);  // the real pointer moves 10 right, 10 up
    EXPECT_FLOAT_EQ(p.x(), 310);
    EXPECT_FLOAT_EQ(p.y(), 240);
}

TEST(WebPointer, PushingAgainstAnEdgeOrLeavingTheCanvasBringsThePointersTogether) {
    web::GamePointer p;
    p.move(100, 100, 800, 600);
    p.set(700, 100);  // 600 to the right of the real pointer
    p.move(300, 100, 800, 600);
    EXPECT_FLOAT_EQ(p.x(), 800) << "held at the right edge";
    p.move(250, 100, 800, 600);
    EXPECT_FLOAT_EQ(p.x(), 750) << "the offset shrank by what was pushed past the edge";
    p.leave();
    p.move(120, 100, 800, 600);
    EXPECT_FLOAT_EQ(p.x(), 120) << "back on the real pointer after leaving the canvas";
    p.set(-50, 1e9f);
    EXPECT_FLOAT_EQ(p.x(), 0);
    EXPECT_FLOAT_EQ(p.y(), 600);
}

TEST(WebWheel, EventsBecomeNotchesAwayFromThePlayerPositive) {
    struct Case {
        const char* what;
        double deltaY;
        int mode;
        int notches;
    };
    const Case cases[] = {
        {"one notch of a wheel, pixels (Chrome)", -100, 0, 1},
        {"one notch towards the player", 100, 0, -1},
        {"a smaller pixel step per notch (53 px)", -53, 0, 1},
        {"three notches at once", -300, 0, 3},
        {"lines (Firefox), three a notch", -3, 1, 1},
        {"one line is still a notch", 1, 1, -1},
        {"six lines", 6, 1, -2},
        {"a page", -1, 2, 1},
        {"nothing", 0, 0, 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases) {
        web::WheelNotches wheel;
        EXPECT_EQ(wheel.add(c.deltaY, c.mode), c.notches) << c.what;
    }
}

TEST(WebWheel, SmallTouchpadStepsAddUpToWholeNotches) {
    web::WheelNotches wheel;
    int total = 0;
    for (int i = 0; i < 9; ++i) total += wheel.add(-30, 0);  // 270 px away
    EXPECT_EQ(total, 2);
    for (int i = 0; i < 5; ++i) total += wheel.add(40, 0);  // 200 px back
    EXPECT_EQ(total, 1) << "what was left over counts towards the other way";
}

}  // namespace
