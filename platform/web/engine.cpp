// The browser engine's lifetime and the page's part in the core's frame loop. System_Start
// keeps the shape it has on the desktop (it returns when the game ends), but between frames
// it sleeps: the stack unwinds to the browser, which presents the canvas and delivers input,
// and the loop carries on when its timer fires. Frames are paced by timers, not by the
// display's refresh, so the game gets its 100 frames a second on a 60 Hz screen too.
#include "core/backend_system.h"
#include "core/system.h"
#include "web.h"

// The page's title and the pointer over the picture (js/window.js).
extern "C" void web_set_title(const char* title);
extern "C" void web_show_pointer(const char* canvasSelector, int hidden);

namespace web {
namespace {

// The page's away count the last frame saw: a frame after it changed is not handed the time
// away, also when the page came back during the wait.
unsigned& awaySeen() {
    static unsigned seen = 0;
    return seen;
}

}  // namespace
}  // namespace web

using namespace web;

namespace backend {

void engineOpened() {
    inputStartup();
    windowStartup();
}

void engineClosed() {}

bool initiate() {
    if (!rendererStartup()) return false;
    showTitle();
    showMousePointer();
    audioStartup();
    awaySeen() = pageAwayCount();
    return true;
}

void shutdown() {
    audioShutdown();
    rendererShutdown();
}

// The page decides how large the canvas is shown; full screen needs the player's own click
// or key (the page's button, F11 or Alt+Enter).
void showWindowMode() {}

void showMousePointer() { web_show_pointer(kCanvas, settings().hideMouse ? 1 : 0); }

void showTitle() { web_set_title(settings().title.c_str()); }

// While the page is away (hidden, not focused, frozen, its GL context lost) no frame runs.
Events takeEvents() {
    if (!pageActive() || pageAwayCount() != awaySeen()) return Events::Away;
    return Events::Play;
}

// The sounds pause and keys let go while the page was not in front never reach the game. A
// frozen page's timers fire only when it comes back, so a wait during which the page went
// away ends here too, and the first frame after it is one period long.
bool waitForReturn() {
    audioSuspend();
    inputForgetKeys();
    while (!pageActive() && core::initiated()) sleepMilliseconds(1000);
    audioResume();
    awaySeen() = pageAwayCount();
    return core::initiated();
}

void beforeFrame(float frameSeconds) {
    recordFrameTime(frameSeconds);
    gamepadFrame(frameSeconds);
    audioFrame();
}

void afterFrame() { inputEndFrame(); }

}  // namespace backend
