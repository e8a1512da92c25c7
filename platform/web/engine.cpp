// The browser engine's lifetime and frame loop. System_Start keeps the shape it has on the
// desktop (it returns when the game ends), but between frames it sleeps: the stack unwinds
// to the browser, which presents the canvas and delivers input, and the loop carries on
// when its timer fires. Frames are paced by timers, not by the display's refresh, so the
// game gets its 100 frames a second on a 60 Hz screen too.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/engine_io.h"
#include "common/engine_random.h"
#include "common/frame_time.h"
#include "web.h"

namespace web {
namespace {

struct Lifetime {
    int references = 0;
    bool initiated = false;
    bool running = false;
    platform::EngineRandom random;
};

Lifetime& life() {
    static Lifetime& l = *new Lifetime;
    return l;
}

// The frame times handed to the game, for the page's own figures (the newest last).
struct FrameRecord {
    static constexpr std::size_t kKept = 4096;
    std::array<float, kKept> deltas{};
    std::size_t next = 0;
    std::uint64_t count = 0;
};

FrameRecord& frameRecord() {
    static FrameRecord& r = *new FrameRecord;
    return r;
}

struct Timer {
    double originMs = 0;
    double frameStartMs = 0;
    float delta = 0.0f;
    int fps = 0;
    int framesThisSecond = 0;
    double secondStartMs = 0;
};

Timer& timer() {
    static Timer& t = *new Timer;
    return t;
}

}  // namespace
}  // namespace web

// Sleeps for about `ms` milliseconds, or until the page calls Module.velkaroWake. The timer
// is set from a message task: a timer set from inside a timer that was itself set from a
// timer, and so on, is stretched to at least 4 ms by browsers, which a loop of 10 ms frames
// would feel; a message task starts that count again.
EM_JS(void, web_sleep, (double ms), {
    Asyncify.handleSleep(function(wakeUp) {
        var channel = Module.velkaroSleepChannel || (Module.velkaroSleepChannel = new MessageChannel());
        var state = 0;  // 0: before the timer, 1: timer set, 2: awake
        var timer = 0;
        var finish = function() {
            if (state == 2) return;
            state = 2;
            clearTimeout(timer);
            Module.velkaroWake = null;
            wakeUp();
        };
        channel.port1.onmessage = function() {
            if (state == 0 && ms > 0) {
                state = 1;
                timer = setTimeout(finish, ms);
            } else {
                finish();
            }
        };
        // Called from event handlers that run inside the program: the loop goes on in a task
        // of its own, after the handler has returned.
        Module.velkaroWake = function() { channel.port2.postMessage(0); };
        channel.port2.postMessage(0);
    });
});

EM_JS(void, web_set_title, (const char* title), { document.title = UTF8ToString(title); });

namespace web {
namespace {

void timerStart() {
    Timer& t = timer();
    t = Timer{};
    t.originMs = emscripten_get_now();
    t.frameStartMs = t.originMs;
    t.secondStartMs = t.originMs;
}

// Sleeps until a whole period has passed since the last frame began and measures the frame
// time. The browser gets the thread at least once per frame, also when the frame is late.
// While the page is away (hidden, not focused, frozen, its GL context lost) no frame runs and
// the sounds pause. The time away is never handed to the game: the first frame after the
// return is one period long. A frozen page's timers fire only when it comes back, so a sleep
// during which the page went away is measured the same way.
void waitForFrame() {
    Timer& t = timer();
    const int fps = settings().fps;
    const double periodMs = fps > 0 ? 1000.0 / fps : 0.0;
    double now;
    for (;;) {
        if (!pageActive()) {
            audioSuspend();
            inputForgetKeys();
            while (!pageActive() && life().initiated) web_sleep(1000);
            audioResume();
            t.frameStartMs = emscripten_get_now() - periodMs;
        }
        const unsigned away = pageAwayCount();
        do {
            const double remaining = t.frameStartMs + periodMs - emscripten_get_now();
            // Timers fire a millisecond or so late; the last stretch is waited in message
            // tasks, which come back at once.
            web_sleep(remaining > 2.0 ? remaining - 1.5 : 0.0);
            now = emscripten_get_now();
        } while (now - t.frameStartMs < periodMs);
        if (pageAwayCount() == away) break;
        t.frameStartMs = now - periodMs;
        if (pageActive()) break;
    }
    t.delta = platform::gameFrameTime((now - t.frameStartMs) / 1000.0);
    t.frameStartMs = now;
    ++t.framesThisSecond;
    if (now - t.secondStartMs >= 1000.0) {
        t.fps = t.framesThisSecond;
        t.framesThisSecond = 0;
        t.secondStartMs = now;
    }
    FrameRecord& r = frameRecord();
    r.deltas[r.next] = t.delta;
    r.next = (r.next + 1) % FrameRecord::kKept;
    ++r.count;
}

}  // namespace

Settings& settings() {
    static Settings& s = *new Settings;
    return s;
}


}  // namespace web

using namespace web;

// The page's figures: how many frames have run, and the newest frame times (at most `max`,
// oldest first) written to `out`; returns how many were written.
extern "C" EMSCRIPTEN_KEEPALIVE int velkaro_frame_times(float* out, int max) {
    const FrameRecord& r = frameRecord();
    const std::size_t kept =
        r.count < FrameRecord::kKept ? static_cast<std::size_t>(r.count) : FrameRecord::kKept;
    const std::size_t n =
        max > 0 && static_cast<std::size_t>(max) < kept ? static_cast<std::size_t>(max) : kept;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = r.deltas[(r.next + FrameRecord::kKept - n + i) % FrameRecord::kKept];
    return static_cast<int>(n);
}

extern "C" EMSCRIPTEN_KEEPALIVE double velkaro_frame_count() {
    return static_cast<double>(frameRecord().count);
}

Engine* engineCreate(int version) {
    if (version != ENGINE_VERSION) return nullptr;
    static Engine engine;
    Lifetime& l = life();
    if (l.references++ == 0) {
        inputStartup();
        windowStartup();
        timerStart();
    }
    return &engine;
}

void Engine::Release() {
    Lifetime& l = life();
    if (l.references <= 0) return;
    if (--l.references > 0) return;
    System_Shutdown();
    l = Lifetime{};
    settings() = Settings{};
}

bool Engine::System_Initiate() {
    Lifetime& l = life();
    if (l.initiated) return true;
    if (!rendererStartup()) return false;
    web_set_title(settings().title.c_str());
    l.initiated = true;
    timerStart();
    audioStartup();
    return true;
}

void Engine::System_Shutdown() {
    Lifetime& l = life();
    if (!l.initiated) return;
    audioShutdown();
    rendererShutdown();
    l.initiated = false;
}

bool Engine::System_Start() {
    Lifetime& l = life();
    if (!settings().mayStart(l.initiated, l.running, logf)) return false;
    l.running = true;
    timer().frameStartMs = emscripten_get_now();
    for (;;) {
        waitForFrame();
        if (!l.initiated) break;
        gamepadFrame(timer().delta);
        audioFrame();
        if (settings().frameFunc()) break;
        // The frame callback may have shut the engine down.
        if (!l.initiated) break;
        if (settings().renderFunc) settings().renderFunc();
        if (!l.initiated) break;
        inputEndFrame();
    }
    l.running = false;
    return true;
}

void Engine::System_SetState(EngineBoolState state, bool value) {
    switch (state) {
        case STATE_WINDOWED:
            // The page decides how large the canvas is shown; full screen needs the
            // player's own click or key (the page's button, F11 or Alt+Enter).
            settings().windowed = value;
            break;
        case STATE_HIDEMOUSE:
            settings().hideMouse = value;
            EM_ASM(
                {
                    var c = document.querySelector(UTF8ToString($0));
                    if (c) c.style.cursor = $1 ? "none" : "auto";
                },
                kCanvas, value);
            break;
    }
}

void Engine::System_SetState(EngineIntState state, int value) { settings().set(state, value); }

void Engine::System_SetState(EngineFuncState state, EngineCallback value) { settings().set(state, value); }

void Engine::System_SetState(EngineStringState state, const char* value) {
    if (state != STATE_TITLE) return;
    settings().title = value ? value : "";
    if (life().initiated) web_set_title(settings().title.c_str());
}

bool Engine::System_GetState(EngineBoolState state) { return settings().get(state); }

int Engine::System_GetState(EngineIntState state) { return settings().get(state); }


float Engine::Timer_GetTime() {
    return static_cast<float>((emscripten_get_now() - timer().originMs) / 1000.0);
}

float Engine::Timer_GetDelta() { return timer().delta; }

int Engine::Timer_GetFPS() { return timer().fps; }

void Engine::Random_Seed(int seed) {
    std::uint32_t value = static_cast<std::uint32_t>(seed);
    if (seed == 0)
        value = static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now() * 1000.0));
    life().random.seed(value);
}

int Engine::Random_Int(int min, int max) { return life().random.nextInt(min, max); }

float Engine::Random_Float(float min, float max) { return life().random.nextFloat(min, max); }
