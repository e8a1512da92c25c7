// The game's frame loop at its cap of 100 frames a second: the engine's System_Start runs
// the Play screen (the sun, its first planet and the planets that appear) through callbacks
// that do what the program's do, for 2,000 frames. Prints the distribution of the frame
// times the game is handed (never below 0.01 s; median within 2 % of it) and the CPU the
// process and its main thread use over the wall time (a busy wait would show as a whole
// core). Three runs: the game in an 800 x 600 window, a cleared frame in that window (the
// cap by itself), and the game full screen, where the picture is scaled to the desktop.
// Runs on the display in DISPLAY (Xvfb), or offscreen when there is none. Each run has a
// process of its own: the Game ends the engine when it goes, and SDL 2.26 does not find the
// X display again once its video has been shut down in a process.
//
//   xvfb-run -s "-screen 0 800x600x24" ./pacing_bench --benchmark_filter=fullscreen:0
// and full screen on a 1920 x 1080 desktop, which needs a window manager (scripts/bench runs
// both):
//   xvfb-run -s "-screen 0 1920x1080x24" sh -c 'matchbox-window-manager -use_titlebar no &
//     sleep 1; ./pacing_bench --benchmark_filter=fullscreen:1'
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "app/backdrop.h"
#include "desktop_session.h"
#include "game/game.h"

extern char** environ;

namespace {

constexpr int kFrames = 2000;

double clockSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Loop {
    Engine* engine = nullptr;
    Game* game = nullptr;
    Backdrop backdrop;
    bool drawGame = true;
    std::vector<float> frameTimes;
} loop;

bool frameCallback() {
    const float dt = loop.engine->Timer_GetDelta();
    loop.frameTimes.push_back(dt);
    if (!loop.game->update(dt)) return true;
    loop.backdrop.scroll(dt);
    return static_cast<int>(loop.frameTimes.size()) >= kFrames;
}

bool renderCallback() {
    loop.engine->Gfx_BeginScene(0);
    loop.engine->Gfx_Clear(0);
    if (loop.drawGame) {
        loop.backdrop.render(*loop.engine);
        loop.game->render();
    }
    loop.engine->Gfx_EndScene();
    return false;
}

struct Pacing {
    float min = 0, median = 0, p99 = 0, max = 0;
    long belowPeriod = 0;
    double processCpu = 0, threadCpu = 0, wall = 0;
    int drawableWidth = 0, drawableHeight = 0;
};
// The game in a window, a cleared frame in a window, the game full screen.
struct Run {
    const char* name;  // as Google Benchmark names it
    const char* what;
    bool drawGame;
    bool fullScreen;
};
constexpr Run kRuns[] = {
    {"BM_CappedLoop/game:1/fullscreen:0/", "drawing the game in an 800 x 600 window", true, false},
    {"BM_CappedLoop/game:0/fullscreen:0/", "drawing a cleared frame only, in the window", false, false},
    {"BM_CappedLoop/game:1/fullscreen:1/", "drawing the game full screen", true, true},
};
Pacing results[std::size(kRuns)];

// game 1: the game draws as the program does; 0: the frame is only cleared and presented,
// which shows the cap by itself when the renderer is slow. fullscreen 1: full screen on the
// desktop, the picture scaled to it; 0: an 800 x 600 window.
void BM_CappedLoop(benchmark::State& state) {
    loop.drawGame = state.range(0) != 0;
    const bool fullScreen = state.range(1) != 0;
    loop.frameTimes.clear();
    std::size_t run = 0;
    while (kRuns[run].drawGame != loop.drawGame || kRuns[run].fullScreen != fullScreen) ++run;
    Pacing& result = results[run];
    bench::DesktopSession session(100, !fullScreen);
    if (!session.engine) {
        state.SkipWithError("the desktop engine does not start");
        return;
    }
    Game game;
    loop.engine = session.engine;
    loop.game = &game;
    loop.backdrop.build(*session.engine);
    game.reset();
    // Straight onto the Play screen, as after choosing Start Game.
    game.screen = Play;
    game.pendingScreen = NoScreen;
    loop.frameTimes.reserve(kFrames);
    session.engine->System_SetState(STATE_FRAMEFUNC, frameCallback);
    session.engine->System_SetState(STATE_RENDERFUNC, renderCallback);
    for (auto _ : state) {
        const double wall0 = clockSeconds(CLOCK_MONOTONIC);
        const double process0 = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double thread0 = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        session.engine->System_Start();
        result.wall = clockSeconds(CLOCK_MONOTONIC) - wall0;
        result.processCpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
        result.threadCpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
    }
    std::vector<float> t = loop.frameTimes;
    if (static_cast<int>(t.size()) < kFrames) {
        state.SkipWithError("the loop ended early");
        return;
    }
    std::sort(t.begin(), t.end());
    result.min = t.front();
    result.median = t[t.size() / 2];
    result.p99 = t[t.size() * 99 / 100];
    result.max = t.back();
    result.belowPeriod = std::count_if(t.begin(), t.end(), [](float dt) { return dt < 0.01f; });
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &result.drawableWidth, &result.drawableHeight);
    state.counters["median_ms"] = result.median * 1e3;
    state.counters["cpu_use"] = result.processCpu / result.wall;
}

BENCHMARK(BM_CappedLoop)
    ->ArgNames({"game", "fullscreen"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

constexpr const char* kChildVariable = "VELKARO_PACING_RUN";

}  // namespace

// Runs this program once for each run the caller's filter picks (all without one), with a
// filter that picks that run alone; false in such a child.
bool runEachInItsOwnProcess(int argc, char** argv, int& status) {
    if (std::getenv(kChildVariable)) return false;
    setenv(kChildVariable, "1", 1);
    std::vector<char*> args(argv, argv + argc);
    std::string wanted = ".";
    for (auto it = args.begin(); it != args.end(); ++it)
        if (std::strncmp(*it, "--benchmark_filter=", 19) == 0) {
            wanted = *it + 19;
            args.erase(it);
            break;
        }
    status = 0;
    for (const Run& run : kRuns) {
        if (!std::regex_search(run.name, std::regex(wanted))) continue;
        std::vector<char*> childArgs = args;
        std::string own = std::string("--benchmark_filter=^") + run.name;
        childArgs.push_back(own.data());
        childArgs.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, childArgs.data(), environ) != 0) {
            status = 1;
            continue;
        }
        int childStatus = 0;
        if (waitpid(child, &childStatus, 0) != child || !WIFEXITED(childStatus) ||
            WEXITSTATUS(childStatus) != 0)
            status = 1;
    }
    return true;
}

int main(int argc, char** argv) {
    int status = 0;
    if (runEachInItsOwnProcess(argc, argv, status)) return status;
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    for (std::size_t k = 0; k < std::size(kRuns); ++k) {
        const Pacing& result = results[k];
        if (result.wall <= 0.0) continue;
        std::printf(
            "\nFrame times handed to the game over %d frames at the cap of 100, %s (%d x %d pixels):\n",
            kFrames, kRuns[k].what, result.drawableWidth, result.drawableHeight);
        std::printf(
            "  minimum %.5f s, median %.5f s (%+.2f %% of 0.01 s; goal within 2 %%), 99th percentile %.5f s,"
            " maximum %.5f s\n",
            static_cast<double>(result.min), static_cast<double>(result.median),
            (static_cast<double>(result.median) / 0.01 - 1.0) * 100.0, static_cast<double>(result.p99),
            static_cast<double>(result.max));
        std::printf("  frames shorter than 0.01 s: %ld   (goal: 0)\n", result.belowPeriod);
        std::printf(
            "  CPU over wall time: process %.1f %% of one core, main thread %.1f %%   (%.1f s of wall)\n",
            result.processCpu / result.wall * 100.0, result.threadCpu / result.wall * 100.0, result.wall);
    }
    benchmark::Shutdown();
    return 0;
}
