/*
 * Holds the game's pointer as a fractional picture position plus an offset from the real pointer.
 * moveTo derives the position from real plus offset; set and anchor rebuild the offset around the
 * current position; step moves the position alone.
 */
#include "input/pointer.h"

#include <algorithm>
#include <cmath>

namespace input {
namespace {

constexpr float kWidth = kPictureWidth;
constexpr float kHeight = kPictureHeight;

// Keeps a coordinate inside 0..limit; the part beyond the edge comes off the offset.
void clampWithOffset(float& value, float& offset, float limit) {
    // With offset 50 and real x 780, the value 830 is 30 past 800: the offset drops to 20 and the
    // value stops at 800.
    if (value < 0.0f) {
        offset -= value;
        value = 0.0f;
    } else if (value > limit) {
        offset -= value - limit;
        value = limit;
    }
}

bool usable(float x, float y, float shownWidth, float shownHeight) {
    return std::isfinite(x) && std::isfinite(y) && shownWidth > 0.0f && shownHeight > 0.0f;
}

}  // namespace

void GamePointer::moveTo(PicturePoint real) {
    if (!std::isfinite(real.x) || !std::isfinite(real.y)) return;
    // A repeated report of the same point returns here, so a pad's step survives a click.
    if (realKnown_ && real.x == realX_ && real.y == realY_) return;
    realX_ = real.x;
    realY_ = real.y;
    realKnown_ = true;
    // Derived from real plus offset, this drops any pad steps taken since, because step never adds
    // to the offset.
    x_ = realX_ + offsetX_;
    y_ = realY_ + offsetY_;
    clampWithOffset(x_, offsetX_, kWidth);
    clampWithOffset(y_, offsetY_, kHeight);
}

void GamePointer::move(float x, float y, float shownWidth, float shownHeight) {
    if (usable(x, y, shownWidth, shownHeight)) moveTo(canvasToPicture(x, y, shownWidth, shownHeight));
}

float GamePointer::x() const { return std::round(x_); }

float GamePointer::y() const { return std::round(y_); }

void GamePointer::set(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    x_ = std::round(std::clamp(x, 0.0f, kWidth));
    y_ = std::round(std::clamp(y, 0.0f, kHeight));
    // The offset is taken from the last real point: real (100, 100) and a set of (300, 50) give
    // offset (200, -50).
    offsetX_ = x_ - realX_;
    offsetY_ = y_ - realY_;
}

void GamePointer::followedBySystemPointer() {
    realX_ = x_;
    realY_ = y_;
    realKnown_ = true;
    offsetX_ = 0.0f;
    offsetY_ = 0.0f;
}

void GamePointer::step(float dx, float dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    x_ = std::clamp(x_ + dx, 0.0f, kWidth);
    y_ = std::clamp(y_ + dy, 0.0f, kHeight);
}

void GamePointer::leave() {
    offsetX_ = 0.0f;
    offsetY_ = 0.0f;
    // Forgetting the real point lets the next moveTo apply even at the same place.
    realKnown_ = false;
}

void GamePointer::anchor(float x, float y, float shownWidth, float shownHeight) {
    if (!usable(x, y, shownWidth, shownHeight)) return;
    const PicturePoint real = canvasToPicture(x, y, shownWidth, shownHeight);
    realX_ = real.x;
    realY_ = real.y;
    realKnown_ = true;
    offsetX_ = x_ - realX_;
    offsetY_ = y_ - realY_;
}

}  // namespace input
