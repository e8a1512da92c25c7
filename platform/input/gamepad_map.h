// How a gamepad plays the game: its buttons become the game's keys and its left stick moves
// the game's pointer. Both real engines read their pads into PadState (one layout for every
// mapped pad) and hand them to the input room once per frame; the keys and the pointer step
// that come out join the mouse and keyboard's.
#pragma once

#include <span>

#include "input/record.h"

namespace input {

// One pad as it stands this frame. Stick axes run from -1 to 1, right and down positive;
// triggers from 0 (released) to 1.
struct PadState {
    bool south = false;  // A on most pads
    bool east = false;   // B
    bool start = false;
    bool dpadUp = false;
    bool dpadDown = false;
    bool leftShoulder = false;
    bool rightShoulder = false;
    float leftX = 0.0f;
    float leftY = 0.0f;
    float leftTrigger = 0.0f;
    float rightTrigger = 0.0f;
};

class GamepadMapping {
public:
    // A stick tilted less than this is at rest (worn sticks never quite centre).
    static constexpr float kDeadZone = 0.2f;
    // Past this a stick reads as Up or Down, and a trigger as held.
    static constexpr float kHalfTilt = 0.5f;
    // Up and Down held repeat like a keyboard's keys: once at once, again after the delay,
    // then at the interval.
    static constexpr float kRepeatDelay = 0.4f;
    static constexpr float kRepeatInterval = 0.15f;
    // At full tilt the pointer crosses the 800 x 600 picture in one second on either axis.
    static constexpr float kFullSpeedX = 800.0f;
    static constexpr float kFullSpeedY = 600.0f;

    // How far the pointer moves at a tilt (the length of the stick's deflection): 0 inside
    // the dead zone, rising slowly from its edge for fine aim, 1 at full tilt.
    static float speedAtTilt(float tilt);

    // The pads plugged in now (their states combine: buttons held on any, sticks added and
    // held to full tilt) over a frame of `dt` seconds. A pad missing from the list since the
    // last frame has let go of everything it held.
    void update(std::span<const PadState> pads, float dt);
    // Forgets every pad: nothing held, no press pending.
    void reset();

    // Whether the pads hold the game's key this frame (a Windows virtual-key code).
    bool keyDown(int key) const { return keys_.has(key); }
    const KeySet& keys() const { return keys_; }
    // How far the pointer moves this frame, in picture pixels.
    float pointerStepX() const { return stepX_; }
    float pointerStepY() const { return stepY_; }

private:
    // A direction held: a press on the first frame, then repeated presses, each one frame
    // long with at least one frame up between, so a game that waits for a key to be seen up
    // before it acts again sees each one.
    struct Repeat {
        bool held = false;
        bool pressedLastFrame = false;
        float heldFor = 0.0f;
        float nextAt = 0.0f;
        bool step(bool down, float dt);
    };

    KeySet keys_;
    bool southBefore_ = false;
    Repeat up_, down_;
    float stepX_ = 0.0f, stepY_ = 0.0f;
};

}  // namespace input
