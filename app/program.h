// The program entry and the two callbacks the engine calls once per frame.
#pragma once

class Game;
struct Backdrop;

namespace app {

struct Recording;

// How the entry chooses between a window and full screen.
enum class WindowChoice {
    SpaceHeld,  // a window when Space is held at start-up, else full screen
    Windowed,
    FullScreen,
};

// What the program does with a recording given to it.
enum class WithRecording {
    Replay,  // plays it back until Escape
    Resume,  // goes on with its game, cut short, paused
};

// Sets the engine up (window or full screen as `window` says), resets `game` and runs the
// frame loop until the game asks to quit; then shuts the engine down. Always 0. Every game
// is recorded where the program keeps recordings; given `recording`, the program replays or
// resumes it instead of starting at the menu.
int run(Game& game, WindowChoice window = WindowChoice::SpaceHeld, const Recording* recording = nullptr,
        WithRecording with = WithRecording::Replay);

// The backdrop of the running program, as the frames left it.
const Backdrop& backdrop();

}  // namespace app
