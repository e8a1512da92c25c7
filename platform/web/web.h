// What the browser engine's own files share: the settings, and the entry points each part
// offers the engine's lifetime and frame loop. Internal to platform/web.
//
// Every call between the page and the program, in both directions:
//
// | call                        | direction      | where (program / page)         | what it carries                                 |
// |-----------------------------|----------------|--------------------------------|-------------------------------------------------|
// | velkaro_audio_recover()     | page -> program| audio.cpp / lifecycle.js       | a tap: try again to play music the system held  |
// | velkaro_button(key, down)   | page -> program| touch.cpp / touch.js           | an on-screen button pressed or let go           |
// | velkaro_frame_count()       | page -> program| engine.cpp / tests, bench      | frames run so far                               |
// | velkaro_frame_times(out,max)| page -> program| engine.cpp / tests, bench      | the newest frame times handed to the game       |
// | velkaro_music_arrived(...)  | page -> program| audio.cpp / webapp.js          | a music track downloaded late is there now      |
// | velkaro_music_missing(...)  | page -> program| audio.cpp / webapp.js          | a music track could not be downloaded           |
// | velkaro_music_wanted(...)   | page -> program| audio.cpp / webapp.js          | whether the game still waits for a track        |
// | velkaro_page_frozen(frozen) | page -> program| input.cpp / lifecycle.js       | the page was frozen or resumed                  |
// | velkaro_sound_decoded(...)  | page -> program| audio.cpp (its own decoder)    | an effect's samples, decoded by the browser     |
// | velkaro_sound_failed(...)   | page -> program| audio.cpp (its own decoder)    | an effect the browser could not decode          |
// | velkaro_touch(...)          | page -> program| touch.cpp / touch.js           | a finger down, moved or lifted on the picture   |
// | Module.velkaroAudioPool     | page -> program| audio.cpp / webapp.js          | audio elements unlocked by the play tap         |
// | Module.velkaroGraphicsLost  | program -> page| js/renderer.js / lifecycle.js  | the GL context was lost: the cover says so      |
// | Module.velkaroGraphicsBack  | program -> page| js/renderer.js / lifecycle.js  | the GL context is back                          |
// | Module.velkaroScriptBuild   | page -> page   | build_id.js / webapp.js        | the build id of the program's script            |
// | Module.velkaroSite          | page -> program| webapp.js                      | the build's parts and the music tracks' names   |
// | Module.velkaroTracks        | page -> program| webapp.js / audio.cpp          | addresses of music tracks that have arrived     |
// | Module.velkaroWake          | program -> page| engine.cpp / input.cpp         | wakes the loop sleeping between frames          |
// | Module.velkaroPads, velkaroPlayers, velkaroDecoder, velkaroSoundHeld, velkaroAudioWatched,             |
// |   velkaroSleepChannel       | program only   | gamepad.cpp, audio.cpp, engine.cpp | the program's own state kept on the page    |
#pragma once

#include <cstdint>
#include <string>

#include "common/engine_settings.h"
#include "core/log.h"
#include "core/resources.h"
#include "engine.h"

namespace web {

using Settings = platform::EngineSettings;

// Never destroyed: the game gives back textures and references from exit handlers, which
// may run after our static objects would be gone.
Settings& settings();

using core::logf;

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
// Touch input hears of the game moving its pointer and of keys going down.
void touchPointerSetByGame();
void touchKeyDown(int key);

// Sound: OpenAL as emscripten provides it, sounds decoded by the browser.
void audioStartup();
void audioShutdown();
void audioFrame();
// The loop stopped or went on: channels playing at that moment pause and resume.
void audioSuspend();
void audioResume();

// Files from the in-memory file system the page filled before the game started.
using core::readResource;

}  // namespace web
