// Whether the page is in front: visible, focused and not frozen. The loop stops while it is
// not, and hears of every change at once, even asleep between frames.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "web.h"

// Wakes the loop sleeping between frames (js/window.js).
extern "C" void web_wake();

namespace web {
namespace {

struct Page {
    bool started = false;
    bool visible = true;
    bool focused = true;
    bool frozen = false;
    unsigned awayCount = 0;
};

// A press this soon after the page gained the focus is the click that brought it to the
// front: a window system that focuses on click sends the focus first, the press just after.
constexpr double kFocusClickMs = 250.0;

Page& page() {
    static Page& p = *new Page;
    return p;
}

EM_BOOL onFocus(int type, const EmscriptenFocusEvent*, void*) {
    page().focused = type == EMSCRIPTEN_EVENT_FOCUS;
    pageStateChanged(!page().focused);
    return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    page().visible = !event->hidden;
    pageStateChanged(!page().visible);
    return EM_FALSE;
}

}  // namespace

void windowStartup() {
    Page& p = page();
    if (p.started) return;
    p.started = true;
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    // Not captured: the focus moving between the page's own elements (its button, the
    // canvas) sends blur and focus events through the window's capture phase too, and the
    // game must not stop for those.
    emscripten_set_blur_callback(window, nullptr, EM_FALSE, onFocus);
    emscripten_set_focus_callback(window, nullptr, EM_FALSE, onFocus);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, onVisibility);
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS)
        p.visible = !visibility.hidden;
}

bool pageActive() {
    const Page& p = page();
    return p.visible && p.focused && !p.frozen && !rendererLost();
}

unsigned pageAwayCount() { return page().awayCount; }

bool pageFocusClick(double sinceFocus) {
    const Page& p = page();
    return !p.focused || !p.visible || sinceFocus < kFocusClickMs;
}

void pageStateChanged(bool away) {
    if (away) ++page().awayCount;
    web_wake();
}

}  // namespace web

// The page's lifecycle events that emscripten does not offer: frozen (a phone's background
// tab, `freeze`) or put away whole (`pagehide`), and back (`resume`, `pageshow`).
extern "C" EMSCRIPTEN_KEEPALIVE void velkaro_page_frozen(int frozen) {
    web::page().frozen = frozen != 0;
    web::pageStateChanged(frozen != 0);
}
