// What the engine's input operations need of each backend.
#pragma once

#include <optional>

namespace backend {

// A key's state while the engine has no window to hear keys in (the desktop asks the X
// server); nothing where the input room answers.
std::optional<bool> keyWithoutWindow(int key);

// The game set its pointer to this picture point: the backend moves the system's own
// pointer there. False where it cannot (a browser), and the room keeps the difference.
bool pointerSetByGame(float x, float y);

// The game steers a picked planet with the pointer's motion (true) or has let it go: where
// a device points differently while steering (a finger drags instead of pointing), it hears
// of it here.
void pointerDrag(bool steering);

}  // namespace backend
