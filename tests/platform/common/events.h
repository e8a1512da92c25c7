// Input events pushed into SDL's queue as a window system sends them, for the engine tests
// that drive the desktop engine offscreen.
#pragma once

#include <SDL2/SDL.h>

namespace events {

// The mouse moved to (x, y) of the window.
inline void pushMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

}  // namespace events
