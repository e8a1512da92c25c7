/*
 * Starts the desktop engine for a benchmark and shuts it down again, with the headless drivers
 * chosen before anything opens a display or sound device.
 */
#include "desktop_session.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

void chooseHeadlessDrivers() {
    // The last argument 0 keeps any driver the environment already names.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
}

DesktopSession::DesktopSession(int fps, bool windowed) {
    Engine* started = engineCreate(ENGINE_VERSION);
    started->System_SetState(STATE_TITLE, "Velkaro");
    started->System_SetState(STATE_FPS, fps);
    started->System_SetState(STATE_SCREENWIDTH, 800);
    started->System_SetState(STATE_SCREENHEIGHT, 600);
    started->System_SetState(STATE_SCREENBPP, 32);
    started->System_SetState(STATE_HIDEMOUSE, true);
    started->System_SetState(STATE_WINDOWED, windowed);
    // When the engine fails to start, it is released here and `engine` stays null.
    if (!started->System_Initiate()) {
        std::fprintf(stderr, "the desktop engine does not start (no display?)\n");
        started->Release();
        return;
    }
    // A missing pack is only logged, and the session still keeps the started engine.
    if (!started->Resource_AttachPack(VELKARO_DATA_PACK))
        std::fprintf(stderr, "no pack at %s: run the normal build first\n", VELKARO_DATA_PACK);
    engine = started;
}

DesktopSession::~DesktopSession() {
    // A constructor that failed left nothing to shut down.
    if (!engine) return;
    engine->System_Shutdown();
    engine->Release();
}

}  // namespace bench
