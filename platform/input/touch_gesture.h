// One finger on the picture as the game's pointer and left button. Plain code, free of the
// browser, so it is tested natively.
#pragma once

#include "input/pointer.h"

namespace input {

// With no planet picked, a touch is the left button, pressed where the finger lands and let
// go where it lifts. While the game steers a picked planet with the pointer (it says so), a
// touch drags the pointer by the finger's motion, measured from where each touch lands so
// the pointer never jumps, and only a short tap counts as a click, which lets the planet go.
class FingerGesture {
public:
    enum class Button { None, Press, Release, Click };

    // A tap that lets a picked planet go: lifted this soon and this close (CSS pixels) to
    // where it landed.
    static constexpr double kClickMs = 250.0;
    static constexpr float kClickDistance = 10.0f;

    // Finger positions are CSS pixels inside the canvas shown at width x height; times are
    // milliseconds on any one clock.
    Button down(float x, float y, float shownWidth, float shownHeight, double ms, GamePointer& pointer);
    void move(float x, float y, float shownWidth, float shownHeight, GamePointer& pointer);
    Button up(float x, float y, float shownWidth, float shownHeight, double ms, GamePointer& pointer);
    // The browser took the touch away (a system gesture, a lost capture).
    Button cancel();

    // The game picked a planet (true) or let it go (false), for whatever reason: a click,
    // the planet's death, a pause, the end of the game.
    void setPointerDrag(bool steering) { dragging_ = steering; }
    bool dragging() const { return dragging_; }

private:
    bool touching_ = false;
    bool pressed_ = false;
    bool dragging_ = false;
    float downX_ = 0.0f, downY_ = 0.0f;
    double downMs_ = 0.0;
};

}  // namespace input
