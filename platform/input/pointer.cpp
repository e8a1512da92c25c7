#include "input/pointer.h"

#include <algorithm>
#include <cmath>

#include "engine.h"

namespace web {

int keyFromCode(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') return code[3];
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
    struct Named {
        std::string_view code;
        int key;
    };
    static constexpr Named named[] = {
        {"Enter", KEY_ENTER},         {"NumpadEnter", KEY_ENTER},
        {"Escape", KEY_ESCAPE},       {"Space", KEY_SPACE},
        {"Backspace", KEY_BACKSPACE}, {"Tab", KEY_TAB},
        {"ArrowLeft", KEY_LEFT},      {"ArrowUp", KEY_UP},
        {"ArrowRight", KEY_RIGHT},    {"ArrowDown", KEY_DOWN},
        {"ShiftLeft", KEY_SHIFT},     {"ShiftRight", KEY_SHIFT},
        {"ControlLeft", KEY_CTRL},    {"ControlRight", KEY_CTRL},
        {"AltLeft", KEY_ALT},         {"AltRight", KEY_ALT},
        {"Equal", KEY_EQUALS},        {"Minus", KEY_MINUS},
        {"NumpadAdd", KEY_ADD},       {"NumpadSubtract", KEY_SUBTRACT},
    };
    for (const Named& n : named)
        if (n.code == code) return n.key;
    return 0;
}

namespace {

// Keeps a coordinate inside 0..limit; the part beyond the edge comes off the offset.
void clampWithOffset(float& value, float& offset, float limit) {
    if (value < 0.0f) {
        offset -= value;
        value = 0.0f;
    } else if (value > limit) {
        offset -= value - limit;
        value = limit;
    }
}

}  // namespace

void GamePointer::move(float x, float y, float shownWidth, float shownHeight) {
    if (!std::isfinite(x) || !std::isfinite(y) || !(shownWidth > 0.0f) || !(shownHeight > 0.0f)) return;
    realX_ = x * kPictureWidth / shownWidth;
    realY_ = y * kPictureHeight / shownHeight;
    x_ = realX_ + offsetX_;
    y_ = realY_ + offsetY_;
    clampWithOffset(x_, offsetX_, kPictureWidth);
    clampWithOffset(y_, offsetY_, kPictureHeight);
}

void GamePointer::set(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    x_ = std::clamp(x, 0.0f, kPictureWidth);
    y_ = std::clamp(y, 0.0f, kPictureHeight);
    offsetX_ = x_ - realX_;
    offsetY_ = y_ - realY_;
}

void GamePointer::leave() {
    offsetX_ = 0.0f;
    offsetY_ = 0.0f;
}

void GamePointer::anchor(float x, float y, float shownWidth, float shownHeight) {
    if (!std::isfinite(x) || !std::isfinite(y) || !(shownWidth > 0.0f) || !(shownHeight > 0.0f)) return;
    realX_ = x * kPictureWidth / shownWidth;
    realY_ = y * kPictureHeight / shownHeight;
    offsetX_ = x_ - realX_;
    offsetY_ = y_ - realY_;
}

int WheelNotches::add(double deltaY, int deltaMode) {
    if (!std::isfinite(deltaY) || deltaY == 0.0) return 0;
    // Turned away from the player is a negative deltaY and a positive notch.
    const double away = -deltaY;
    double notches;
    if (deltaMode == 1)
        notches = away / 3.0;
    else if (deltaMode == 2)
        notches = away;
    else
        notches = away / 100.0;
    const bool wholeNotch = deltaMode == 0 ? std::fabs(deltaY) >= 50.0 : true;
    if (wholeNotch) {
        // One turn of a wheel: at least one notch, whatever the browser's step size.
        pending_ = 0.0;
        const double rounded = std::round(notches);
        if (rounded == 0.0) return away > 0 ? 1 : -1;
        return static_cast<int>(std::clamp(rounded, -100.0, 100.0));
    }
    pending_ += notches;
    const double whole = std::trunc(pending_);
    pending_ -= whole;
    return static_cast<int>(whole);
}

}  // namespace web
