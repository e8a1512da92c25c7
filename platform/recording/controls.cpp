// The tests' side of the recording engine: what was recorded, the engine's state, fixtures,
// scripted input, frame times and random numbers.
#include <algorithm>

#include "state.h"

using namespace recording;

namespace rec {

void reset() {
    State& s = state();
    // The reference count survives the reset, so an engine a test still holds can still be
    // released. Everything else returns to a default-constructed State.
    const int refs = s.references;
    s = State{};
    s.references = refs;
}

const std::vector<Draw>& draws() { return state().draws; }

std::vector<Quad> quads() {
    std::vector<Quad> out;
    // Filtered from the recorded draws in call order; the result is empty while recording is off.
    for (const Draw& d : state().draws)
        if (d.kind == Draw::QuadDraw) out.push_back(d.quad);
    return out;
}

std::vector<Line> lines() {
    std::vector<Line> out;
    for (const Draw& d : state().draws)
        if (d.kind == Draw::LineDraw) out.push_back(d.line);
    return out;
}

const std::vector<SoundCall>& sounds() { return state().sounds; }

// Matches the op name exactly and returns a fresh copy on each call.
std::vector<SoundCall> sounds(const std::string& op) {
    std::vector<SoundCall> out;
    for (const SoundCall& c : state().sounds)
        if (c.op == op) out.push_back(c);
    return out;
}

const std::vector<std::string>& calls() { return state().calls; }
const std::vector<std::string>& logLines() { return state().logs; }

// Only the four records are cleared. Resources, channels, fixtures, counters and scripted input
// stay as they are.
void clearRecords() {
    state().draws.clear();
    state().sounds.clear();
    state().calls.clear();
    state().logs.clear();
}

void setRecording(bool enabled) { state().recording = enabled; }

int references() { return state().references; }
bool boolState(EngineBoolState st) { return state().bools[st]; }
int intState(EngineIntState st) { return state().ints[st]; }
std::string title() { return state().title; }
bool initiated() { return state().initiated; }
int shutdownCount() { return state().shutdowns; }

// An unknown channel yields a default ChannelState: source 0, pitch 1, and every other field zero
// or false.
ChannelState channel(HChannel ch) {
    const auto* c = findChannel(ch);
    return c ? *c : ChannelState{};
}

std::size_t liveTextures() { return state().textures.size(); }
std::size_t liveEffects() {
    return static_cast<std::size_t>(std::count_if(state().soundObjects.begin(), state().soundObjects.end(),
                                                  [](const auto& e) { return !e.second.isStream; }));
}
// Effects and streams share soundObjects, so the streams are whatever is left once the effects are
// counted.
std::size_t liveStreams() { return state().soundObjects.size() - liveEffects(); }
// Stopped channels stay stored until forgetStoppedChannels, so they are excluded from this count.
std::size_t liveChannels() {
    return static_cast<std::size_t>(std::count_if(state().channels.begin(), state().channels.end(),
                                                  [](const auto& e) { return !e.second.stopped; }));
}
int fileReads() { return state().fileReads; }
// Streams and looping effects keep running; only their stopped flag is left unchanged.
void finishEffects() {
    for (auto& [ch, c] : state().channels)
        if (!c.isStream && !c.loop) c.stopped = true;
}
void forgetStoppedChannels() {
    // Erased entries invalidate any pointer that was earlier taken to them with findChannel.
    std::erase_if(state().channels, [](const auto& entry) { return entry.second.stopped; });
}
int liveResourceBlocks() { return state().liveBlocks; }
std::vector<std::string> packs() { return state().packs; }

// Names are normalised, so a fixture added as "a\\b" is found by a load of "a/b".
void addFile(const std::string& name, std::vector<std::uint8_t> bytes) {
    state().files[normalise(name)] = std::move(bytes);
}
void addTexture(const std::string& name, int width, int height) {
    state().fakeTextures[normalise(name)] = {width, height};
}
void addSound(const std::string& name) { state().fakeSounds[normalise(name)] = true; }
void setInitiateResult(bool ok) { state().initiateResult = ok; }
void setRealFiles(bool enabled) { state().realFiles = enabled; }

// The key lives in the scripted input record, which Input_GetKeyState reads unless a replay's
// record is fed in its place.
void setKey(int key, bool down) { state().input.held.set(key, down); }
void setMouse(float x, float y) {
    // Held to the picture, as a window maps its mouse.
    state().pointer.moveTo({std::clamp(x, 0.0f, static_cast<float>(input::kPictureWidth)),
                            std::clamp(y, 0.0f, static_cast<float>(input::kPictureHeight))});
}
void setWheel(int notches) { state().input.wheel = notches; }

void queueFrameTimes(const std::vector<float>& times) {
    state().frameTimes.insert(state().frameTimes.end(), times.begin(), times.end());
}
void setFrameTime(float dt) {
    // Setting a fixed time drops any queued times, so the new value applies from the next
    // Timer_GetDelta onward.
    state().frameTimes.clear();
    state().frameTime = dt;
}
void queueRandomFloats(const std::vector<float>& values) {
    // Queued values are returned exactly as given, whatever min and max Random_Float is called
    // with.
    state().randomFloats.insert(state().randomFloats.end(), values.begin(), values.end());
}
void setMaxFrames(long frames) { state().maxFrames = frames; }
long framesRun() { return state().framesRun; }
// The user pointer is passed back to the hook unchanged on every frame.
void setFrameHook(void (*hook)(long, void*), void* user) {
    state().frameHook = hook;
    state().frameHookUser = user;
}

}  // namespace rec
