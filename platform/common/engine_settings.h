// The engine states the game sets before and while it runs, kept alike by both real engines:
// reading a state back gives what was set (or the default), and setting one that needs no
// more than keeping is done here. Setting the window mode, the cursor and the title also
// changes what the player sees, which each engine does in its own System_SetState.
#pragma once

#include <string>

#include "common/engine_io.h"
#include "engine.h"

namespace platform {

struct EngineSettings {
    bool windowed = false;
    bool hideMouse = false;
    int screenWidth = 800;
    int screenHeight = 600;
    int screenBpp = 32;
    int fps = 0;  // 0: no frame cap
    EngineCallback frameFunc = nullptr;
    EngineCallback renderFunc = nullptr;
    std::string title = "Velkaro";

    void set(EngineIntState state, int value) {
        switch (state) {
            case STATE_SCREENWIDTH:
                screenWidth = value;
                break;
            case STATE_SCREENHEIGHT:
                screenHeight = value;
                break;
            case STATE_SCREENBPP:
                screenBpp = value;
                break;
            case STATE_FPS:
                fps = value > 0 ? value : 0;
                break;
        }
    }
    void set(EngineFuncState state, EngineCallback value) {
        switch (state) {
            case STATE_FRAMEFUNC:
                frameFunc = value;
                break;
            case STATE_RENDERFUNC:
                renderFunc = value;
                break;
        }
    }

    // Whether System_Start may run the loop: the engine is initiated, a frame function is
    // set and the loop is not already running; says why not in the log.
    bool mayStart(bool initiated, bool running, LogFunction log) const {
        if (!initiated) {
            log("System_Start: the engine is not initiated");
            return false;
        }
        if (!frameFunc) {
            log("System_Start: no frame function set");
            return false;
        }
        return !running;
    }

    bool get(EngineBoolState state) const {
        switch (state) {
            case STATE_WINDOWED:
                return windowed;
            case STATE_HIDEMOUSE:
                return hideMouse;
        }
        return false;
    }
    int get(EngineIntState state) const {
        switch (state) {
            case STATE_SCREENWIDTH:
                return screenWidth;
            case STATE_SCREENHEIGHT:
                return screenHeight;
            case STATE_SCREENBPP:
                return screenBpp;
            case STATE_FPS:
                return fps;
        }
        return 0;
    }
};

}  // namespace platform
