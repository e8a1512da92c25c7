// Keys, mouse buttons, pointer and wheel from the page, handed to the input room. Keys are
// listened for on the whole window from the first engineCreate, so a key held while the game
// starts is seen; the mouse on the stage (the picture and its black bars) and the page
// (js/input.js).
#include "core/input.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <array>

#include "core/backend_input.h"
#include "input/keys.h"
#include "web.h"

extern "C" {
// Starts the page's mouse listeners (js/input.js).
void web_input_listen();
// Whether one of the page's own controls has the keyboard's focus.
int web_page_control_focused();
}

namespace web {
namespace {

struct Input {
    input::WheelNotches wheelNotches;
    // Per DOM button: its press was the click that brought the page to the front, so its
    // release is no game click either.
    std::array<bool, 3> focusClick{};
    bool started = false;
};

Input& inputState() {
    static Input& i = *new Input;
    return i;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    const int key = input::keyFromCode(event->code);
    if (key == 0) return EM_FALSE;
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    // Keys with Ctrl, Alt or Meta are the browser's shortcuts (reload, zoom, back, and
    // Alt+Enter the page's full screen), and Tab moves between the page's own buttons. A key
    // let go still reaches the game, which may have seen it go down alone.
    const bool browsers = event->ctrlKey || event->altKey || event->metaKey ||
                          (key == KEY_TAB && web_page_control_focused() != 0);
    if (browsers) {
        if (!down) inputKey(key, false);
        return EM_FALSE;
    }
    inputKey(key, down);
    // Keys the game uses do not scroll the page or move the focus.
    return EM_TRUE;
}

}  // namespace

void inputStartup() {
    Input& in = inputState();
    core::inputRoom().releaseAll();
    if (in.started) return;
    in.started = true;
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, EM_TRUE, onKey);
    emscripten_set_keyup_callback(window, nullptr, EM_TRUE, onKey);
    web_input_listen();
}

void inputEndFrame() { core::inputRoom().frameDone(); }

// Keys let go while the page was not in front never reach us.
void inputForgetKeys() { core::inputRoom().releaseAll(); }

void inputKey(int key, bool down) { core::inputRoom().key(key, down); }

}  // namespace web

// kind: 0 press, 1 release, 2 motion, 3 the pointer left the page; (x, y): CSS pixels from
// the picture's top left, anywhere on the page; the picture is shown at width x height;
// sinceFocus: ms from the page's last focus event to this one.
extern "C" EMSCRIPTEN_KEEPALIVE void velkaro_mouse(int kind, int button, float x, float y, float width,
                                                   float height, double sinceFocus) {
    input::GamePointer& pointer = core::inputRoom().pointer();
    if (kind == 3) {
        pointer.move(x, y, width, height);
        pointer.leave();
        return;
    }
    pointer.move(x, y, width, height);
    if (kind == 2 || button < 0 || button >= static_cast<int>(web::inputState().focusClick.size())) return;
    bool& focusClick = web::inputState().focusClick[static_cast<std::size_t>(button)];
    const int key = input::keyFromDomButton(button);
    if (kind == 0) {
        focusClick = web::pageFocusClick(sinceFocus);
        if (!focusClick) web::inputKey(key, true);
    } else if (focusClick) {
        focusClick = false;
    } else {
        web::inputKey(key, false);
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE void velkaro_wheel(double deltaY, int deltaMode) {
    core::inputRoom().wheel(web::inputState().wheelNotches.add(deltaY, deltaMode));
}

std::optional<bool> backend::keyWithoutWindow(int) { return std::nullopt; }

// The page cannot move the system's pointer.
bool backend::pointerSetByGame(float, float) { return false; }

// Touches drag the pointer while the game steers a planet with it, and point otherwise.
void backend::pointerDrag(bool steering) { web::touchPointerDrag(steering); }
