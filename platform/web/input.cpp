// Keys, pointer and wheel from the page through emscripten's HTML5 API, and whether the
// page is in front. Keys are listened for on the whole window from the first engineCreate,
// so a key held while the game starts is seen; the pointer and wheel on the canvas.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <array>

#include "input/pointer.h"
#include "web.h"

namespace web {
namespace {

struct Input {
    std::array<bool, 256> down{};
    // Went down since the last frame: a tap shorter than a frame still reads as held for
    // one frame.
    std::array<bool, 256> pressed{};
    GamePointer pointer;
    WheelNotches wheelNotches;
    int wheel = 0;
    bool started = false;
    bool visible = true;
    bool focused = true;
    bool frozen = false;
    unsigned awayCount = 0;
};

Input& input() {
    static Input& i = *new Input;
    return i;
}

void setKey(int key, bool down) {
    Input& in = input();
    in.down[static_cast<std::size_t>(key)] = down;
    if (!down) return;
    in.pressed[static_cast<std::size_t>(key)] = true;
    touchKeyDown(key);
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    const int key = keyFromCode(event->code);
    if (key == 0) return EM_FALSE;
    // Alt+Enter belongs to the page (full screen), like F11.
    if (key == KEY_ENTER && event->altKey) return EM_FALSE;
    setKey(key, type == EMSCRIPTEN_EVENT_KEYDOWN);
    // Keys the game uses do not scroll the page or move the focus.
    return EM_TRUE;
}

// The canvas's shown size in CSS pixels, which pointer event coordinates are given in.
void shownSize(double& width, double& height) {
    if (emscripten_get_element_css_size(kCanvas, &width, &height) != EMSCRIPTEN_RESULT_SUCCESS) {
        width = kPictureWidth;
        height = kPictureHeight;
    }
}

void movePointer(const EmscriptenMouseEvent* event) {
    double width, height;
    shownSize(width, height);
    input().pointer.move(static_cast<float>(event->targetX), static_cast<float>(event->targetY),
                         static_cast<float>(width), static_cast<float>(height));
}

int keyFromButton(unsigned short button) {
    switch (button) {
        case 0:
            return KEY_LBUTTON;
        case 1:
            return KEY_MBUTTON;
        case 2:
            return KEY_RBUTTON;
        default:
            return 0;
    }
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void*) {
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
        case EMSCRIPTEN_EVENT_MOUSEUP:
            movePointer(event);
            if (const int key = keyFromButton(event->button)) setKey(key, type == EMSCRIPTEN_EVENT_MOUSEDOWN);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            movePointer(event);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSELEAVE:
            input().pointer.leave();
            return EM_FALSE;
        default:
            return EM_FALSE;
    }
}

// A button let go outside the canvas is let go for the game too.
EM_BOOL onWindowMouseUp(int, const EmscriptenMouseEvent* event, void*) {
    if (const int key = keyFromButton(event->button)) input().down[static_cast<std::size_t>(key)] = false;
    return EM_FALSE;
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* event, void*) {
    Input& in = input();
    in.wheel += in.wheelNotches.add(event->deltaY, static_cast<int>(event->deltaMode));
    return EM_TRUE;
}

EM_BOOL onFocus(int type, const EmscriptenFocusEvent*, void*) {
    input().focused = type == EMSCRIPTEN_EVENT_FOCUS;
    pageStateChanged(!input().focused);
    return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    input().visible = !event->hidden;
    pageStateChanged(!input().visible);
    return EM_FALSE;
}

}  // namespace

void inputStartup() {
    Input& in = input();
    in.down.fill(false);
    in.pressed.fill(false);
    in.wheel = 0;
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
    // Not captured: the focus moving between the page's own elements (its button, the
    // canvas) sends blur and focus events through the window's capture phase too, and the
    // game must not stop for those.
    emscripten_set_blur_callback(window, nullptr, EM_FALSE, onFocus);
    emscripten_set_focus_callback(window, nullptr, EM_FALSE, onFocus);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, onVisibility);
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS)
        in.visible = !visibility.hidden;
}

void inputEndFrame() {
    Input& in = input();
    in.wheel = 0;
    in.pressed.fill(false);
}

// Keys let go while the page was not in front never reach us.
void inputForgetKeys() {
    Input& in = input();
    in.down.fill(false);
    in.pressed.fill(false);
    in.wheel = 0;
}

void inputMovePointer(float dx, float dy) {
    Input& in = input();
    in.pointer.set(in.pointer.x() + dx, in.pointer.y() + dy);
}

bool pageActive() {
    const Input& in = input();
    return in.visible && in.focused && !in.frozen && !rendererLost();
}

unsigned pageAwayCount() { return input().awayCount; }

void pageStateChanged(bool away) {
    if (away) ++input().awayCount;
    EM_ASM({
        if (Module.velkaroWake) Module.velkaroWake();
    });
}

GamePointer& inputPointer() { return input().pointer; }

void inputKey(int key, bool down) {
    if (key > 0 && key < 256) setKey(key, down);
}

}  // namespace web

// The page's lifecycle events that emscripten does not offer: frozen (a phone's background
// tab, `freeze`) or put away whole (`pagehide`), and back (`resume`, `pageshow`).
extern "C" EMSCRIPTEN_KEEPALIVE void velkaro_page_frozen(int frozen) {
    web::input().frozen = frozen != 0;
    web::pageStateChanged(frozen != 0);
}

using web::input;

bool Engine::Input_GetKeyState(int key) {
    if (key <= 0 || key >= 256) return false;
    const auto k = static_cast<std::size_t>(key);
    return input().down[k] || input().pressed[k] || web::gamepadKeyDown(key);
}

void Engine::Input_GetMousePos(float* x, float* y) {
    if (x) *x = input().pointer.x();
    if (y) *y = input().pointer.y();
}

void Engine::Input_SetMousePos(float x, float y) {
    input().pointer.set(x, y);
    web::touchPointerSetByGame();
}

int Engine::Input_GetMouseWheel() { return input().wheel; }
