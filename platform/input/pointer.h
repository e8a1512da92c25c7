// How the browser's input becomes the game's: key codes from the DOM's physical key names,
// the pointer from the canvas's shown size to the 800 x 600 picture, and wheel deltas to
// notches. Plain functions and values, free of the browser, so they are tested natively.
#pragma once

#include <string_view>

namespace web {

constexpr float kPictureWidth = 800.0f;
constexpr float kPictureHeight = 600.0f;

// The game's key number (a Windows virtual-key code) for a DOM KeyboardEvent.code such as
// "KeyA", "Digit1", "Enter" or "Equal"; 0 for keys the game has no number for. The physical
// key counts, as on the desktop: the key right of 0 is '-' on every layout.
int keyFromCode(std::string_view code);

// The game's pointer. The browser cannot move the system pointer, so when the game sets
// the position the difference to the real pointer is kept as an offset and later motion
// moves the game's pointer from there (the game draws its own cursor). Pushing against an
// edge of the picture wears the offset down, and leaving the canvas drops it, so the two
// pointers meet again.
class GamePointer {
public:
    // A pointer event at (x, y) CSS pixels inside a canvas shown at width x height.
    void move(float x, float y, float shownWidth, float shownHeight);
    // The game sets the position (picture pixels).
    void set(float x, float y);
    // The pointer left the canvas.
    void leave();
    // A new touch lands at (x, y): the game's pointer stays where it is, and the finger's
    // motion from here moves it.
    void anchor(float x, float y, float shownWidth, float shownHeight);

    float x() const { return x_; }
    float y() const { return y_; }

private:
    float x_ = 0.0f, y_ = 0.0f;
    float realX_ = 0.0f, realY_ = 0.0f;
    float offsetX_ = 0.0f, offsetY_ = 0.0f;
};

// Wheel events to notches, positive when the wheel turns away from the player (a negative
// DOM deltaY). Mouse wheels send one event per notch of at least 50 pixels, one line or one
// page; touchpads send small pixel deltas, which add up to a notch every 100 pixels.
class WheelNotches {
public:
    // deltaMode: 0 pixels, 1 lines, 2 pages (DOM WheelEvent). Returns the whole notches this
    // event adds.
    int add(double deltaY, int deltaMode);

private:
    double pending_ = 0.0;  // in notches, between -1 and 1
};

}  // namespace web
