#include "input/touch_gesture.h"

#include <cmath>

namespace input {

FingerGesture::Button FingerGesture::down(float x, float y, float shownWidth, float shownHeight, double ms,
                                          GamePointer& pointer) {
    if (touching_) return Button::None;
    touching_ = true;
    downX_ = x;
    downY_ = y;
    downMs_ = ms;
    if (dragging_) {
        pointer.anchor(x, y, shownWidth, shownHeight);
        return Button::None;
    }
    // The button goes down where the finger is, whatever offset a drag left behind.
    pointer.leave();
    pointer.move(x, y, shownWidth, shownHeight);
    pressed_ = true;
    return Button::Press;
}

void FingerGesture::move(float x, float y, float shownWidth, float shownHeight, GamePointer& pointer) {
    if (touching_) pointer.move(x, y, shownWidth, shownHeight);
}

FingerGesture::Button FingerGesture::up(float x, float y, float shownWidth, float shownHeight, double ms,
                                        GamePointer& pointer) {
    if (!touching_) return Button::None;
    touching_ = false;
    pointer.move(x, y, shownWidth, shownHeight);
    if (pressed_) {
        pressed_ = false;
        return Button::Release;
    }
    // The touch began steering and the game let the planet go meanwhile: a click now would
    // act where the planet's pointer was, not under the finger.
    if (!dragging_) return Button::None;
    const bool quick = ms - downMs_ <= kClickMs;
    const bool still = std::hypot(x - downX_, y - downY_) <= kClickDistance;
    if (!quick || !still) return Button::None;
    // The click lets the planet go; the game says so in its next frame, and a touch before
    // that already presses.
    dragging_ = false;
    return Button::Click;
}

FingerGesture::Button FingerGesture::cancel() {
    const bool wasPressed = pressed_;
    touching_ = false;
    pressed_ = false;
    return wasPressed ? Button::Release : Button::None;
}

}  // namespace input
