/*
 * Gathers one frame's input: key and wheel events build it up, the pads step the pointer, record()
 * copies it out, and frameDone() clears what belongs to one frame only.
 */
#include "input/room.h"

namespace input {

void Room::key(int key, bool down) {
    held_.set(key, down);
    // A key going up clears held but not pressed, so a tap within a frame still reads.
    if (down) pressed_.set(key, true);
}

void Room::releaseAll() {
    held_.clear();
    pressed_.clear();
    wheel_ = 0;
}

void Room::wheel(int notches) { wheel_ += notches; }

void Room::padsRead(std::span<const PadState> pads, float dt) {
    pads_.update(pads, dt);
    pointer_.step(pads_.pointerStepX(), pads_.pointerStepY());
}

InputRecord Room::record() const {
    InputRecord r;
    r.held = held_;
    r.pressed = pressed_;
    r.padKeys = pads_.keys();
    r.pointerX = pointer_.x();
    r.pointerY = pointer_.y();
    r.wheel = wheel_;
    return r;
}

void Room::frameDone() {
    pressed_.clear();
    wheel_ = 0;
}

}  // namespace input
