// The recording engine's input: the game reads the scripted keys and wheel as the real
// engines' input room hands theirs, and the pointer through the room's own pointer.
#include "state.h"

using namespace recording;

namespace {

// The script's input, or a replay's in its place.
input::InputRecord& frameInput() { return state().fed ? *state().fed : state().input; }

}  // namespace

bool Engine::Input_GetKeyState(int key) { return frameInput().keyDown(key); }

void Engine::Input_GetMousePos(float* x, float* y) {
    if (x) *x = state().pointer.x();
    if (y) *y = state().pointer.y();
}

// The desktop's system pointer follows where the game sets its own.
void Engine::Input_SetMousePos(float x, float y) {
    record("Input_SetMousePos(%g, %g)", static_cast<double>(x), static_cast<double>(y));
    state().pointer.set(x, y);
    if (core::pointerIsPlayers()) state().pointer.followedBySystemPointer();
}

void Engine::Input_SetPointerDrag(bool steering) { record("Input_SetPointerDrag(%d)", steering ? 1 : 0); }

int Engine::Input_GetMouseWheel() { return frameInput().wheel; }
