// The desktop engine's lifetime: SDL, the window and its GL context, and the player's events
// for the core's frame loop.
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/backend_system.h"
#include "desktop.h"
#include "subsystems.h"

namespace desktop {
namespace {

// The click that brings the window back to the front. Its press arrives while the window
// is away, or, from a click-to-focus window manager on X11, just after the focus comes back.
struct FocusClick {
    bool lost = false;              // the focus went to another window
    bool pressedWhileAway = false;  // since then, a press reached the window before the focus did
    bool expected = false;          // the focus is back and the click that brought it is still to come
    Uint32 focusAt = 0;             // when the focus came back (SDL ticks)
};

// A window manager replays the click as soon as it has given the focus; a press later than
// this after the return is the player's own.
constexpr Uint32 kFocusClickMilliseconds = 250;

struct Lifetime {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    FocusClick focusClick;
};

// The smallest window the player can make: the picture stays readable.
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;

Lifetime& life() {
    static Lifetime& l = *new Lifetime;
    return l;
}

// SDL falls back to its offscreen driver when no display answers; a game nobody can see
// is worse than ending with a message, so that driver is only accepted when asked for.
bool videoDriverUsable() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    return wanted && SDL_strcasecmp(wanted, driver) == 0;
}

// A game is left running for hours while its busiest moments (a crowded system and the
// driver's work for it) come and go. By default the C library raises the size from which
// it maps a block on its own each time such a block is freed, so later big blocks come
// from the heap and the resident size climbs to the busiest moment so far. Held at 1 MB,
// blocks from 1 MB up are mapped and given back when freed, and more than 16 MB free at the
// top of the heap is returned. Less than that is kept: the GL driver takes and frees a few
// megabytes of heap for its draws every frame, and giving them back each time made every
// frame fault them in again (a sixth of a crowded frame drawn straight into the window).
void giveBackFreedMemory() {
#if defined(__GLIBC__)
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        mallopt(M_TRIM_THRESHOLD, 16 << 20);
        return true;
    }();
    (void)once;
#endif
}

void destroyWindow() {
    Lifetime& l = life();
    if (l.context) SDL_GL_DeleteContext(l.context);
    if (l.window) SDL_DestroyWindow(l.window);
    l.context = nullptr;
    l.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool isPress(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEWHEEL;
}

// Whether a mouse press that reaches the active window is the click that brought it back.
// Follows the focus as it goes and comes back.
bool isFocusClick(const SDL_Event& event, bool active) {
    FocusClick& f = life().focusClick;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        f = FocusClick{};
        f.lost = true;
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED &&
               f.lost) {
        f.expected = !f.pressedWhileAway;
        f.focusAt = event.window.timestamp;
        f.lost = false;
    } else if (event.type == SDL_MOUSEBUTTONDOWN && !active) {
        if (f.lost) f.pressedWhileAway = true;
    } else if (event.type == SDL_MOUSEBUTTONDOWN && f.expected) {
        f.expected = false;
        return event.button.timestamp - f.focusAt <= kFocusClickMilliseconds;
    }
    return false;
}

// Hands one event to the window and the input; false when the window is closed. Presses
// while the player is away (the click that brings the window back, the wheel turned over
// it) are not the game's, and neither is the click that brought the window back when its
// press comes after the focus.
bool dispatch(const SDL_Event& event) {
    if (event.type == SDL_QUIT) return false;
    if (windowHandleEvent(event)) return true;
    const bool active = windowActive();
    if (isFocusClick(event, active)) return true;
    if (active || !isPress(event)) inputHandleEvent(event);
    // Nothing draws while the player is away, so an uncovered window shows the last picture.
    if (!active && event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
        rendererPresentAgain();
    return true;
}

// How long a wait for the player's return sleeps at most before it looks again.
constexpr int kAwayWakeMilliseconds = 250;

// While the window lacks the focus or is minimised or hidden, no frame runs and the sound
// is paused; the process sleeps until window events come. False when the window is closed
// meanwhile.
bool waitForPlayer() {
    audioSuspend();
    bool open = true;
    while (open && !windowActive()) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kAwayWakeMilliseconds)) open = dispatch(event);
    }
    audioResume();
    return open;
}

}  // namespace

SDL_Window* window() { return life().window; }

}  // namespace desktop

using namespace desktop;

namespace backend {

void engineOpened() {
    resourcesStartup();
    inputStartup();
}

void engineClosed() {
    resourcesShutdown();
    inputCloseDisplay();
    if (outputStuck())
        SDL_QuitSubSystem(SDL_WasInit(0) & ~SDL_INIT_AUDIO);
    else
        SDL_Quit();
    life() = Lifetime{};
}

bool initiate() {
    Lifetime& l = life();
    l.focusClick = FocusClick{};
    giveBackFreedMemory();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        logf("Cannot open a window: no display (%s)", SDL_GetError());
        return false;
    }
    if (!videoDriverUsable()) {
        logf("Cannot open a window: no display (SDL found only its '%s' driver)",
             SDL_GetCurrentVideoDriver());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    const core::Settings& s = settings();
    const int width = s.screenWidth > 0 ? s.screenWidth : kPictureWidth;
    const int height = s.screenHeight > 0 ? s.screenHeight : kPictureHeight;
    // Resizable, and with every pixel of a HiDPI screen: the picture is letterboxed into it.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!s.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    l.window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, flags);
    if (!l.window) {
        logf("Cannot open a window: %s", SDL_GetError());
        destroyWindow();
        return false;
    }
    l.context = SDL_GL_CreateContext(l.window);
    if (!l.context) {
        logf("Cannot create an OpenGL 3.3 context: %s", SDL_GetError());
        destroyWindow();
        return false;
    }
    SDL_SetWindowMinimumSize(l.window, kMinimumWidth, kMinimumHeight);
    // The game's rules are written per frame, so the frame cap alone sets the pace: waiting
    // for the monitor's refresh at each present would hand the game 1/60 s frames on a
    // 60 Hz monitor and other times again at 120 or 144 Hz. A driver that offers no control
    // over this (software rendering into an X server) presents without waiting anyway.
    SDL_GL_SetSwapInterval(0);
    if (!rendererStartup()) {
        destroyWindow();
        return false;
    }
    SDL_ShowCursor(s.hideMouse ? SDL_DISABLE : SDL_ENABLE);
    windowStartup();
    gamepadStartup();
    audioStartup();
    return true;
}

void shutdown() {
    audioShutdown();
    texturesShutdown();
    rendererShutdown();
    gamepadShutdown();
    inputShutdown();
    destroyWindow();
}

void showWindowMode() { applyWindowMode(); }

void showMousePointer() { SDL_ShowCursor(settings().hideMouse ? SDL_DISABLE : SDL_ENABLE); }

void showTitle() { SDL_SetWindowTitle(life().window, settings().title.c_str()); }

Events takeEvents() {
    inputBeginFrame();
    const bool windowed = settings().windowed;
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) open = dispatch(event) && open;
    if (!open) return Events::Quit;
    if (!windowActive()) return Events::Away;
    // The time a change between full screen and a window takes is not play time either.
    return settings().windowed != windowed ? Events::TimeLost : Events::Play;
}

bool waitForReturn() { return waitForPlayer(); }

void beforeFrame(float frameSeconds) {
    gamepadFrame(frameSeconds);
    audioFrame();
}

void afterFrame() {}

}  // namespace backend
