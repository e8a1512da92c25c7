/*
 * Converts between window, drawable, canvas and picture coordinates for a letterboxed picture, and
 * turns wheel deltas into whole notches. windowToPicture and pictureToWindow both place the
 * picture through pictureRect, so the two agree.
 */
#include "input/mouse.h"

#include <algorithm>
#include <cmath>

namespace input {

PictureRect pictureRect(int drawableWidth, int drawableHeight) {
    // A minimised window has no area; keep the picture's own size.
    if (drawableWidth <= 0 || drawableHeight <= 0) return {0, 0, kPictureWidth, kPictureHeight};
    const double sx = static_cast<double>(drawableWidth) / kPictureWidth;
    const double sy = static_cast<double>(drawableHeight) / kPictureHeight;
    // The smaller scale lets the picture fit both ways: a 1920 x 1080 drawable gives 2.4 and 1.8,
    // so 1.8, which makes a 1440 x 1080 picture at x 240, y 0.
    const double scale = std::min(sx, sy);
    const double x = (drawableWidth - kPictureWidth * scale) / 2;
    const double y = (drawableHeight - kPictureHeight * scale) / 2;
    const auto x0 = static_cast<int>(std::lround(x));
    const auto y0 = static_cast<int>(std::lround(y));
    const auto x1 = static_cast<int>(std::lround(x + kPictureWidth * scale));
    const auto y1 = static_cast<int>(std::lround(y + kPictureHeight * scale));
    // Both edges are rounded and then subtracted, so the size matches the rounded edges; a floor
    // of 1 keeps the later divisions by width and height off zero.
    return {x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
}

PicturePoint windowToPicture(float x, float y, const WindowSize& size) {
    if (size.width <= 0 || size.height <= 0) return {0.0f, 0.0f};
    const PictureRect rect = pictureRect(size.drawableWidth, size.drawableHeight);
    // Window coordinates to drawable pixels, then into the picture's rectangle.
    const double px = static_cast<double>(x) * size.drawableWidth / size.width;
    const double py = static_cast<double>(y) * size.drawableHeight / size.height;
    // With a 960 x 540 window of 1920 x 1080 pixels, the point (480, 270) is drawable (960, 540)
    // and picture ((960 - 240) * 800 / 1440, 540 * 600 / 1080) = (400, 300).
    const double u = (px - rect.x) * kPictureWidth / rect.width;
    const double v = (py - rect.y) * kPictureHeight / rect.height;
    return {static_cast<float>(std::clamp(u, 0.0, static_cast<double>(kPictureWidth))),
            static_cast<float>(std::clamp(v, 0.0, static_cast<double>(kPictureHeight)))};
}

PicturePoint pictureToWindow(float x, float y, const WindowSize& size) {
    // There is no clamping on the way back, and a drawable without pixels returns the point as
    // given.
    if (size.drawableWidth <= 0 || size.drawableHeight <= 0) return {x, y};
    const PictureRect rect = pictureRect(size.drawableWidth, size.drawableHeight);
    const double px = rect.x + static_cast<double>(x) * rect.width / kPictureWidth;
    const double py = rect.y + static_cast<double>(y) * rect.height / kPictureHeight;
    return {static_cast<float>(px * size.width / size.drawableWidth),
            static_cast<float>(py * size.height / size.drawableHeight)};
}

PicturePoint canvasToPicture(float x, float y, float shownWidth, float shownHeight) {
    return {x * kPictureWidth / shownWidth, y * kPictureHeight / shownHeight};
}

int WheelNotches::add(double deltaY, int deltaMode) {
    if (!std::isfinite(deltaY) || deltaY == 0.0) return 0;
    // Turned away from the player is a negative deltaY and a positive notch.
    const double away = -deltaY;
    const double size = std::fabs(deltaY);
    // The smallest step seen so far in this unit is one turn.
    const auto turns = [&](double& turn) {
        // The first step in a unit sets the turn, and a smaller one later shrinks it: after 120
        // and then 100 pixels, a 120-pixel event reads 1.2 and rounds to 1 notch.
        turn = turn > 0.0 ? std::min(turn, size) : size;
        return away / turn;
    };
    double notches;
    if (deltaMode == 1) {
        notches = turns(lineTurn_);
    } else if (deltaMode == 2) {
        notches = away;
    } else if (size >= 50.0) {
        notches = turns(pixelTurn_);
    } else {
        // Small pixel steps add up at 100 pixels per notch: four deltaY of -30 reach 1.2, return 1
        // and keep 0.2. trunc keeps the remainder's sign for turns in either direction.
        pending_ += away / 100.0;
        const double whole = std::trunc(pending_);
        pending_ -= whole;
        return static_cast<int>(whole);
    }
    pending_ = 0.0;
    return static_cast<int>(std::clamp(std::round(notches), -100.0, 100.0));
}

}  // namespace input
