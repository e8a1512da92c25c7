// How each platform's keys, mouse buttons, pointer and wheel become the game's input.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine.h"
#include "input/keys.h"
#include "input/mouse.h"
#include "input/pointer.h"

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
    for (const Case& c : cases) EXPECT_EQ(input::keyFromCode(c.code), c.key) << '"' << c.code << '"';
}

// SDL's scancodes by SDL's own names: the mapping's numbers are the USB usage table's.
TEST(DesktopKeys, ScancodesGiveTheGamesKeyNumbers) {
    struct Case {
        SDL_Scancode code;
        int key;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, 'A'},
        {SDL_SCANCODE_P, KEY_P},
        {SDL_SCANCODE_Z, 'Z'},
        {SDL_SCANCODE_1, '1'},
        {SDL_SCANCODE_9, '9'},
        {SDL_SCANCODE_0, '0'},
        {SDL_SCANCODE_RETURN, KEY_ENTER},
        {SDL_SCANCODE_KP_ENTER, KEY_ENTER},
        {SDL_SCANCODE_ESCAPE, KEY_ESCAPE},
        {SDL_SCANCODE_SPACE, KEY_SPACE},
        {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
        {SDL_SCANCODE_TAB, KEY_TAB},
        {SDL_SCANCODE_LEFT, KEY_LEFT},
        {SDL_SCANCODE_UP, KEY_UP},
        {SDL_SCANCODE_RIGHT, KEY_RIGHT},
        {SDL_SCANCODE_DOWN, KEY_DOWN},
        {SDL_SCANCODE_LSHIFT, KEY_SHIFT},
        {SDL_SCANCODE_RSHIFT, KEY_SHIFT},
        {SDL_SCANCODE_LCTRL, KEY_CTRL},
        {SDL_SCANCODE_RCTRL, KEY_CTRL},
        {SDL_SCANCODE_LALT, KEY_ALT},
        {SDL_SCANCODE_RALT, KEY_ALT},
        {SDL_SCANCODE_EQUALS, KEY_EQUALS},
        {SDL_SCANCODE_MINUS, KEY_MINUS},
        {SDL_SCANCODE_KP_PLUS, KEY_ADD},
        {SDL_SCANCODE_KP_MINUS, KEY_SUBTRACT},
        // Keys without a number.
        {SDL_SCANCODE_UNKNOWN, 0},
        {SDL_SCANCODE_F11, 0},
        {SDL_SCANCODE_KP_5, 0},
        {SDL_SCANCODE_LGUI, 0},
        {SDL_SCANCODE_CAPSLOCK, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(input::keyFromScancode(c.code), c.key) << SDL_GetScancodeName(c.code);
}

TEST(MouseButtons, EachPlatformsNumbersGiveTheGamesButtons) {
    struct Case {
        int sdl, dom, key;
    };
    const Case cases[] = {
        {SDL_BUTTON_LEFT, 0, KEY_LBUTTON},
        {SDL_BUTTON_MIDDLE, 1, KEY_MBUTTON},
        {SDL_BUTTON_RIGHT, 2, KEY_RBUTTON},
        {SDL_BUTTON_X1, 3, 0},
        {SDL_BUTTON_X2, 4, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(input::keyFromSdlButton(c.sdl), c.key) << c.sdl;
        EXPECT_EQ(input::keyFromDomButton(c.dom), c.key) << c.dom;
    }
    EXPECT_EQ(input::keyFromSdlButton(0), 0);
    EXPECT_EQ(input::keyFromDomButton(-1), 0);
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
        input::GamePointer p;
        p.move(c.x, c.y, c.shownWidth, c.shownHeight);
        EXPECT_FLOAT_EQ(p.x(), c.expectX) << c.x << "," << c.y << " on " << c.shownWidth;
        EXPECT_FLOAT_EQ(p.y(), c.expectY) << c.x << "," << c.y << " on " << c.shownWidth;
    }
}

TEST(WebPointer, AnUnusableCanvasSizeLeavesThePointerWhereItWas) {
    input::GamePointer p;
    p.move(100, 100, 800, 600);
    p.move(50, 50, 0, 600);
    p.move(50, 50, 800, -1);
    p.move(std::numeric_limits<float>::quiet_NaN(), 50, 800, 600);
    EXPECT_FLOAT_EQ(p.x(), 100);
    EXPECT_FLOAT_EQ(p.y(), 100);
}

TEST(WebPointer, APositionTheGameSetsMovesOnWithTheRealPointer) {
    input::GamePointer p;
    p.move(100, 100, 800, 600);
    p.set(300, 250);
    EXPECT_FLOAT_EQ(p.x(), 300);
    EXPECT_FLOAT_EQ(p.y(), 250);
    p.move(110, 90, 800, 600);  // the real pointer moves 10 right, 10 up
    EXPECT_FLOAT_EQ(p.x(), 310);
    EXPECT_FLOAT_EQ(p.y(), 240);
}

TEST(WebPointer, PushingAgainstAnEdgeOrLeavingTheCanvasBringsThePointersTogether) {
    input::GamePointer p;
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
        {"lines (Firefox), three a notch", -3, 1, 1},
        {"one line is still a notch", 1, 1, -1},
        {"a page", -1, 2, 1},
        {"nothing", 0, 0, 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases) {
        input::WheelNotches wheel;
        EXPECT_EQ(wheel.add(c.deltaY, c.mode), c.notches) << c.what;
    }
}

// One turn of a wheel, one notch, whatever step the browser gives a turn: each browser's
// events for turns of one wheel, as measured on Linux (Chromium, Firefox ESR and WebKitGTK on
// X11, turned by xdotool) or as those browsers scale them elsewhere.
TEST(WebWheel, EachTurnIsOneNotchInEveryBrowser) {
    struct Event {
        double deltaY;
        int mode;
        int notches;
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"Chromium on Linux, 120 px a turn (at any device pixel ratio)",
         {{120, 0, -1}, {120, 0, -1}, {-120, 0, 1}}},
        {"Chromium on Windows, 100 px a turn", {{-100, 0, 1}, {-100, 0, 1}}},
        {"a screen scaled by 1.25, 150 px a turn", {{-150, 0, 1}, {-150, 0, 1}, {150, 0, -1}}},
        {"a screen scaled by 1.5, 180 px a turn", {{180, 0, -1}, {-180, 0, 1}}},
        {"53 px a turn", {{-53, 0, 1}, {-53, 0, 1}}},
        {"WebKitGTK on Linux, 81 px a turn", {{81, 0, -1}, {81, 0, -1}, {-81, 0, 1}}},
        {"Firefox on Linux, six lines a turn", {{6, 1, -1}, {6, 1, -1}, {-6, 1, 1}}},
        {"Firefox on Linux, pixels read before the unit: 114 px a turn", {{114, 0, -1}, {-114, 0, 1}}},
        {"Firefox on Windows, three lines a turn", {{3, 1, -1}, {-3, 1, 1}}},
        {"Firefox, two turns of six lines in one event", {{6, 1, -1}, {12, 1, -2}}},
        {"two turns in one event after one alone (a busy page)", {{-120, 0, 1}, {-240, 0, 2}, {-120, 0, 1}}},
        {"two turns in one event at 150 px a turn", {{-150, 0, 1}, {-300, 0, 2}}},
    };
    for (const Case& c : cases) {
        input::WheelNotches wheel;
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            const Event& e = c.events[i];
            EXPECT_EQ(wheel.add(e.deltaY, e.mode), e.notches) << c.what << ", event " << i;
        }
    }
}

TEST(WebWheel, SmallTouchpadStepsAddUpToWholeNotches) {
    input::WheelNotches wheel;
    int total = 0;
    for (int i = 0; i < 9; ++i) total += wheel.add(-30, 0);  // 270 px away
    EXPECT_EQ(total, 2);
    for (int i = 0; i < 5; ++i) total += wheel.add(40, 0);  // 200 px back
    EXPECT_EQ(total, 1) << "what was left over counts towards the other way";
}

// On a HiDPI screen the drawable has more pixels than the window has coordinates (mouse
// events come in the latter). The desktop's offscreen driver has no such screen, so the
// mapping is checked on its own here.
TEST(WindowPictureMapping, HiDpiDrawables) {
    struct Case {
        input::WindowSize size;
        float windowX, windowY;  // a point of the window
        float x, y;              // the point of the picture shown there
    };
    const Case cases[] = {
        // 2x: the 800 x 600 window shows the picture on 1600 x 1200 pixels.
        {{800, 600, 1600, 1200}, 0, 0, 0, 0},
        {{800, 600, 1600, 1200}, 400, 300, 400, 300},
        {{800, 600, 1600, 1200}, 799.5f, 599.5f, 799.5f, 599.5f},
        // 2x, wider than the picture: bars of 100 coordinates, 200 pixels, at each side.
        {{1000, 600, 2000, 1200}, 100, 0, 0, 0},
        {{1000, 600, 2000, 1200}, 500, 300, 400, 300},
        {{1000, 600, 2000, 1200}, 50, 300, 0, 300},
        // 1.5x (a fractional scale), full screen on a 2560 x 1600 screen of 1707 x 1067
        // coordinates: the picture is 2134 pixels wide from pixel 213.
        {{1707, 1067, 2560, 1600}, 853.5f, 533.5f, 400, 300},
        {{1707, 1067, 2560, 1600}, 0, 533.5f, 0, 300},
        // Without HiDPI the two sizes agree.
        {{1024, 768, 1024, 768}, 512, 384, 400, 300},
    };
    for (const Case& c : cases) {
        const input::PicturePoint p = input::windowToPicture(c.windowX, c.windowY, c.size);
        const std::string what = std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + " on " +
                                 std::to_string(c.size.drawableWidth) + " pixels at " +
                                 std::to_string(c.windowX) + "," + std::to_string(c.windowY);
        EXPECT_NEAR(p.x, c.x, 0.01f) << what;
        EXPECT_NEAR(p.y, c.y, 0.01f) << what;
        // And back: the pointer is put where the picture shows the point.
        if (c.x > 0 && c.y > 0) {
            const input::PicturePoint w = input::pictureToWindow(c.x, c.y, c.size);
            EXPECT_NEAR(w.x, c.windowX, 0.01f) << what;
            EXPECT_NEAR(w.y, c.windowY, 0.01f) << what;
        }
    }
    const input::PictureRect rect = input::pictureRect(2560, 1600);
    EXPECT_EQ(rect.x, 213);
    EXPECT_EQ(rect.width, 2134);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.height, 1600);
    const input::PictureRect none = input::pictureRect(0, 0);
    EXPECT_GT(none.width, 0) << "a minimised window maps finitely";
    EXPECT_GT(none.height, 0);
}

}  // namespace
