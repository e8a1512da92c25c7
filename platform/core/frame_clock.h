// The frame clock every build shares: the frame-rate cap's pacing, the frame time handed to
// the game, and the frames counted each second. It does arithmetic on the times it is given;
// the backend's clock and its way of waiting stay in the backend.
#pragma once

namespace core {

class FrameClock {
public:
    // The clock's origin: Timer_GetTime counts from here.
    void start(double now);
    // The next frame measures its time from `now`: the loop starts, or time passed that is
    // not play time (the player was away, the window changed its mode).
    void restart(double now);
    // When the frame that runs next may begin: a whole period after the last one began.
    double deadline(int fps) const;
    // A frame begins at `now`: its time is measured from the last one's beginning.
    void beginFrame(double now);

    float delta() const { return delta_; }
    int fps() const { return fps_; }
    double sinceStart(double now) const { return now - origin_; }

private:
    double origin_ = 0.0;
    double frameStart_ = 0.0;
    double secondStart_ = 0.0;
    float delta_ = 0.0f;
    int fps_ = 0;
    int framesThisSecond_ = 0;
};

}  // namespace core
