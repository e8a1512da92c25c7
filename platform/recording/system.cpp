// The recording engine's lifetime, states, log, frame times and random numbers: answered
// from the scripted state, every call recorded. The scripted frame lengths run the core's
// frame clock, so the game reads its frame time as on the real engines: one value a frame,
// a stall capped.
#include <cstdarg>
#include <cstdio>

#include "state.h"

using namespace recording;

namespace {

// The feed sees the game frame's time and input and may put its own in their place: the
// game then reads the fed ones, and a fed pointer moves the pointer as on the real engines.
void feedFrame(State& s) {
    // The pointer joins the keys in one record for the feed; whatever seconds and record hold
    // after the feed's call is what the game reads.
    float seconds = s.clock.delta();
    input::InputRecord record = s.input;
    record.pointerX = s.pointer.x();
    record.pointerY = s.pointer.y();
    s.feed->frame(seconds, record);
    s.fedSeconds = seconds;
    // Only a changed pointer is set, so a feed that keeps the devices' pointer leaves it alone.
    if (record.pointerX != s.pointer.x() || record.pointerY != s.pointer.y())
        s.pointer.set(record.pointerX, record.pointerY);
    s.fed = record;
}

}  // namespace

void core::setFrameFeed(core::FrameFeed* feed) { state().feed = feed; }

// Without a feed, sounds count as heard; with one, the feed answers.
bool core::soundsHeard() { return !state().feed || state().feed->heard(); }

bool core::pointerIsPlayers() { return !state().feed || state().feed->pointerIsPlayers(); }

std::uint32_t core::randomState() { return state().random.state(); }

void core::setRandomState(std::uint32_t value) { state().random.seed(value); }

// Any other version gets null; every accepted call returns the same static engine and adds a
// reference for Release to take back.
Engine* engineCreate(int version) {
    if (version != ENGINE_VERSION) return nullptr;
    static Engine engine;
    ++state().references;
    return &engine;
}

// Extra releases do nothing; the last one shuts down and forgets loaded objects and packs, while
// recorded calls and fixtures stay for the test.
void Engine::Release() {
    State& s = state();
    if (s.references <= 0) return;
    if (--s.references == 0) {
        System_Shutdown();
        s.textures.clear();
        s.soundObjects.clear();
        s.channels.clear();
        s.packs.clear();
    }
}

// initiateResult lets a test script a failed initiation; the attempt is recorded either way.
bool Engine::System_Initiate() {
    recordPlain("System_Initiate");
    state().initiated = state().initiateResult;
    return state().initiated;
}

void Engine::System_Shutdown() {
    State& s = state();
    recordPlain("System_Shutdown");
    ++s.shutdowns;
    s.initiated = false;
    // Channels are marked stopped, not erased, so a test can still inspect them after shutdown.
    for (auto& [ch, c] : s.channels) c.stopped = true;
}

bool Engine::System_Start() {
    State& s = state();
    recordPlain("System_Start");
    // The call is recorded even when it returns false for lack of initiation or a frame function.
    if (!s.initiated || !s.frameFunc) return false;
    for (s.framesRun = 0; s.framesRun < s.maxFrames;) {
        // Once the script is empty the last frame time repeats, 0.01 s if none was scripted.
        if (!s.frameTimes.empty()) {
            s.frameTime = s.frameTimes.front();
            s.frameTimes.pop_front();
        }
        s.clockSeconds += static_cast<double>(s.frameTime);
        s.clock.beginFrame(s.clockSeconds);
        // The hook runs after the clock moves and before the input is copied, so input it changes
        // reaches this frame.
        if (s.frameHook) s.frameHook(s.framesRun, s.frameHookUser);
        input::InputRecord devices = s.input;
        devices.pointerX = s.pointer.x();
        devices.pointerY = s.pointer.y();
        // The feed picks how many game frames this pass runs: 2 runs the frame function twice
        // before one render, 0 renders alone, a negative count ends the loop.
        const int frames = s.feed ? s.feed->framesNow(devices) : 1;
        if (frames < 0) break;
        bool quit = false;
        for (int i = 0; i < frames && !quit; ++i) {
            if (s.feed) feedFrame(s);
            quit = s.frameFunc();
            // Cleared after each game frame so Timer_GetDelta outside one reads the clock again.
            s.fedSeconds.reset();
            s.fed.reset();
        }
        // A frame function returning true skips this pass's render; the pass is still counted
        // before the loop ends.
        if (s.renderFunc && !quit) s.renderFunc();
        ++s.framesRun;
        if (quit) break;
    }
    // True whenever the loop ran, however it ended, including at maxFrames.
    return true;
}

void Engine::System_SetState(EngineBoolState st, bool value) {
    record("System_SetState(%d, %d)", static_cast<int>(st), value ? 1 : 0);
    state().bools[st] = value;
}

void Engine::System_SetState(EngineIntState st, int value) {
    record("System_SetState(%d, %d)", static_cast<int>(st), value);
    state().ints[st] = value;
}

void Engine::System_SetState(EngineFuncState st, EngineCallback value) {
    record("System_SetState(%d, func)", static_cast<int>(st));
    if (st == STATE_FRAMEFUNC) state().frameFunc = value;
    if (st == STATE_RENDERFUNC) state().renderFunc = value;
}

void Engine::System_SetState(EngineStringState st, const char* value) {
    record("System_SetState(%d, %s)", static_cast<int>(st), value ? value : "");
    if (st == STATE_TITLE) state().title = value ? value : "";
}

// operator[] inserts a default, so a state never set reads false or 0.
bool Engine::System_GetState(EngineBoolState st) { return state().bools[st]; }
int Engine::System_GetState(EngineIntState st) { return state().ints[st]; }

void Engine::System_Log(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (state().recording) state().logs.emplace_back(line);
}

bool Engine::System_Snapshot(const char*) { return false; }

float Engine::Timer_GetTime() { return static_cast<float>(state().clock.sinceStart(state().clockSeconds)); }

// Inside a fed frame the feed's seconds, otherwise the clock's delta.
float Engine::Timer_GetDelta() { return state().fedSeconds.value_or(state().clock.delta()); }

int Engine::Timer_GetFPS() { return state().clock.fps(); }

void Engine::Random_Seed(int seed) { state().random.seed(static_cast<std::uint32_t>(seed)); }

int Engine::Random_Int(int min, int max) { return state().random.nextInt(min, max); }

// Scripted floats come out in order, one per call, ignoring min and max; once they run out the
// seeded generator answers.
float Engine::Random_Float(float min, float max) {
    State& s = state();
    if (!s.randomFloats.empty()) {
        const float v = s.randomFloats.front();
        s.randomFloats.pop_front();
        return v;
    }
    return s.random.nextFloat(min, max);
}
