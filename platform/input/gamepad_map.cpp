#include "input/gamepad_map.h"

#include <algorithm>
#include <cmath>

#include "engine.h"

namespace input {

float GamepadMapping::speedAtTilt(float tilt) {
    if (!(tilt > kDeadZone)) return 0.0f;
    const float t = std::min((tilt - kDeadZone) / (1.0f - kDeadZone), 1.0f);
    return t * t;
}

bool GamepadMapping::Repeat::step(bool isDown, float dt) {
    if (!isDown) {
        *this = Repeat{};
        return false;
    }
    if (!held) {
        held = true;
        nextAt = kRepeatDelay;
        pressedLastFrame = true;
        return true;
    }
    heldFor += dt;
    if (heldFor >= nextAt && !pressedLastFrame) {
        nextAt = std::max(nextAt + kRepeatInterval, heldFor);
        pressedLastFrame = true;
        return true;
    }
    pressedLastFrame = false;
    return false;
}

void GamepadMapping::update(std::span<const PadState> pads, float dt) {
    PadState all;
    for (const PadState& pad : pads) {
        all.south = all.south || pad.south;
        all.east = all.east || pad.east;
        all.start = all.start || pad.start;
        all.dpadUp = all.dpadUp || pad.dpadUp;
        all.dpadDown = all.dpadDown || pad.dpadDown;
        all.leftShoulder = all.leftShoulder || pad.leftShoulder;
        all.rightShoulder = all.rightShoulder || pad.rightShoulder;
        all.leftX += pad.leftX;
        all.leftY += pad.leftY;
        all.leftTrigger = std::max(all.leftTrigger, pad.leftTrigger);
        all.rightTrigger = std::max(all.rightTrigger, pad.rightTrigger);
    }
    // A broken driver's NaN reads as a centred stick rather than a lost pointer.
    const auto axis = [](float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; };
    const float x = axis(all.leftX);
    const float y = axis(all.leftY);
    const float seconds = std::isfinite(dt) && dt > 0.0f ? dt : 0.0f;

    keys_.clear();
    // A is one frame of Enter and the left button however long it is held, so a press that
    // ends one screen is not read again by the next.
    const bool southPressed = all.south && !southBefore_;
    southBefore_ = all.south;
    keys_.set(KEY_ENTER, southPressed);
    keys_.set(KEY_LBUTTON, southPressed);
    keys_.set(KEY_ESCAPE, all.east);
    keys_.set(KEY_P, all.start);
    keys_.set(KEY_UP, up_.step(all.dpadUp || y < -kHalfTilt, seconds));
    keys_.set(KEY_DOWN, down_.step(all.dpadDown || y > kHalfTilt, seconds));
    keys_.set(KEY_EQUALS, all.rightShoulder || all.rightTrigger > kHalfTilt);
    keys_.set(KEY_MINUS, all.leftShoulder || all.leftTrigger > kHalfTilt);

    // The dead zone and the curve act on the tilt's length, so a diagonal moves as straight
    // as the stick points.
    const float tilt = std::hypot(x, y);
    const float scale = tilt > 0.0f ? speedAtTilt(tilt) / tilt : 0.0f;
    stepX_ = std::clamp(x * scale, -1.0f, 1.0f) * kFullSpeedX * seconds;
    stepY_ = std::clamp(y * scale, -1.0f, 1.0f) * kFullSpeedY * seconds;
}

void GamepadMapping::reset() { *this = GamepadMapping{}; }

}  // namespace input
