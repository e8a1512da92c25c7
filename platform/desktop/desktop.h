// What the desktop engine's own files share: the settings, the window, and the entry
// points each part offers the engine's lifetime and frame loop. Internal to platform/desktop.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

#include "core/log.h"
#include "core/system.h"
#include "core/textures.h"
#include "engine.h"
#include "input/mouse.h"

namespace desktop {

// The picture the game draws is always this size; the window shows it scaled.
using input::kPictureHeight;
using input::kPictureWidth;

using core::settings;

// The window while the engine is initiated, otherwise null.
SDL_Window* window();

// Where the picture lies in the window and how the window's points map to it.
using input::PicturePoint;
using input::pictureRect;
using input::PictureRect;
using input::pictureToWindow;
using input::WindowSize;
using input::windowToPicture;
// The window's size in its own coordinates (those of mouse events) and in pixels.
WindowSize windowSize();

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

// Input: the window's events handed to the input room; a frame's presses end as the next
// frame begins.
void inputStartup();
void inputShutdown();
void inputCloseDisplay();
void inputBeginFrame();
void inputHandleEvent(const SDL_Event& event);

// Gamepads: opened and closed as they come and go (their events reach gamepadHandleEvent),
// read once per frame by gamepadFrame after the events, before the game's frame.
void gamepadStartup();
void gamepadShutdown();
void gamepadHandleEvent(const SDL_Event& event);
void gamepadFrame(float dt);

}  // namespace desktop
