// The engine's lifetime, settings, frame loop, clock and random numbers, the same on every
// platform: counted references to the one engine of the process, System_Start calling the
// game's callbacks once a frame, paced by the frame-rate cap.
#include "core/system.h"

#include <chrono>

#include "common/engine_random.h"
#include "core/backend_system.h"
#include "core/frame_clock.h"
#include "core/frame_feed.h"
#include "core/input.h"
#include "core/log.h"
#include "engine.h"

namespace core {
namespace {

struct Lifetime {
    int references = 0;
    bool initiated = false;
    bool running = false;
    FrameClock clock;
    platform::EngineRandom random;
    FrameFeed* feed = nullptr;
    float frameSeconds = 0.0f;  // the game frame's time, as handed to the game
};

Lifetime& life() {
    static Lifetime& l = *new Lifetime;
    return l;
}

// Waits for the frame-rate cap and starts the frame's clock.
void waitForFrame() {
    FrameClock& clock = life().clock;
    const double deadline = clock.deadline(settings().fps);
    double now = backend::clockSeconds();
    while (now < deadline) {
        backend::sleepFor(deadline - now);
        now = backend::clockSeconds();
    }
    clock.beginFrame(now);
}

// The game frames of one loop frame: one, or what a feed asks for, each with the time and
// input the feed leaves. False when the loop is to end.
bool runGameFrames() {
    Lifetime& l = life();
    const int frames = l.feed ? l.feed->framesNow(inputRoom().record()) : 1;
    if (frames < 0) return false;
    for (int i = 0; i < frames; ++i) {
        l.frameSeconds = l.clock.delta();
        if (l.feed) {
            input::InputRecord record = inputRoom().record();
            l.feed->frame(l.frameSeconds, record);
            feedInput(record);
        }
        const bool quit = settings().frameFunc();
        feedInput(std::nullopt);
        // The frame callback may have shut the engine down.
        if (quit || !l.initiated) return false;
    }
    return true;
}

}  // namespace

void setFrameFeed(FrameFeed* feed) { life().feed = feed; }

bool soundsHeard() { return !life().feed || life().feed->heard(); }

bool pointerIsPlayers() { return !life().feed || life().feed->pointerIsPlayers(); }

std::uint32_t randomState() { return life().random.state(); }

void setRandomState(std::uint32_t state) { life().random.seed(state); }

Settings& settings() {
    static Settings& s = *new Settings;
    return s;
}

bool initiated() { return life().initiated; }

}  // namespace core

using namespace core;

Engine* engineCreate(int version) {
    if (version != ENGINE_VERSION) return nullptr;
    static Engine engine;
    Lifetime& l = life();
    if (l.references++ == 0) {
        backend::engineOpened();
        l.clock.start(backend::clockSeconds());
    }
    return &engine;
}

void Engine::Release() {
    Lifetime& l = life();
    if (l.references <= 0) return;
    if (--l.references > 0) return;
    System_Shutdown();
    backend::engineClosed();
    l = Lifetime{};
    settings() = Settings{};
}

bool Engine::System_Initiate() {
    Lifetime& l = life();
    if (l.initiated) return true;
    if (!backend::initiate()) return false;
    l.initiated = true;
    l.clock.start(backend::clockSeconds());
    return true;
}

void Engine::System_Shutdown() {
    Lifetime& l = life();
    if (!l.initiated) return;
    backend::shutdown();
    l.initiated = false;
}

bool Engine::System_Start() {
    Lifetime& l = life();
    if (!settings().mayStart(l.initiated, l.running, logf)) return false;
    l.running = true;
    l.clock.restart(backend::clockSeconds());
    for (;;) {
        waitForFrame();
        if (!l.initiated) break;
        const backend::Events events = backend::takeEvents();
        if (events == backend::Events::Quit) break;
        if (events == backend::Events::Away) {
            if (!backend::waitForReturn()) break;
            // The time away is not play time: the next frame measures one period from now.
            l.clock.restart(backend::clockSeconds());
            continue;
        }
        if (events == backend::Events::TimeLost) l.clock.restart(backend::clockSeconds());
        backend::beforeFrame(l.clock.delta());
        if (!runGameFrames()) break;
        if (settings().renderFunc) settings().renderFunc();
        if (!l.initiated) break;
        backend::afterFrame();
    }
    l.running = false;
    return true;
}

void Engine::System_SetState(EngineBoolState state, bool value) {
    switch (state) {
        case STATE_WINDOWED:
            settings().windowed = value;
            if (initiated()) backend::showWindowMode();
            break;
        case STATE_HIDEMOUSE:
            settings().hideMouse = value;
            if (initiated()) backend::showMousePointer();
            break;
    }
}

void Engine::System_SetState(EngineIntState state, int value) { settings().set(state, value); }

void Engine::System_SetState(EngineFuncState state, EngineCallback value) { settings().set(state, value); }

void Engine::System_SetState(EngineStringState state, const char* value) {
    if (state != STATE_TITLE) return;
    settings().title = value ? value : "";
    if (initiated()) backend::showTitle();
}

bool Engine::System_GetState(EngineBoolState state) { return settings().get(state); }

int Engine::System_GetState(EngineIntState state) { return settings().get(state); }

float Engine::Timer_GetTime() { return static_cast<float>(life().clock.sinceStart(backend::clockSeconds())); }

float Engine::Timer_GetDelta() { return life().running ? life().frameSeconds : life().clock.delta(); }

int Engine::Timer_GetFPS() { return life().clock.fps(); }

void Engine::Random_Seed(int seed) {
    std::uint32_t value = static_cast<std::uint32_t>(seed);
    if (seed == 0) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        value = static_cast<std::uint32_t>(static_cast<std::uint64_t>(now));
    }
    life().random.seed(value);
}

int Engine::Random_Int(int min, int max) { return life().random.nextInt(min, max); }

float Engine::Random_Float(float min, float max) { return life().random.nextFloat(min, max); }
