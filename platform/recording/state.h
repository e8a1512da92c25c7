// What the recording engine's files share: its one state object (scripted input and time,
// fixtures, loaded objects, recorded calls) and the helpers that record calls and read
// files. Internal to platform/recording.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/engine_random.h"
#include "common/named_cache.h"
#include "core/frame_clock.h"
#include "core/frame_feed.h"
#include "input/pointer.h"
#include "input/record.h"
#include "recording.h"

namespace recording {

struct TextureEntry {
    std::string name;
    int width = 0;
    int height = 0;
    int refs = 0;
};

struct SoundEntry {
    std::string name;
    bool isStream = false;
    int refs = 0;
};

struct State {
    int references = 0;
    bool initiated = false;
    bool initiateResult = true;
    int shutdowns = 0;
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

    std::map<std::string, std::vector<std::uint8_t>> files;
    std::map<std::string, std::pair<int, int>> fakeTextures;
    std::map<std::string, bool> fakeSounds;
    std::vector<std::string> packs;
    int fileReads = 0;
    int liveBlocks = 0;
    bool realFiles = true;

    std::uint32_t nextHandle = 1;
    std::map<HTexture, TextureEntry> textures;
    std::map<std::uint32_t, SoundEntry> soundObjects;  // effects and streams
    std::map<HChannel, rec::ChannelState> channels;

    // The scripted keys and wheel, in the record the real engines hand the game: keys stay
    // held and the wheel stays turned until the test changes them. The pointer is the input
    // room's own, so the game reads it as on the real engines: in whole pixels, held to the
    // picture.
    input::InputRecord input;
    input::GamePointer pointer;
    // Scripted frame lengths, played on the core's frame clock: one frame time a frame.
    std::deque<float> frameTimes;
    float frameTime = 0.01f;
    double clockSeconds = 0.0;
    core::FrameClock clock;
    std::deque<float> randomFloats;
    platform::EngineRandom random;
    long maxFrames = 100000;
    long framesRun = 0;
    void (*frameHook)(long, void*) = nullptr;
    void* frameHookUser = nullptr;
    // A replay's recorder or player, and the time and input of the game frame it fed (a
    // player puts its own in place of the script's).
    core::FrameFeed* feed = nullptr;
    std::optional<float> fedSeconds;
    std::optional<input::InputRecord> fed;
};

State& state();
// File names as the real engines file them: '\' separates folders like '/'.
inline std::string normalise(std::string name) { return platform::normaliseName(std::move(name)); }

// Formats one line of the engine call record, printf-style.
std::string formatCall(const char* format, ...) __attribute__((format(printf, 1, 2)));
template <typename... Args>
void record(const char* format, Args... args) {
    if (state().recording) state().calls.push_back(formatCall(format, args...));
}
void recordPlain(const char* text);
void recordDraw(const rec::Draw& draw);
void recordSound(const rec::SoundCall& call);
// A fixture, or else a real file relative to the working folder (while real files are on).
bool readFile(const std::string& name, std::vector<std::uint8_t>& out);
// Handles count up from 1, shared by every kind of object.
std::uint32_t newHandle();
// The state of a channel played and not forgotten; null for any other handle.
rec::ChannelState* findChannel(HChannel channel);

}  // namespace recording
