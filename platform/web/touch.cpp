// The page's touch layer reaches the game here: the finger on the picture becomes the
// pointer and the left button, the on-screen buttons become the keys they stand for. The
// page (site/touch.js) forwards Pointer Events; what a touch means is decided here, from
// what the game says it does with the pointer.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "core/input.h"
#include "engine.h"
#include "input/keys.h"
#include "input/touch_gesture.h"
#include "web.h"

namespace web {
namespace {

using input::FingerGesture;

FingerGesture& gesture() {
    static FingerGesture& g = *new FingerGesture;
    return g;
}

void apply(FingerGesture::Button button) {
    switch (button) {
        case FingerGesture::Button::Press:
            inputKey(KEY_LBUTTON, true);
            break;
        case FingerGesture::Button::Release:
            inputKey(KEY_LBUTTON, false);
            break;
        case FingerGesture::Button::Click:
            // Down and up at once: the button still reads as held for the next frame.
            inputKey(KEY_LBUTTON, true);
            inputKey(KEY_LBUTTON, false);
            break;
        case FingerGesture::Button::None:
            break;
    }
}

}  // namespace

void touchPointerDrag(bool steering) { gesture().setPointerDrag(steering); }

}  // namespace web

using namespace web;

// phase: 0 down, 1 move, 2 up, 3 cancel; (x, y): CSS pixels from the canvas's top left.
extern "C" EMSCRIPTEN_KEEPALIVE void velkaro_touch(int phase, float x, float y) {
    double width = 0, height = 0;
    if (emscripten_get_element_css_size(kCanvas, &width, &height) != EMSCRIPTEN_RESULT_SUCCESS) return;
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    const double now = emscripten_get_now();
    input::GamePointer& pointer = core::inputRoom().pointer();
    switch (phase) {
        case 0:
            apply(gesture().down(x, y, w, h, now, pointer));
            break;
        case 1:
            gesture().move(x, y, w, h, pointer);
            break;
        case 2:
            apply(gesture().up(x, y, w, h, now, pointer));
            break;
        default:
            apply(gesture().cancel());
            break;
    }
}

// An on-screen button: `code` is the DOM key name it stands for ("ArrowUp", "Equal", ...).
extern "C" EMSCRIPTEN_KEEPALIVE void velkaro_button(const char* code, int down) {
    if (!code) return;
    inputKey(input::keyFromCode(code), down != 0);
}
