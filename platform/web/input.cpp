// Keys, mouse buttons, pointer and wheel from the page through emscripten's HTML5 API,
// handed to the input room. Keys are listened for on the whole window from the first
// engineCreate, so a key held while the game starts is seen; the pointer and wheel on the
// canvas.
#include "core/input.h"

#include <emscripten/html5.h>

#include "core/backend_input.h"
#include "input/keys.h"
#include "web.h"

namespace web {
namespace {

struct Input {
    input::WheelNotches wheelNotches;
    bool started = false;
};

Input& input() {
    static Input& i = *new Input;
    return i;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    const int key = input::keyFromCode(event->code);
    if (key == 0) return EM_FALSE;
    // Alt+Enter belongs to the page (full screen), like F11.
    if (key == KEY_ENTER && event->altKey) return EM_FALSE;
    inputKey(key, type == EMSCRIPTEN_EVENT_KEYDOWN);
    // Keys the game uses do not scroll the page or move the focus.
    return EM_TRUE;
}

// The canvas's shown size in CSS pixels, which pointer event coordinates are given in.
void shownSize(double& width, double& height) {
    if (emscripten_get_element_css_size(kCanvas, &width, &height) != EMSCRIPTEN_RESULT_SUCCESS) {
        width = input::kPictureWidth;
        height = input::kPictureHeight;
    }
}

void movePointer(const EmscriptenMouseEvent* event) {
    double width, height;
    shownSize(width, height);
    core::inputRoom().pointer().move(static_cast<float>(event->targetX), static_cast<float>(event->targetY),
                                     static_cast<float>(width), static_cast<float>(height));
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void*) {
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
        case EMSCRIPTEN_EVENT_MOUSEUP:
            movePointer(event);
            inputKey(input::keyFromDomButton(event->button), type == EMSCRIPTEN_EVENT_MOUSEDOWN);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            movePointer(event);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSELEAVE:
            core::inputRoom().pointer().leave();
            return EM_FALSE;
        default:
            return EM_FALSE;
    }
}

// A button let go outside the canvas is let go for the game too.
EM_BOOL onWindowMouseUp(int, const EmscriptenMouseEvent* event, void*) {
    core::inputRoom().key(input::keyFromDomButton(event->button), false);
    return EM_FALSE;
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* event, void*) {
    core::inputRoom().wheel(input().wheelNotches.add(event->deltaY, static_cast<int>(event->deltaMode)));
    return EM_TRUE;
}

}  // namespace

void inputStartup() {
    Input& in = input();
    core::inputRoom().releaseAll();
    if (in.started) return;
    in.started = true;
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, EM_TRUE, onKey);
    emscripten_set_keyup_callback(window, nullptr, EM_TRUE, onKey);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseleave_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(window, nullptr, EM_FALSE, onWindowMouseUp);
    emscripten_set_wheel_callback(kCanvas, nullptr, EM_TRUE, onWheel);
}

void inputEndFrame() { core::inputRoom().frameDone(); }

// Keys let go while the page was not in front never reach us.
void inputForgetKeys() { core::inputRoom().releaseAll(); }

void inputKey(int key, bool down) { core::inputRoom().key(key, down); }

}  // namespace web

std::optional<bool> backend::keyWithoutWindow(int) { return std::nullopt; }

// The page cannot move the system's pointer.
bool backend::pointerSetByGame(float, float) { return false; }

// Touches drag the pointer while the game steers a planet with it, and point otherwise.
void backend::pointerDrag(bool steering) { web::touchPointerDrag(steering); }
