// Where a mouse's point lies in the game's 800 x 600 picture: on the desktop a window shows
// the picture letterboxed, on any screen scale; in the browser a canvas shows it at its CSS
// size. And how wheel events become notches.
#pragma once

namespace input {

// The picture the game draws and points into is always this size.
constexpr int kPictureWidth = 800;
constexpr int kPictureHeight = 600;

// Where the picture lies in a window's drawable, in whole pixels from its top-left corner:
// as large as fits, centred, keeping its shape.
struct PictureRect {
    int x, y, width, height;
};
PictureRect pictureRect(int drawableWidth, int drawableHeight);

// A window's size in its own coordinates (those of mouse events) and in pixels; on a HiDPI
// screen it has more pixels than coordinates.
struct WindowSize {
    int width, height;
    int drawableWidth, drawableHeight;
};

struct PicturePoint {
    float x, y;
};
// A point of the window, in its own coordinates, in the picture (held to its edges), and a
// point of the picture in the window.
PicturePoint windowToPicture(float x, float y, const WindowSize& size);
PicturePoint pictureToWindow(float x, float y, const WindowSize& size);
// A point in CSS pixels of a canvas shown at shownWidth x shownHeight, in the picture (not
// held to it: a drag goes on outside the canvas).
PicturePoint canvasToPicture(float x, float y, float shownWidth, float shownHeight);

// Wheel events to notches, positive when the wheel turns away from the player (a negative
// DOM deltaY). Mouse wheels send one event per turn, of a step that depends on the browser,
// its settings and the screen's scale: on Linux Chromium sends 120 pixels, WebKitGTK 81,
// Firefox 6 lines (114 pixels to a page that reads deltaY before deltaMode); elsewhere 100
// pixels (Chromium on Windows) or 3 lines (Firefox on Windows) are common, times the screen's
// scale. So the smallest step seen so far, of lines or of 50 pixels or more, is one turn, and
// an event of several steps (a busy page joins events) counts each. Touchpads send small
// pixel steps, which add up to a notch every 100 pixels.
class WheelNotches {
public:
    // deltaMode: 0 pixels, 1 lines, 2 pages (DOM WheelEvent). Returns the whole notches this
    // event adds.
    int add(double deltaY, int deltaMode);

private:
    double pending_ = 0.0;    // in notches, between -1 and 1
    double pixelTurn_ = 0.0;  // pixels of one turn of the wheel; 0 until a turn is seen
    double lineTurn_ = 0.0;   // lines of one turn
};

}  // namespace input
