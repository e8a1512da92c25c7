// The input room: every device's way into the game. Each backend's readers hand their
// devices' events here (keys and mouse buttons, the mouse's motion and wheel, fingers
// through the pointer, the pads once a frame) and the engine's input operations read the
// frame's record that comes out, so the game never knows which device acted.
#pragma once

#include <span>

#include "input/gamepad_map.h"
#include "input/pointer.h"
#include "input/record.h"

namespace input {

class Room {
public:
    // A key or mouse button (the game's key number) went down or up.
    void key(int key, bool down);
    // Nothing is held, pressed or turned any more: releases made while the game was not in
    // front never reach it.
    void releaseAll();
    void wheel(int notches);

    // The pointer, which mice and fingers move.
    GamePointer& pointer() { return pointer_; }

    // The pads plugged in, as they stand at the start of a frame of `dt` seconds; none: they
    // let go of everything.
    void padsRead(std::span<const PadState> pads, float dt);

    // What the game reads this frame.
    InputRecord record() const;
    // The game has had its frame: presses and wheel turns from now on are the next one's.
    void frameDone();

private:
    KeySet held_;
    KeySet pressed_;
    int wheel_ = 0;
    GamePointer pointer_;
    GamepadMapping pads_;
};

}  // namespace input
