// The game's input, the same on every platform: what it reads is the input room's record,
// whichever device acted.
#include "core/input.h"

#include <cmath>

#include "core/backend_input.h"
#include "core/frame_feed.h"
#include "engine.h"

namespace core {

namespace {
std::optional<input::InputRecord> fed;
}  // namespace

input::Room& inputRoom() {
    static input::Room& room = *new input::Room;
    return room;
}

void feedInput(const std::optional<input::InputRecord>& record) {
    fed = record;
    // Only a record from elsewhere moves it: the room's own leaves the pointer as it is.
    input::GamePointer& pointer = inputRoom().pointer();
    if (record && (record->pointerX != pointer.x() || record->pointerY != pointer.y()))
        pointer.set(record->pointerX, record->pointerY);
}

}  // namespace core

using core::inputRoom;

namespace {

// What the game reads this frame.
input::InputRecord frameInput() { return core::fed ? *core::fed : inputRoom().record(); }

}  // namespace

bool Engine::Input_GetKeyState(int key) {
    if (key <= 0 || key >= input::KeySet::kKeys) return false;
    if (const std::optional<bool> down = backend::keyWithoutWindow(key)) return *down;
    return frameInput().keyDown(key);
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
    if (core::pointerIsPlayers() && backend::pointerSetByGame(pointer.x(), pointer.y()))
        pointer.followedBySystemPointer();
}

void Engine::Input_SetPointerDrag(bool steering) { backend::pointerDrag(steering); }

int Engine::Input_GetMouseWheel() { return frameInput().wheel; }
