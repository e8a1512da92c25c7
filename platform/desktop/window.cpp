// The window on the desktop: its size, whether the player is with the game, and switching
// between full screen and a window with Alt+Enter or F11.
#include <array>

#include "desktop.h"

namespace desktop {
namespace {

struct WindowState {
    bool focused = true;
    bool minimized = false;
    bool hidden = false;
    // Keys whose press switched the mode: their repeats and release are used up too, so an
    // Enter held after Alt is let go never reaches the game.
    std::array<bool, SDL_NUM_SCANCODES> used{};
};

WindowState& state() {
    static WindowState& s = *new WindowState;
    return s;
}

bool isModeKey(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    if (code == SDL_SCANCODE_F11) return true;
    return (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT);
}

void toggleWindowMode() {
    settings().windowed = !settings().windowed;
    applyWindowMode();
}

}  // namespace

WindowSize windowSize() {
    WindowSize size{kPictureWidth, kPictureHeight, kPictureWidth, kPictureHeight};
    if (SDL_Window* w = window()) {
        SDL_GetWindowSize(w, &size.width, &size.height);
        SDL_GL_GetDrawableSize(w, &size.drawableWidth, &size.drawableHeight);
    }
    return size;
}

void windowStartup() { state() = WindowState{}; }

bool windowActive() {
    const WindowState& s = state();
    return s.focused && !s.minimized && !s.hidden;
}

void applyWindowMode() {
    SDL_Window* w = window();
    if (!w) return;
    if (!settings().windowed) {
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(w, 0);
    // A window that was made full screen from the start has no size of its own to go back
    // to on every desktop; it becomes the picture's size, in the middle of its screen.
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    SDL_DisplayMode desktop{};
    const int display = SDL_GetWindowDisplayIndex(w);
    if (display >= 0 && SDL_GetDesktopDisplayMode(display, &desktop) == 0 && width >= desktop.w &&
        height >= desktop.h && !(SDL_GetWindowFlags(w) & SDL_WINDOW_MAXIMIZED)) {
        SDL_SetWindowSize(w, kPictureWidth, kPictureHeight);
        SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
}

bool windowHandleEvent(const SDL_Event& event) {
    WindowState& s = state();
    switch (event.type) {
        case SDL_KEYDOWN: {
            const SDL_Scancode code = event.key.keysym.scancode;
            if (code < 0 || code >= SDL_NUM_SCANCODES) return false;
            if (s.used[code]) return true;
            if (!isModeKey(event.key)) return false;
            s.used[code] = true;
            toggleWindowMode();
            return true;
        }
        case SDL_KEYUP: {
            const SDL_Scancode code = event.key.keysym.scancode;
            if (code < 0 || code >= SDL_NUM_SCANCODES || !s.used[code]) return false;
            s.used[code] = false;
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    s.focused = false;
                    // Releases made in another window never arrive.
                    s.used.fill(false);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    s.focused = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    s.minimized = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    s.minimized = false;
                    break;
                case SDL_WINDOWEVENT_HIDDEN:
                    s.hidden = true;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                    s.hidden = false;
                    break;
                default:
                    break;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace desktop
