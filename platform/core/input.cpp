// The game's input, the same on every platform: what it reads is the input room's record,
// whichever device acted.
#include "core/input.h"

#include <cmath>

#include "core/backend_input.h"
#include "engine.h"

namespace core {

input::Room& inputRoom() {
    static input::Room& room = *new input::Room;
    return room;
}

}  // namespace core

using core::inputRoom;

bool Engine::Input_GetKeyState(int key) {
    if (key <= 0 || key >= input::KeySet::kKeys) return false;
    if (const std::optional<bool> down = backend::keyWithoutWindow(key)) return *down;
    return inputRoom().record().keyDown(key);
}

void Engine::Input_GetMousePos(float* x, float* y) {
    const input::GamePointer& pointer = inputRoom().pointer();
    if (x) *x = pointer.x();
    if (y) *y = pointer.y();
}

void Engine::Input_SetMousePos(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    input::GamePointer& pointer = inputRoom().pointer();
    pointer.set(x, y);
    if (backend::pointerSetByGame(pointer.x(), pointer.y())) pointer.followedBySystemPointer();
}

void Engine::Input_SetPointerDrag(bool steering) { backend::pointerDrag(steering); }

int Engine::Input_GetMouseWheel() { return inputRoom().record().wheel; }
