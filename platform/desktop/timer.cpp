// The desktop's clock and its wait between frames: SDL's performance counter, and a sleep
// that leaves the last stretch to the core's loop, which reads the clock again.
#include <chrono>
#include <thread>

#include "core/backend_system.h"
#include "desktop.h"

namespace {

// A sleep wakes up late by the kernel's timer slack and scheduling, usually well under this
// margin, so the last stretch before a deadline is spun. A longer spin would burn a good
// part of a core every frame.
constexpr double kSpinSeconds = 250e-6;

}  // namespace

namespace backend {

double clockSeconds() {
    static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
}

void sleepFor(double seconds) {
    if (seconds > kSpinSeconds)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds - kSpinSeconds));
}

}  // namespace backend
