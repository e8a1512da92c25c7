// The game's pointer, in picture pixels. It is the game's own: a mouse's motion puts it where
// the mouse is, a pad's stick moves it on from where it is, and a mouse that stays still
// (a click, an event that reports the same place again) never takes it back. On every build
// alike, so a player who takes turns between devices sees one pointer behave one way.
//
// The game reads it as a whole picture pixel, as a screen's pointer is: its rules compare
// the pointer with the whole pixel of the frame before, and a picture shown at another scale
// (full screen, a browser window, a phone) would otherwise hand it fractions that never stand
// still. Inside, the pointer keeps the fraction, so that a pad's or a finger's slow motion adds
// up instead of being lost at each step.
#pragma once

#include "input/mouse.h"

namespace input {

// Where the system cannot move its own pointer (a browser's), a position the game sets is
// kept as an offset to the real pointer, and later motion moves the game's pointer from
// there (the game draws its own cursor). Pushing against an edge of the picture wears the
// offset down, and leaving the canvas drops it, so the two pointers meet again.
class GamePointer {
public:
    // A mouse or finger at this point of the picture. Still at the point it was last seen
    // at, it leaves the pointer where it is.
    void moveTo(PicturePoint real);
    // A pointer event at (x, y) CSS pixels inside a canvas shown at width x height.
    void move(float x, float y, float shownWidth, float shownHeight);
    // The game sets the position (picture pixels): it lands on the nearest whole pixel.
    void set(float x, float y);
    // The system's own pointer was moved where the game set this one: no offset to carry.
    void followedBySystemPointer();
    // A pad moves the pointer by (dx, dy) picture pixels, held to the picture; where the
    // mouse is counts again once the mouse moves.
    void step(float dx, float dy);
    // The pointer left the canvas.
    void leave();
    // A new touch lands at (x, y): the game's pointer stays where it is, and the finger's
    // motion from here moves it.
    void anchor(float x, float y, float shownWidth, float shownHeight);

    // Where the game sees the pointer: the whole picture pixel nearest to it.
    float x() const;
    float y() const;

private:
    float x_ = 0.0f, y_ = 0.0f;
    float realX_ = 0.0f, realY_ = 0.0f;
    bool realKnown_ = false;
    float offsetX_ = 0.0f, offsetY_ = 0.0f;
};

}  // namespace input
