// The recording engine: records calls, answers from scripted state, never opens a window
// or a sound device.
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "common/engine_random.h"
#include "common/frame_time.h"
#include "recording.h"

namespace {

// Bookkeeping for one loaded texture: the normalised name it was loaded by ("<memory>" for bytes),
// its size as read from the image header or the fixture, and how many loads share it.
struct TextureEntry {
    std::string name;
    int width = 0;
    int height = 0;
    int refs = 0;
};

// One effect or stream. refs counts the loads that share it, and only effects loaded by the same
// name ever go above one.
struct SoundEntry {
    std::string name;
    bool isStream = false;
    int refs = 0;
};

// All of the engine's state in one object, so reset() can replace it wholesale. Textures, sounds
// and channels all draw their handles from the single counter nextHandle, so no two objects made
// since a reset share a handle.
struct State {
    // The number of engines handed out by engineCreate and not yet released; reset keeps this
    // value.
    int references = 0;
    bool initiated = false;
    // The result the next System_Initiate reports; setInitiateResult changes it.
    bool initiateResult = true;
    int shutdowns = 0;
    // These are read with operator[], so asking for a state that was never set inserts it as false
    // or 0.
    std::map<int, bool> bools;
    std::map<int, int> ints;
    std::string title;
    EngineCallback frameFunc = nullptr;
    EngineCallback renderFunc = nullptr;

    std::vector<rec::Draw> draws;
    std::vector<rec::SoundCall> sounds;
    std::vector<std::string> calls;
    std::vector<std::string> logs;
    bool recording = true;

    // In-memory fixtures keyed by normalised name; readFile tries these before the disk.
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::map<std::string, std::pair<int, int>> fakeTextures;
    // Names that load as sounds without any file behind them.
    std::map<std::string, bool> fakeSounds;
    std::vector<std::string> packs;
    int fileReads = 0;
    // Resource_Load blocks handed out minus those freed through Resource_Free.
    int liveBlocks = 0;
    bool realFiles = true;

    // Starts at 1, so handle 0 stays free to mean failure.
    std::uint32_t nextHandle = 1;
    std::map<HTexture, TextureEntry> textures;
    std::map<std::uint32_t, SoundEntry> soundObjects;  // effects and streams
    std::map<HChannel, rec::ChannelState> channels;

    std::map<int, bool> keys;
    float mouseX = 0.0f, mouseY = 0.0f;
    int wheel = 0;
    std::deque<float> frameTimes;
    // The current frame's length, reused whenever the queue is empty.
    float frameTime = 0.01f;
    // The uncapped sum of every frame time that Timer_GetDelta has handed out since the last
    // reset.
    float time = 0.0f;
    std::deque<float> randomFloats;
    platform::EngineRandom random;
    long maxFrames = 100000;
    long framesRun = 0;
    void (*frameHook)(long, void*) = nullptr;
    void* frameHookUser = nullptr;
};

// A function-local static built on first use, so every function here reads and writes the same
// State.
State& state() {
    static State s;
    return s;
}

// Only backslashes change; case is kept, so "A.png" and "a.png" remain different keys.
std::string normalise(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

template <typename... Args>
void record(const char* format, Args... args) {
    // While recording is off the format is never expanded. Lines longer than the buffer are cut by
    // snprintf to 511 characters.
    if (!state().recording) return;
    char line[512];
    std::snprintf(line, sizeof line, format, args...);
    state().calls.emplace_back(line);
}

void recordPlain(const char* text) {
    if (state().recording) state().calls.emplace_back(text);
}

void recordDraw(const rec::Draw& draw) {
    if (state().recording) state().draws.push_back(draw);
}

void recordSound(const rec::SoundCall& call) {
    if (state().recording) state().sounds.push_back(call);
}

// Fixtures are tried first by normalised name. Only when realFiles is on is the file system tried,
// with the normalised name taken relative to the working folder. On failure, out is left
// untouched.
bool readFile(const std::string& name, std::vector<std::uint8_t>& out) {
    State& s = state();
    const std::string key = normalise(name);
    if (auto it = s.files.find(key); it != s.files.end()) {
        out = it->second;
        return true;
    }
    if (!s.realFiles) return false;
    std::ifstream in(key, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Post-increment, so the first handle handed out is 1.
std::uint32_t newHandle() { return state().nextHandle++; }

// Sounds are "loaded" when a fixture names them or the file exists; the recording engine
// never decodes audio.
std::uint32_t loadSound(const char* filename, std::uint32_t size, bool isStream) {
    State& s = state();
    if (!filename) return 0;
    // Memory loads are never shared and never counted as file reads; each one gets a fresh entry
    // with one reference.
    if (size != 0) {
        const std::uint32_t h = newHandle();
        s.soundObjects[h] = SoundEntry{"<memory>", isStream, 1};
        return h;
    }
    const std::string key = normalise(filename);
    // A second load of the same effect name only adds a reference and reuses the handle. Streams
    // never share an entry.
    if (!isStream) {
        for (auto& [h, e] : s.soundObjects) {
            if (!e.isStream && e.name == key) {
                ++e.refs;
                return h;
            }
        }
    }
    // A sound fixture needs no bytes. Otherwise the file must be readable; the read is counted
    // even though the bytes are discarded.
    if (!s.fakeSounds.count(key)) {
        std::vector<std::uint8_t> bytes;
        if (!readFile(key, bytes)) return 0;
        ++s.fileReads;
    }
    const std::uint32_t h = newHandle();
    s.soundObjects[h] = SoundEntry{key, isStream, 1};
    return h;
}

void freeSound(std::uint32_t handle) {
    State& s = state();
    auto it = s.soundObjects.find(handle);
    if (it == s.soundObjects.end()) return;
    // Only the last reference frees the entry. Channels playing the source are marked stopped but
    // kept, so tests can still inspect them.
    if (--it->second.refs > 0) return;
    for (auto& [ch, c] : s.channels)
        if (c.source == handle) c.stopped = true;
    s.soundObjects.erase(it);
}

HChannel play(std::uint32_t source, bool isStream, int volume, int pan, float pitch, bool loop) {
    State& s = state();
    auto it = s.soundObjects.find(source);
    // Fails with 0 for an unknown source or a kind mismatch, such as a stream handle passed to
    // Effect_Play.
    if (it == s.soundObjects.end() || it->second.isStream != isStream) return 0;
    const HChannel ch = newHandle();
    rec::ChannelState c;
    c.source = source;
    c.isStream = isStream;
    // The values are stored exactly as passed.
    c.volume = volume;
    c.pan = pan;
    c.pitch = pitch;
    c.loop = loop;
    s.channels[ch] = c;
    return ch;
}

// The returned pointer stays valid across later insertions and lasts until the channel is erased
// by forgetStoppedChannels, Release or reset.
rec::ChannelState* findChannel(HChannel ch) {
    auto it = state().channels.find(ch);
    return it == state().channels.end() ? nullptr : &it->second;
}

void soundCall(const char* op, std::uint32_t handle) {
    rec::SoundCall call;
    call.op = op;
    call.handle = handle;
    recordSound(call);
}

}  // namespace

// A wrong version yields null and takes no reference. Every matching call returns the same static
// engine and adds one reference.
Engine* engineCreate(int version) {
    if (version != ENGINE_VERSION) return nullptr;
    static Engine engine;
    ++state().references;
    return &engine;
}

void Engine::Release() {
    State& s = state();
    // Releases beyond the references held are ignored, so the count never goes below zero.
    if (s.references <= 0) return;
    if (--s.references == 0) {
        // The last release shuts the engine down and drops textures, sounds, channels and packs,
        // but keeps recorded calls, fixtures and counters.
        System_Shutdown();
        s.textures.clear();
        s.soundObjects.clear();
        s.channels.clear();
        s.packs.clear();
    }
}

bool Engine::System_Initiate() {
    // Recorded whether or not it succeeds; the outcome is whatever setInitiateResult last chose.
    recordPlain("System_Initiate");
    state().initiated = state().initiateResult;
    return state().initiated;
}

void Engine::System_Shutdown() {
    State& s = state();
    recordPlain("System_Shutdown");
    ++s.shutdowns;
    s.initiated = false;
    // Channels are marked stopped rather than removed, so their last state stays readable.
    for (auto& [ch, c] : s.channels) c.stopped = true;
}

bool Engine::System_Start() {
    State& s = state();
    recordPlain("System_Start");
    // Without an initiated engine or a frame function nothing runs, false is returned, and
    // framesRun keeps its previous value.
    if (!s.initiated || !s.frameFunc) return false;
    // Runs until the frame function asks to quit or maxFrames is reached; with maxFrames at 0 or
    // below no frame runs and the call still returns true.
    for (s.framesRun = 0; s.framesRun < s.maxFrames;) {
        // The hook runs first, so input it scripts is already in place when the frame reads it.
        if (s.frameHook) s.frameHook(s.framesRun, s.frameHookUser);
        const bool quit = s.frameFunc();
        // Rendering is skipped on the frame that asks to quit, but that frame still counts: a
        // frame function that returns true on its first call leaves framesRun at 1 with no render.
        if (s.renderFunc && !quit) s.renderFunc();
        ++s.framesRun;
        if (quit) break;
    }
    return true;
}

void Engine::System_SetState(EngineBoolState st, bool value) {
    // The state is recorded by its enum number, not its name.
    record("System_SetState(%d, %d)", static_cast<int>(st), value ? 1 : 0);
    state().bools[st] = value;
}

void Engine::System_SetState(EngineIntState st, int value) {
    record("System_SetState(%d, %d)", static_cast<int>(st), value);
    state().ints[st] = value;
}

void Engine::System_SetState(EngineFuncState st, EngineCallback value) {
    record("System_SetState(%d, func)", static_cast<int>(st));
    // Any other function state is recorded but not kept.
    if (st == STATE_FRAMEFUNC) state().frameFunc = value;
    if (st == STATE_RENDERFUNC) state().renderFunc = value;
}

void Engine::System_SetState(EngineStringState st, const char* value) {
    record("System_SetState(%d, %s)", static_cast<int>(st), value ? value : "");
    // A null title is stored as an empty string.
    if (st == STATE_TITLE) state().title = value ? value : "";
}

// Reading a state that was never set records nothing and returns false or 0, inserting that
// default.
bool Engine::System_GetState(EngineBoolState st) { return state().bools[st]; }
int Engine::System_GetState(EngineIntState st) { return state().ints[st]; }

void Engine::System_Log(const char* format, ...) {
    // Messages longer than 1023 characters are cut off. Log lines are kept apart from calls() and
    // are also dropped while recording is off.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (state().recording) state().logs.emplace_back(line);
}

// Snapshots always fail and are not recorded.
bool Engine::System_Snapshot(const char*) { return false; }

bool Engine::Resource_AttachPack(const char* filename, const char* password) {
    record("Resource_AttachPack(%s)", filename ? filename : "");
    // Recorded before any check. A null name or any non-null password fails, and the pack file
    // must be readable.
    if (!filename || password) return false;
    std::vector<std::uint8_t> bytes;
    if (!readFile(filename, bytes)) return false;
    // The name is kept as given, not normalised. Attaching a pack does not change how readFile
    // finds files.
    state().packs.emplace_back(filename);
    return true;
}

void* Engine::Resource_Load(const char* filename, std::uint32_t* size) {
    State& s = state();
    // The size is zeroed first, so every failure leaves 0 in it.
    if (size) *size = 0;
    if (!filename) return nullptr;
    std::vector<std::uint8_t> bytes;
    if (!readFile(filename, bytes)) return nullptr;
    ++s.fileReads;
    ++s.liveBlocks;
    // One extra byte holds a terminating 0, so text can be read as a C string; an empty file gives
    // a one-byte block. The caller owns the block and hands it back through Resource_Free.
    auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.size() + 1));
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    block[bytes.size()] = 0;
    if (size) *size = static_cast<std::uint32_t>(bytes.size());
    return block;
}

void Engine::Resource_Free(void* resource) {
    // A null pointer is ignored and does not change liveBlocks.
    if (!resource) return;
    --state().liveBlocks;
    std::free(resource);
}

HTexture Engine::Texture_Load(const char* filename, std::uint32_t size, bool mipmap) {
    State& s = state();
    HTexture result = 0;
    // With a nonzero size, filename points at the image bytes. stbi_info_from_memory reads only
    // the header for width and height, and each such load gets its own entry. The call is recorded
    // even when the header is not recognised, with result 0.
    if (filename && size != 0) {
        int w = 0, h = 0, n = 0;
        if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(filename), static_cast<int>(size), &w, &h,
                                  &n)) {
            result = newHandle();
            s.textures[result] = TextureEntry{"<memory>", w, h, 1};
        }
        record("Texture_Load(<memory>, %u, %d) = %u", size, mipmap ? 1 : 0, result);
        return result;
    }
    // A null name with size 0 fails without being recorded.
    if (!filename) return 0;
    const std::string key = normalise(filename);
    // A texture already loaded by this name gains a reference, and its handle is reused.
    for (auto& [h, e] : s.textures) {
        if (e.name == key) {
            ++e.refs;
            result = h;
        }
    }
    if (!result) {
        int w = 0, h = 0;
        bool ok = false;
        // A fixture's size is used in place of any file. A file must be a picture that stb_image
        // recognises, but the read is counted even when it is not.
        if (auto it = s.fakeTextures.find(key); it != s.fakeTextures.end()) {
            w = it->second.first;
            h = it->second.second;
            ok = true;
        } else {
            std::vector<std::uint8_t> bytes;
            int n = 0;
            if (readFile(key, bytes)) {
                ++s.fileReads;
                ok = stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n) != 0;
            }
        }
        if (ok) {
            result = newHandle();
            s.textures[result] = TextureEntry{key, w, h, 1};
        }
    }
    // Recorded with the name as the game passed it, before normalising.
    record("Texture_Load(%s, %u, %d) = %u", filename, size, mipmap ? 1 : 0, result);
    return result;
}

void Engine::Texture_Free(HTexture texture) {
    State& s = state();
    auto it = s.textures.find(texture);
    if (it == s.textures.end()) return;
    // The entry is freed at its last reference. Unknown handles are ignored, and nothing is
    // recorded.
    if (--it->second.refs <= 0) s.textures.erase(it);
}

// An unknown handle gives 0; the second parameter is ignored.
int Engine::Texture_GetWidth(HTexture texture, bool) {
    auto it = state().textures.find(texture);
    return it == state().textures.end() ? 0 : it->second.width;
}

int Engine::Texture_GetHeight(HTexture texture, bool) {
    auto it = state().textures.find(texture);
    return it == state().textures.end() ? 0 : it->second.height;
}

HEffect Engine::Effect_Load(const char* filename, std::uint32_t size) {
    const HEffect h = loadSound(filename, size, false);
    record("Effect_Load(%s) = %u", size ? "<memory>" : (filename ? filename : ""), h);
    return h;
}

void Engine::Effect_Free(HEffect effect) {
    soundCall("Effect_Free", effect);
    freeSound(effect);
}

HChannel Engine::Effect_Play(HEffect effect) {
    // A plain play always uses volume 100, pan 0, pitch 1 and no loop.
    const HChannel ch = play(effect, false, 100, 0, 1.0f, false);
    rec::SoundCall call{"Effect_Play", effect, 100, 0, 1.0f, false, 0.0f, ch};
    recordSound(call);
    return ch;
}

HChannel Engine::Effect_PlayEx(HEffect effect, int volume, int pan, float pitch, bool loop) {
    const HChannel ch = play(effect, false, volume, pan, pitch, loop);
    rec::SoundCall call{"Effect_PlayEx", effect, volume, pan, pitch, loop, 0.0f, ch};
    recordSound(call);
    return ch;
}

HStream Engine::Stream_Load(const char* filename, std::uint32_t size) {
    const HStream h = loadSound(filename, size, true);
    record("Stream_Load(%s) = %u", size ? "<memory>" : (filename ? filename : ""), h);
    return h;
}

void Engine::Stream_Free(HStream stream) {
    soundCall("Stream_Free", stream);
    freeSound(stream);
}

HChannel Engine::Stream_Play(HStream stream, bool loop, int volume) {
    // Stream plays always have pan 0 and pitch 1.
    const HChannel ch = play(stream, true, volume, 0, 1.0f, loop);
    rec::SoundCall call{"Stream_Play", stream, volume, 0, 1.0f, loop, 0.0f, ch};
    recordSound(call);
    return ch;
}

void Engine::Channel_SetPanning(HChannel channel, int pan) {
    rec::SoundCall call{"Channel_SetPanning", channel};
    call.pan = pan;
    recordSound(call);
    // The call is recorded even for an unknown channel; a known channel stores the value
    // unchanged.
    if (auto* c = findChannel(channel)) c->pan = pan;
}

void Engine::Channel_SetVolume(HChannel channel, int volume) {
    rec::SoundCall call{"Channel_SetVolume", channel};
    call.volume = volume;
    recordSound(call);
    if (auto* c = findChannel(channel)) c->volume = volume;
}

void Engine::Channel_SetPitch(HChannel channel, float pitch) {
    rec::SoundCall call{"Channel_SetPitch", channel};
    call.pitch = pitch;
    recordSound(call);
    if (auto* c = findChannel(channel)) c->pitch = pitch;
}

void Engine::Channel_Pause(HChannel channel) {
    soundCall("Channel_Pause", channel);
    if (auto* c = findChannel(channel)) c->paused = true;
}

void Engine::Channel_Resume(HChannel channel) {
    soundCall("Channel_Resume", channel);
    if (auto* c = findChannel(channel)) c->paused = false;
}

void Engine::Channel_Stop(HChannel channel) {
    soundCall("Channel_Stop", channel);
    if (auto* c = findChannel(channel)) c->stopped = true;
}

bool Engine::Channel_IsPlaying(HChannel channel) {
    const auto* c = findChannel(channel);
    // A stopped channel reads as not playing even after Channel_Resume, because Resume only clears
    // paused.
    return c && !c->paused && !c->stopped;
}

float Engine::Channel_GetPos(HChannel channel) {
    const auto* c = findChannel(channel);
    return c ? c->pos : 0.0f;
}

void Engine::Channel_SetPos(HChannel channel, float seconds) {
    rec::SoundCall call{"Channel_SetPos", channel};
    call.pos = seconds;
    recordSound(call);
    // Only this call changes pos; nothing in this engine advances it as frames pass.
    if (auto* c = findChannel(channel)) c->pos = seconds;
}

// The sum of the frame times handed out so far, before any cap.
float Engine::Timer_GetTime() { return state().time; }

// Each call consumes one queued time, so calling it twice in a frame uses two. For example, with
// the queue {0.02, 0.5}: the first call gives 0.02 and time becomes 0.02; the second raises time
// to 0.52, while the returned value passes through gameFrameTime's cap.
float Engine::Timer_GetDelta() {
    State& s = state();
    if (!s.frameTimes.empty()) {
        s.frameTime = s.frameTimes.front();
        s.frameTimes.pop_front();
    }
    s.time += s.frameTime;
    // Handed over as the real engines do: a scripted stall is capped like a measured one.
    return platform::gameFrameTime(s.frameTime);
}

// Computed from the uncapped frame time and truncated: 0.016 gives 62; a zero or negative time
// gives 0.
int Engine::Timer_GetFPS() { return state().frameTime > 0 ? static_cast<int>(1.0f / state().frameTime) : 0; }

// Seeding affects only the generator; queued floats are returned regardless.
void Engine::Random_Seed(int seed) { state().random.seed(static_cast<std::uint32_t>(seed)); }

int Engine::Random_Int(int min, int max) { return state().random.nextInt(min, max); }

float Engine::Random_Float(float min, float max) {
    State& s = state();
    // Queued values bypass the generator entirely, so they do not advance its sequence.
    if (!s.randomFloats.empty()) {
        const float v = s.randomFloats.front();
        s.randomFloats.pop_front();
        return v;
    }
    return s.random.nextFloat(min, max);
}

bool Engine::Input_GetKeyState(int key) {
    // Keys never set read as up; find is used so that reading inserts nothing.
    auto it = state().keys.find(key);
    return it != state().keys.end() && it->second;
}

void Engine::Input_GetMousePos(float* x, float* y) {
    if (x) *x = state().mouseX;
    if (y) *y = state().mouseY;
}

void Engine::Input_SetMousePos(float x, float y) {
    record("Input_SetMousePos(%g, %g)", static_cast<double>(x), static_cast<double>(y));
    // Stored as given, so Input_GetMousePos returns exactly these values next.
    state().mouseX = x;
    state().mouseY = y;
}

void Engine::Input_SetPointerDrag(bool steering) { record("Input_SetPointerDrag(%d)", steering ? 1 : 0); }

int Engine::Input_GetMouseWheel() { return state().wheel; }

// The argument is ignored, and the scene always begins.
bool Engine::Gfx_BeginScene(std::uint32_t) {
    rec::Draw d{};
    d.kind = rec::Draw::BeginScene;
    recordDraw(d);
    return true;
}

void Engine::Gfx_EndScene() {
    rec::Draw d{};
    d.kind = rec::Draw::EndScene;
    recordDraw(d);
}

void Engine::Gfx_Clear(std::uint32_t color) {
    rec::Draw d{};
    d.kind = rec::Draw::Clear;
    d.color = color;
    recordDraw(d);
}

void Engine::Gfx_RenderLine(float x1, float y1, float x2, float y2, std::uint32_t color, float z) {
    rec::Draw d{};
    d.kind = rec::Draw::LineDraw;
    d.line = rec::Line{x1, y1, x2, y2, color, z};
    recordDraw(d);
}

void Engine::Gfx_RenderQuad(const Quad* quad) {
    // A null quad is dropped without being recorded.
    if (!quad) return;
    rec::Draw d{};
    d.kind = rec::Draw::QuadDraw;
    // The quad is copied, so the caller may reuse its Quad afterwards.
    d.quad = *quad;
    recordDraw(d);
}

namespace rec {

void reset() {
    State& s = state();
    // The reference count survives so held engines can still be released; everything else,
    // including the handle counter, returns to its initial value.
    const int refs = s.references;
    s = State{};
    s.references = refs;
}

const std::vector<Draw>& draws() { return state().draws; }

std::vector<Quad> quads() {
    std::vector<Quad> out;
    // Filtered from the draws in call order; the result is empty while recording is off.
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

std::vector<SoundCall> sounds(const std::string& op) {
    std::vector<SoundCall> out;
    for (const SoundCall& c : state().sounds)
        if (c.op == op) out.push_back(c);
    return out;
}

const std::vector<std::string>& calls() { return state().calls; }
const std::vector<std::string>& logLines() { return state().logs; }

// Only the records are cleared; resources, channels, fixtures and counters stay.
void clearRecords() {
    state().draws.clear();
    state().sounds.clear();
    state().calls.clear();
    state().logs.clear();
}

void setRecording(bool enabled) { state().recording = enabled; }

int references() { return state().references; }
// operator[] inserts an unset state as false or 0.
bool boolState(EngineBoolState st) { return state().bools[st]; }
int intState(EngineIntState st) { return state().ints[st]; }
std::string title() { return state().title; }
bool initiated() { return state().initiated; }
int shutdownCount() { return state().shutdowns; }

ChannelState channel(HChannel ch) {
    const auto* c = findChannel(ch);
    // An unknown channel yields a default ChannelState with pitch 1 and every other field zero or
    // false.
    return c ? *c : ChannelState{};
}

std::size_t liveTextures() { return state().textures.size(); }
std::size_t liveEffects() {
    return static_cast<std::size_t>(std::count_if(state().soundObjects.begin(), state().soundObjects.end(),
                                                  [](const auto& e) { return !e.second.isStream; }));
}
// Effects and streams share soundObjects, so the streams are the remainder once effects are
// counted.
std::size_t liveStreams() { return state().soundObjects.size() - liveEffects(); }
std::size_t liveChannels() {
    // Stopped channels stay stored until forgotten, so this count excludes them.
    return static_cast<std::size_t>(std::count_if(state().channels.begin(), state().channels.end(),
                                                  [](const auto& e) { return !e.second.stopped; }));
}
int fileReads() { return state().fileReads; }
void finishEffects() {
    // Streams and looping effects keep running.
    for (auto& [ch, c] : state().channels)
        if (!c.isStream && !c.loop) c.stopped = true;
}
void forgetStoppedChannels() {
    // Erasing a channel invalidates any pointer that findChannel returned for it.
    std::erase_if(state().channels, [](const auto& entry) { return entry.second.stopped; });
}
int liveResourceBlocks() { return state().liveBlocks; }
std::vector<std::string> packs() { return state().packs; }

void addFile(const std::string& name, std::vector<std::uint8_t> bytes) {
    // Normalised, so the fixture is found whichever slash the game uses.
    state().files[normalise(name)] = std::move(bytes);
}
void addTexture(const std::string& name, int width, int height) {
    state().fakeTextures[normalise(name)] = {width, height};
}
void addSound(const std::string& name) { state().fakeSounds[normalise(name)] = true; }
void setInitiateResult(bool ok) { state().initiateResult = ok; }
void setRealFiles(bool enabled) { state().realFiles = enabled; }

// A key stays in this state until it is set again; keys never set read as up.
void setKey(int key, bool down) { state().keys[key] = down; }
void setMouse(float x, float y) {
    // Stored as given, so Input_GetMousePos returns exactly these values.
    state().mouseX = x;
    state().mouseY = y;
}
void setWheel(int notches) { state().wheel = notches; }

void queueFrameTimes(const std::vector<float>& times) {
    state().frameTimes.insert(state().frameTimes.end(), times.begin(), times.end());
}
void setFrameTime(float dt) {
    // Any queued times are dropped, so dt applies from the next Timer_GetDelta onward.
    state().frameTimes.clear();
    state().frameTime = dt;
}
void queueRandomFloats(const std::vector<float>& values) {
    // Values are appended after any still queued and returned whatever range Random_Float asks
    // for.
    state().randomFloats.insert(state().randomFloats.end(), values.begin(), values.end());
}
void setMaxFrames(long frames) { state().maxFrames = frames; }
long framesRun() { return state().framesRun; }
void setFrameHook(void (*hook)(long, void*), void* user) {
    // Replaces any earlier hook; the user pointer is passed back unchanged on every frame.
    state().frameHook = hook;
    state().frameHookUser = user;
}

}  // namespace rec
