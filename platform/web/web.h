// What the browser engine's own files share: the settings, and the entry points each part
// offers the engine's lifetime and frame loop. Internal to platform/web.
//
// Every call between the page and the program, in both directions (the page's own scripts
// share window.Velkaro, documented in site/boot.js):
//
// clang-format off
// | call                          | direction       | program side / page side             | what it carries                                  |
// |-------------------------------|-----------------|--------------------------------------|--------------------------------------------------|
// | velkaro_audio_recover()       | page -> program | audio_output.cpp / lifecycle.js      | a tap: try again to play music the system held   |
// | velkaro_button(key, down)     | page -> program | touch.cpp / touch.js                 | an on-screen button pressed or let go            |
// | velkaro_calendar()            | page -> program | app/program.cpp / replays.js         | the game's year * 12 + month, as the HUD shows   |
// | velkaro_frame_count()         | page -> program | timer.cpp / tests, bench             | frames run so far                                |
// | velkaro_frame_times(out, max) | page -> program | timer.cpp / tests, bench             | the newest frame times handed to the game        |
// | velkaro_mouse(...)            | page -> program | input.cpp / js/input.js              | a mouse button or motion anywhere on the page    |
// | velkaro_music_arrived(...)    | page -> program | audio_music.cpp / webapp.js          | a music track downloaded late is there now       |
// | velkaro_music_missing(...)    | page -> program | audio_music.cpp / webapp.js          | a music track could not be downloaded            |
// | velkaro_music_wanted(...)     | page -> program | audio_music.cpp / webapp.js          | whether the game still waits for a track         |
// | velkaro_page_frozen(frozen)   | page -> program | window.cpp / lifecycle.js            | the page was frozen or resumed                   |
// | velkaro_recording_keep()      | page -> program | app/program.cpp / replays.js         | the game's recording to its file; the file's name|
// | velkaro_replay_header_size(.) | page -> program | app/program.cpp / replays.js         | where a recording's deflated frames begin        |
// | velkaro_sound_decoded(...)    | page -> program | audio_effects.cpp / audio_effects.js | an effect's samples, decoded by the browser      |
// | velkaro_sound_failed(...)     | page -> program | audio_effects.cpp / audio_effects.js | an effect the browser could not decode           |
// | velkaro_touch(...)            | page -> program | touch.cpp / touch.js                 | a finger down, moved or lifted on the picture    |
// | velkaro_wheel(dy, mode)       | page -> program | input.cpp / js/input.js              | a wheel event over the picture or its bars       |
// | Module.velkaroAudioPool       | page -> program | audio_music.js / webapp.js           | audio elements unlocked by the play tap          |
// | Module.velkaroCannotDraw      | program -> page | renderer.cpp / lifecycle.js          | no WebGL 2: the cover says the game cannot draw  |
// | Module.velkaroGraphicsLost    | program -> page | js/renderer.js / lifecycle.js        | the GL context was lost: the cover says so       |
// | Module.velkaroGraphicsBack    | program -> page | js/renderer.js / lifecycle.js        | the GL context is back                           |
// | Module.velkaroScriptBuild     | page -> page    | build_id.js / webapp.js              | the build id of the program's script             |
// | Module.velkaroSite            | page -> program | webapp.js / js/audio_*.js            | the build's parts and the music tracks' names    |
// | Module.velkaroTracks          | page -> program | webapp.js / audio_music.js           | addresses of music tracks that have arrived      |
// | Module.velkaroWake            | page -> program | js/timer.js / js/window.js           | wakes the loop sleeping between frames           |
// | main(argc, argv)              | page -> program | app/main.cpp / boot.js               | the command line: --resume, --replay FILE        |
// | Module.velkaroPads, velkaroPlayers, velkaroDecoder, velkaroSoundHeld, velkaroAudioWatched, velkaroSleepChannel:    |
// |                               | program only    | js/gamepad.js, js/audio_*.js, js/timer.js | the program's own state kept on the page    |
// clang-format on
#pragma once

#include <cstdint>
#include <string>

#include "core/audio.h"
#include "core/log.h"
#include "core/system.h"
#include "core/resources.h"
#include "engine.h"

namespace web {

using core::settings;

using core::logf;

// The canvas the game draws on.
constexpr const char* kCanvas = "#canvas";

// Renderer and textures: WebGL 2 on the canvas, from System_Initiate to System_Shutdown.
bool rendererStartup();
void rendererShutdown();
// The GL context is lost and not restored yet.
bool rendererLost();

// Input: listeners on the page from the first engineCreate hand the devices' events to the
// input room (the mouse through velkaro_mouse and velkaro_wheel, js/input.js); a frame's
// presses end once the frame is drawn.
void inputStartup();
void inputEndFrame();
void inputForgetKeys();

// Gamepads, read into the input room once per frame before the game's frame.
void gamepadFrame(float dt);

// The page's focus, visibility and lifecycle, listened for from the first engineCreate.
void windowStartup();
// Whether the page is in front: visible, focused, not frozen, and with its picture to draw
// on. The loop stops while it is not.
bool pageActive();
// How many times the page has gone away (hidden, blurred, frozen, its GL context lost): a
// frame that saw this change is not handed the time away.
unsigned pageAwayCount();
// Whether a mouse press `sinceFocus` ms after the page last gained the focus (by the two
// events' own times, which a busy page handles late) is the click that brings the page to the
// front: it comes while the page is away, or just after it gained the focus.
bool pageFocusClick(double sinceFocus);
// Something that pageActive() reads changed: the loop, asleep between frames, looks again.
void pageStateChanged(bool away);

// A key of the game (or a mouse button) pressed or let go, from the keyboard or the page's
// on-screen buttons.
void inputKey(int key, bool down);
// Touch input hears whether the game steers a picked planet with the pointer.
void touchPointerDrag(bool steering);

// The frame loop's clock (timer.cpp): a frame time handed to the game, kept for the page's
// figures, and a wait that the page's Module.velkaroWake ends early.
void recordFrameTime(float seconds);
void sleepMilliseconds(double ms);

// Sound: OpenAL as emscripten provides it, sounds decoded by the browser, as
// platform/core/audio.h keeps it. The loop stopped or went on: channels playing at that
// moment pause and resume.
using core::audioFrame;
using core::audioResume;
using core::audioShutdown;
using core::audioStartup;
using core::audioSuspend;

// Files from the in-memory file system the page filled before the game started.
using core::readResource;

}  // namespace web
