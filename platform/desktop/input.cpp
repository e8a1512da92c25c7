// Keys, mouse buttons, motion and wheel from SDL's events, handed to the input room. Before
// the window exists, keys are read from the X server's keymap.
#include "core/input.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>
#include <optional>

#include "core/backend_input.h"
#include "desktop.h"
#include "input/keys.h"

namespace desktop {

using core::inputRoom;

namespace {

struct Input {
    Display* display = nullptr;
    bool displayTried = false;
    // Where the last warp put the pointer: its motion event keeps the exact position set.
    bool warpPending = false;
    int warpX = 0;
    int warpY = 0;
};

Input& input() {
    static Input& i = *new Input;
    return i;
}

// The X keysyms that stand for a game key; a key held on either side counts.
std::array<KeySym, 2> keysymsOf(int key) {
    if (key >= 'A' && key <= 'Z') return {static_cast<KeySym>(XK_a + (key - 'A')), NoSymbol};
    if (key >= '0' && key <= '9') return {static_cast<KeySym>(XK_0 + (key - '0')), NoSymbol};
    switch (key) {
        case KEY_ENTER:
            return {XK_Return, XK_KP_Enter};
        case KEY_ESCAPE:
            return {XK_Escape, NoSymbol};
        case KEY_SPACE:
            return {XK_space, NoSymbol};
        case KEY_BACKSPACE:
            return {XK_BackSpace, NoSymbol};
        case KEY_TAB:
            return {XK_Tab, NoSymbol};
        case KEY_LEFT:
            return {XK_Left, NoSymbol};
        case KEY_UP:
            return {XK_Up, NoSymbol};
        case KEY_RIGHT:
            return {XK_Right, NoSymbol};
        case KEY_DOWN:
            return {XK_Down, NoSymbol};
        case KEY_SHIFT:
            return {XK_Shift_L, XK_Shift_R};
        case KEY_CTRL:
            return {XK_Control_L, XK_Control_R};
        case KEY_ALT:
            return {XK_Alt_L, XK_Alt_R};
        case KEY_EQUALS:
            return {XK_equal, NoSymbol};
        case KEY_MINUS:
            return {XK_minus, NoSymbol};
        case KEY_ADD:
            return {XK_KP_Add, NoSymbol};
        case KEY_SUBTRACT:
            return {XK_KP_Subtract, NoSymbol};
        default:
            return {NoSymbol, NoSymbol};
    }
}

Display* xDisplay() {
    Input& in = input();
    if (!in.displayTried) {
        in.displayTried = true;
        in.display = XOpenDisplay(nullptr);
    }
    return in.display;
}

// Asks the X server whether a key or mouse button is held; false without an X display.
bool xKeyState(int key) {
    Display* display = xDisplay();
    if (!display) return false;
    if (key == KEY_LBUTTON || key == KEY_RBUTTON || key == KEY_MBUTTON) {
        Window root, child;
        int rootX, rootY, winX, winY;
        unsigned mask = 0;
        if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY,
                           &mask))
            return false;
        const unsigned bit = key == KEY_LBUTTON   ? Button1Mask
                             : key == KEY_RBUTTON ? Button3Mask
                                                  : Button2Mask;
        return (mask & bit) != 0;
    }
    char keys[32];
    XQueryKeymap(display, keys);
    for (KeySym sym : keysymsOf(key)) {
        if (sym == NoSymbol) continue;
        const KeyCode code = XKeysymToKeycode(display, sym);
        if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) return true;
    }
    return false;
}

// A mouse event's window point, through the letterbox and any HiDPI scale.
void mouseAt(int x, int y) {
    inputRoom().pointer().moveTo(windowToPicture(static_cast<float>(x), static_cast<float>(y), windowSize()));
}

}  // namespace

void inputStartup() { inputRoom().releaseAll(); }

void inputShutdown() { inputRoom().releaseAll(); }

void inputCloseDisplay() {
    Input& in = input();
    if (in.display) XCloseDisplay(in.display);
    in.display = nullptr;
    in.displayTried = false;
}

void inputBeginFrame() { inputRoom().frameDone(); }

void inputHandleEvent(const SDL_Event& event) {
    input::Room& room = inputRoom();
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            room.key(input::keyFromScancode(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            room.key(input::keyFromSdlButton(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
            mouseAt(event.button.x, event.button.y);
            break;
        case SDL_MOUSEMOTION: {
            Input& in = input();
            if (!(in.warpPending && event.motion.x == in.warpX && event.motion.y == in.warpY))
                mouseAt(event.motion.x, event.motion.y);
            in.warpPending = false;
            break;
        }
        case SDL_MOUSEWHEEL:
            room.wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
            break;
        case SDL_WINDOWEVENT:
            // Keys released while another window has the focus never reach us.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) room.releaseAll();
            break;
        default:
            gamepadHandleEvent(event);
            break;
    }
}

}  // namespace desktop

std::optional<bool> backend::keyWithoutWindow(int key) {
    if (desktop::window()) return std::nullopt;
    return desktop::xKeyState(key);
}

// Without a window there is no system pointer to follow, and no difference to keep either.
bool backend::pointerSetByGame(float x, float y) {
    SDL_Window* w = desktop::window();
    if (!w) return true;
    desktop::Input& in = desktop::input();
    const desktop::PicturePoint p = desktop::pictureToWindow(x, y, desktop::windowSize());
    in.warpX = static_cast<int>(p.x + 0.5f);
    in.warpY = static_cast<int>(p.y + 0.5f);
    in.warpPending = true;
    SDL_WarpMouseInWindow(w, in.warpX, in.warpY);
    return true;
}

// The desktop points and steers alike: the system pointer follows the game's either way.
void backend::pointerDrag(bool) {}
