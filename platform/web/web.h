// What the browser engine's own files share: the settings, and the entry points each part
// offers the engine's lifetime and frame loop. Internal to platform/web.
#pragma once

#include <cstdint>
#include <string>

#include "common/engine_settings.h"
#include "engine.h"

namespace web {

using Settings = platform::EngineSettings;

// Never destroyed: the game gives back textures and references from exit handlers, which
// may run after our static objects would be gone.
Settings& settings();

void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The canvas the game draws on.
constexpr const char* kCanvas = "#canvas";

// Renderer and textures: WebGL 2 on the canvas, from System_Initiate to System_Shutdown.
bool rendererStartup();
void rendererShutdown();
// The GL context is lost and not restored yet.
bool rendererLost();

// Input: listeners on the page from the first engineCreate; per frame, what happened since
// the last frame.
void inputStartup();
void inputEndFrame();
void inputForgetKeys();
// Moves the game's pointer by (dx, dy) picture pixels, held to the picture.
void inputMovePointer(float dx, float dy);

// Gamepads, read once per frame before the game's frame; whether they hold the game's key.
void gamepadFrame(float dt);
bool gamepadKeyDown(int key);

// Whether the page is in front: visible, focused, not frozen, and with its picture to draw
// on. The loop stops while it is not.
bool pageActive();
// How many times the page has gone away (hidden, blurred, frozen, its GL context lost): a
// frame that saw this change is not handed the time away.
unsigned pageAwayCount();
// Something that pageActive() reads changed: the loop, asleep between frames, looks again.
void pageStateChanged(bool away);

// What the page's touch layer (touch.cpp) drives: the game's keys and pointer.
class GamePointer;
GamePointer& inputPointer();
void inputKey(int key, bool down);
// Touch input hears whether the game steers a picked planet with the pointer.
void touchPointerDrag(bool steering);

// Sound: OpenAL as emscripten provides it, sounds decoded by the browser.
void audioStartup();
void audioShutdown();
void audioFrame();
// The loop stopped or went on: channels playing at that moment pause and resume.
void audioSuspend();
void audioResume();

// Files from the in-memory file system the page filled before the game started.
bool readResource(const std::string& name, std::string& bytes);

}  // namespace web
