// What each backend does for the engine's lifetime and frame loop: the window (or the page's
// canvas), the clock, waiting, and the player's events. The core (core/system.cpp) calls
// these; the desktop and web backends define them.
#pragma once

namespace backend {

// The first engineCreate: what must work before the window exists (files, key states).
void engineOpened();
// The last Release, after System_Shutdown.
void engineClosed();

// System_Initiate: the window, GL context, renderer and sound, after the settings made before
// it; false (with a line in the log) when the game cannot be shown.
bool initiate();
// System_Shutdown: all that initiate made, in reverse.
void shutdown();

// A setting changed while initiated: the player sees it now.
void showWindowMode();
void showMousePointer();
void showTitle();

// Seconds from a fixed point, as finely as the platform measures.
double clockSeconds();
// Sleeps for at most about `seconds`; the loop reads the clock again after it, so waking
// early is harmless (the last stretch of a wait may return at once).
void sleepFor(double seconds);

// What the events since the last frame mean for the loop.
enum class Events {
    Play,      // a frame as usual
    TimeLost,  // a frame, but the time to the next one is measured from now (the window mode changed)
    Away,      // the player is away: no frame until he is back
    Quit,      // the window was closed
};
Events takeEvents();
// The player is away: sound pauses, the process waits for his return, sound goes on. False
// when the program is to end meanwhile.
bool waitForReturn();

// Once per frame around the game's two callbacks: before, devices read once a frame (pads)
// and music refilled, with the frame time about to be handed over; after, what the frame's
// input leaves behind is cleared.
void beforeFrame(float frameSeconds);
void afterFrame();

}  // namespace backend
