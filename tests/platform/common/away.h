// The player leaves the game's window and comes back while the engine's loop runs: window
// events pushed as the window system sends them, and a watcher on a second thread that
// looks at the stopped game from outside before it brings the window back.
#pragma once

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "engine.h"

namespace away {

inline void pushWindowEvent(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
}

struct Trip {
    int framesBefore = 5;  // frames that run before the window is left
    std::vector<SDL_WindowEventID> leave{SDL_WINDOWEVENT_FOCUS_LOST};
    // Sent one at a time, a while apart, so that a return half-way can be seen.
    std::vector<SDL_WindowEventID> back{SDL_WINDOWEVENT_FOCUS_GAINED};
    // Sent together with the last event of `back`, at once, as a window system sends what
    // comes with the return (the press of the click that brings the window back).
    std::vector<SDL_Event> withReturn;
    double secondsAway = 0.6;
    std::function<void()> inLastFrame;     // main thread, in the frame that leaves
    std::function<void()> whileAway;       // the watcher, once the loop has had time to stop
    std::function<void()> firstFrameBack;  // main thread
};

struct Seen {
    // Frames and renders counted by the watcher after each step: once away, then after each
    // event of `back` but the last.
    std::vector<int> framesAway;
    std::vector<int> rendersAway;
    bool cameBack = false;  // a frame ran after the last event of `back`
    int frames = 0;         // in all
};

namespace detail {
// Queued in one go, so that the loop cannot take the return without what comes with it.
inline void pushReturn(SDL_WindowEventID what, const std::vector<SDL_Event>& with) {
    std::vector<SDL_Event> all(1 + with.size());
    all[0].type = SDL_WINDOWEVENT;
    all[0].window.event = what;
    std::copy(with.begin(), with.end(), all.begin() + 1);
    const Uint32 now = SDL_GetTicks();
    for (SDL_Event& e : all) e.common.timestamp = now;
    SDL_PeepEvents(all.data(), static_cast<int>(all.size()), SDL_ADDEVENT, 0, 0);
}

inline std::function<bool()> frame;
inline std::function<void()> render;
inline bool frameThunk() { return frame(); }
inline bool renderThunk() {
    render();
    return false;
}
inline void sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
}  // namespace detail

// Runs System_Start through one trip away and back; the loop ends with the first frame
// back. Should the game never come back, the watcher closes the window after 10 s. The
// engine's frame and render callbacks are the trip's afterwards.
inline Seen takeTrip(Engine* engine, const Trip& trip) {
    std::atomic<int> frames{0}, renders{0};
    std::atomic<bool> left{false}, allBack{false};
    Seen seen;
    detail::frame = [&] {
        const int n = ++frames;
        if (allBack) {
            seen.cameBack = true;
            if (trip.firstFrameBack) trip.firstFrameBack();
            return true;
        }
        if (n == trip.framesBefore) {
            if (trip.inLastFrame) trip.inLastFrame();
            for (SDL_WindowEventID e : trip.leave) pushWindowEvent(e);
            left = true;
        }
        return false;
    };
    detail::render = [&] { ++renders; };
    engine->System_SetState(STATE_FRAMEFUNC, detail::frameThunk);
    engine->System_SetState(STATE_RENDERFUNC, detail::renderThunk);

    std::thread watcher([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!left && std::chrono::steady_clock::now() < deadline) detail::sleep(0.005);
        detail::sleep(trip.secondsAway);
        seen.framesAway.push_back(frames);
        seen.rendersAway.push_back(renders);
        if (trip.whileAway) trip.whileAway();
        for (std::size_t i = 0; i < trip.back.size(); ++i) {
            if (i + 1 == trip.back.size()) {
                allBack = true;
                detail::pushReturn(trip.back[i], trip.withReturn);
            } else {
                pushWindowEvent(trip.back[i]);
            }
            if (i + 1 < trip.back.size()) {
                detail::sleep(0.3);
                seen.framesAway.push_back(frames);
                seen.rendersAway.push_back(renders);
            }
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (frames == seen.framesAway.back() && std::chrono::steady_clock::now() < giveUp)
            detail::sleep(0.005);
        if (frames == seen.framesAway.back()) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    engine->System_Start();
    watcher.join();
    seen.frames = frames;
    detail::frame = nullptr;
    detail::render = nullptr;
    return seen;
}

}  // namespace away
