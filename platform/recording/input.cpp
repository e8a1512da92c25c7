// The recording engine's input: scripted keys, pointer and wheel.
#include "state.h"

using namespace recording;

bool Engine::Input_GetKeyState(int key) {
    auto it = state().keys.find(key);
    return it != state().keys.end() && it->second;
}

void Engine::Input_GetMousePos(float* x, float* y) {
    if (x) *x = state().mouseX;
    if (y) *y = state().mouseY;
}

void Engine::Input_SetMousePos(float x, float y) {
    record("Input_SetMousePos(%g, %g)", static_cast<double>(x), static_cast<double>(y));
    state().mouseX = x;
    state().mouseY = y;
}

void Engine::Input_SetPointerDrag(bool steering) { record("Input_SetPointerDrag(%d)", steering ? 1 : 0); }

int Engine::Input_GetMouseWheel() { return state().wheel; }
