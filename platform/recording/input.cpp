// The recording engine's input: the game reads the scripted record as the real engines'
// input room hands theirs.
#include "state.h"

using namespace recording;

bool Engine::Input_GetKeyState(int key) { return state().input.keyDown(key); }

void Engine::Input_GetMousePos(float* x, float* y) {
    if (x) *x = state().input.pointerX;
    if (y) *y = state().input.pointerY;
}

void Engine::Input_SetMousePos(float x, float y) {
    record("Input_SetMousePos(%g, %g)", static_cast<double>(x), static_cast<double>(y));
    state().input.pointerX = x;
    state().input.pointerY = y;
}

void Engine::Input_SetPointerDrag(bool steering) { record("Input_SetPointerDrag(%d)", steering ? 1 : 0); }

int Engine::Input_GetMouseWheel() { return state().input.wheel; }
