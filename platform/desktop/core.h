// What the desktop engine's own files share: the settings, the window, and the entry
// points each part offers the engine's lifetime and frame loop. Internal to platform/desktop.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

#include "common/engine_settings.h"
#include "core/log.h"
#include "core/textures.h"
#include "engine.h"

namespace desktop {

// The picture the game draws is always this size; the window shows it scaled.
constexpr int kPictureWidth = 800;
constexpr int kPictureHeight = 600;

using Settings = platform::EngineSettings;

// The engine's state objects are never destroyed: the game gives back textures and
// references from static destructors at exit, which may run after ours would.
Settings& settings();

// The window while the engine is initiated, otherwise null.
SDL_Window* window();

// Where the 800 x 600 picture lies in the window's drawable, in whole pixels from its
// top-left corner: as large as fits, centred, keeping its shape.
struct PictureRect {
    int x, y, width, height;
};
PictureRect pictureRect(int drawableWidth, int drawableHeight);

// The window's size in its own coordinates (those of mouse events) and in pixels; on a
// HiDPI screen it has more pixels than coordinates.
struct WindowSize {
    int width, height;
    int drawableWidth, drawableHeight;
};
WindowSize windowSize();

// A point of the window, in its own coordinates, in the 800 x 600 picture (held to its
// edges), and a point of the picture in the window.
struct PicturePoint {
    float x, y;
};
PicturePoint windowToPicture(float x, float y, const WindowSize& size);
PicturePoint pictureToWindow(float x, float y, const WindowSize& size);

// The window's own handling of its events: whether the player is with the game (focus,
// minimised, hidden) and the keys that switch between full screen and a window (Alt+Enter,
// F11). True when the event is used up here and the game must not see it.
void windowStartup();
bool windowHandleEvent(const SDL_Event& event);
// False while the window lacks the focus, is minimised or hidden: the player is away.
bool windowActive();
// Full screen or a window, as settings().windowed says.
void applyWindowMode();

using core::logf;

// Renderer and textures need the GL context; they start after it exists and stop before
// it goes.
bool rendererStartup();
void rendererShutdown();
// Shows the last finished picture again (the window was uncovered or resized while no
// frames run).
void rendererPresentAgain();
using core::texturesShutdown;

// Input: the key map and mouse, fed with the window's events.
void inputStartup();
void inputShutdown();
void inputCloseDisplay();
void inputBeginFrame();
void inputHandleEvent(const SDL_Event& event);
// Moves the game's pointer by (dx, dy) picture pixels, held to the picture; the system
// cursor stays where it is.
void inputMovePointer(float dx, float dy);

// Gamepads: opened and closed as they come and go (their events reach gamepadHandleEvent),
// read once per frame by gamepadFrame after the events, before the game's frame.
void gamepadStartup();
void gamepadShutdown();
void gamepadHandleEvent(const SDL_Event& event);
void gamepadFrame(float dt);
// Whether the pads hold the game's key this frame.
bool gamepadKeyDown(int key);

// Frame timing.
void timerStartup();
// The next frame measures its time from now: at the start of the loop, and after time
// that is not play time (the player was away, the window changed its mode).
void timerRestart();
void timerWaitForFrame();
// The frame time of the frame that runs now, in seconds.
float timerDelta();

}  // namespace desktop
