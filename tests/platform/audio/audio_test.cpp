// Sound on the desktop engine, read back from OpenAL (the null output device stands in for
// a sound card and plays in real time).
#include <AL/al.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/away.h"
#include "desktop/subsystems.h"
#include "engine.h"
#include "fixtures.h"
#include "range_cases.h"

namespace fs = std::filesystem;

namespace {

struct SoundFiles {
    fs::path root = fixtures::makeTempFolder();
    bool ok = true;

    SoundFiles() {
        const auto mp3 = [&](const char* name, int rate, int channels, double seconds) {
            const fs::path wav = root / (std::string(name) + ".wav");
            fixtures::writeTone(wav, rate, channels, seconds, 440, 0.5);
            ok = ok && fixtures::encodeMp3(wav, root / (std::string(name) + ".mp3"));
        };
        mp3("short", 22050, 1, 0.2);
        mp3("long", 44100, 1, 1.0);
        mp3("music", 44100, 2, 3.0);
        mp3("loop", 44100, 1, 0.3);
        // No samples at all: the MP3 holds only the encoder's padding, and decodes to nothing.
        mp3("soundless", 44100, 1, 0.0);
        // A track whose second half has another sample rate, as two MP3 files joined.
        mp3("first", 44100, 1, 0.4);
        mp3("second", 22050, 1, 0.4);
        fixtures::writeFile(root / "ratechange.mp3",
                            fixtures::readFile(root / "first.mp3") + fixtures::readFile(root / "second.mp3"));
        fixtures::writeTone(root / "stereo.wav", 44100, 2, 0.2, 440, 0.5);
        fixtures::writeFile(root / "Sub/Nested.mp3", fixtures::readFile(root / "short.mp3"));
        fixtures::writeFile(root / "noise.mp3", fixtures::noise(20000, 11));
        fixtures::writeFile(root / "empty.mp3", "");
        fixtures::writeFile(root / "cut.mp3", fixtures::readFile(root / "music.mp3").substr(0, 200));
        fixtures::writeFile(root / "cut.wav", fixtures::readFile(root / "short.wav").substr(0, 30));
        std::string badFormat = fixtures::readFile(root / "short.wav");
        badFormat[20] = 0x55;  // format tag 0x55 is MP3-in-WAV, which SDL refuses
        fixtures::writeFile(root / "badformat.wav", badFormat);
    }
    ~SoundFiles() { fs::remove_all(root); }
};

SoundFiles& files() {
    static SoundFiles f;
    return f;
}

ALint intOf(HChannel channel, ALenum what) {
    ALint value = -1;
    alGetSourcei(desktop::channelSource(channel), what, &value);
    return value;
}

float floatOf(HChannel channel, ALenum what) {
    ALfloat value = -1;
    alGetSourcef(desktop::channelSource(channel), what, &value);
    return value;
}

// Runs engine frames (the music refill and the reaper) for a while of real time.
void runFrames(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        desktop::audioFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Runs frames until `done` holds; false after 5 seconds.
template <typename F>
bool runFramesUntil(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        runFrames(0.005);
    }
    return done();
}

// An IMA ADPCM WAV of `blocks` silent mono blocks of 1024 bytes, 2041 samples each: it
// decodes to four times its size. With `laterFormat`, a second 16-byte format chunk of a
// tag no decoder knows follows the data; the sound is decoded with the first.
std::string imaAdpcmWav(std::uint32_t blocks, bool laterFormat = false) {
    std::string out;
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    const std::uint32_t data = blocks * 1024;
    out += "RIFF";
    put(4 + 28 + 8 + data + 8 + (laterFormat ? 24 : 0), 4);
    out += "WAVEfmt ";
    put(20, 4);
    for (const std::uint32_t v : {0x11u, 1u}) put(v, 2);
    put(22050, 4);
    put(22050 * 1024 / 2041, 4);
    for (const std::uint32_t v : {1024u, 4u, 2u, 2041u}) put(v, 2);
    out += "data";
    put(data, 4);
    out.append(data, '\0');
    if (laterFormat) {
        out += "fmt ";
        put(16, 4);
        for (const std::uint32_t v : {0x7777u, 1u}) put(v, 2);
        for (const std::uint32_t v : {22050u, 44100u}) put(v, 4);
        for (const std::uint32_t v : {2u, 16u}) put(v, 2);
    }
    return out;
}

// How much SDL has allocated at most since `start`, through its own memory functions.
struct SdlAllocations {
    static inline std::atomic<long long> now{0};
    static inline std::atomic<long long> peak{0};
    static inline SDL_malloc_func realMalloc;
    static inline SDL_calloc_func realCalloc;
    static inline SDL_realloc_func realRealloc;
    static inline SDL_free_func realFree;

    static void grew(void* block) {
        if (!block) return;
        const long long n = now += static_cast<long long>(malloc_usable_size(block));
        long long p = peak;
        while (n > p && !peak.compare_exchange_weak(p, n)) {
        }
    }
    static void* countedMalloc(size_t size) {
        void* block = realMalloc(size);
        grew(block);
        return block;
    }
    static void* countedCalloc(size_t count, size_t size) {
        void* block = realCalloc(count, size);
        grew(block);
        return block;
    }
    static void* countedRealloc(void* block, size_t size) {
        if (block) now -= static_cast<long long>(malloc_usable_size(block));
        void* grown = realRealloc(block, size);
        grew(grown ? grown : block);
        return grown;
    }
    static void countedFree(void* block) {
        if (block) now -= static_cast<long long>(malloc_usable_size(block));
        realFree(block);
    }

    SdlAllocations() {
        SDL_GetMemoryFunctions(&realMalloc, &realCalloc, &realRealloc, &realFree);
        SDL_SetMemoryFunctions(countedMalloc, countedCalloc, countedRealloc, countedFree);
        peak = now.load();
    }
    ~SdlAllocations() { SDL_SetMemoryFunctions(realMalloc, realCalloc, realRealloc, realFree); }
    long long peakGrowth() const { return peak - start; }
    long long start = now.load();
};

class Audio : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        previous = fs::current_path();
        fs::current_path(files().root);
        engine = engineCreate(ENGINE_VERSION);
        engine->System_SetState(STATE_WINDOWED, true);
        initiated = engine->System_Initiate();
    }
    static void TearDownTestSuite() {
        engine->System_Shutdown();
        engine->Release();
        fs::current_path(previous);
    }
    void SetUp() override {
        ASSERT_TRUE(files().ok) << "lame is needed to make the fixtures";
        ASSERT_TRUE(initiated);
    }
    static Engine* engine;
    static bool initiated;
    static fs::path previous;
};
Engine* Audio::engine = nullptr;
bool Audio::initiated = false;
fs::path Audio::previous;

TEST_F(Audio, EffectsDecodeMp3AndWav) {
    const std::string wav = fixtures::readFile(files().root / "stereo.wav");
    struct Case {
        const char* name;
        HEffect effect;
    };
    const std::vector<Case> cases = {
        {"short.mp3", engine->Effect_Load("short.mp3")},
        {"short.wav", engine->Effect_Load("short.wav")},
        {"stereo.wav", engine->Effect_Load("stereo.wav")},
        {"Sub\\Nested.mp3", engine->Effect_Load("Sub\\Nested.mp3")},
        {"stereo.wav in memory", engine->Effect_Load(wav.data(), static_cast<std::uint32_t>(wav.size()))},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.effect, 0u) << c.name;
        const HChannel channel = engine->Effect_Play(c.effect);
        ASSERT_NE(channel, 0u) << c.name;
        EXPECT_EQ(intOf(channel, AL_SOURCE_STATE), AL_PLAYING) << c.name;
        EXPECT_TRUE(engine->Channel_IsPlaying(channel)) << c.name;
        engine->Channel_Stop(channel);
        engine->Effect_Free(c.effect);
    }
}

TEST_F(Audio, BadSoundsGiveZeroAndALogLine) {
    for (const char* name : {"missing.mp3", "noise.mp3", "empty.mp3", "cut.mp3", "cut.wav", "badformat.wav",
                             "Sub\\Missing.wav"}) {
        testing::internal::CaptureStderr();
        const HEffect effect = engine->Effect_Load(name);
        const std::string effectLog = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        const HStream stream = engine->Stream_Load(name);
        const std::string streamLog = testing::internal::GetCapturedStderr();
        EXPECT_EQ(effect, 0u) << name;
        EXPECT_EQ(stream, 0u) << name;
        EXPECT_NE(effectLog.find(name), std::string::npos) << name << ": " << effectLog;
        EXPECT_NE(streamLog.find(name), std::string::npos) << name << ": " << streamLog;
    }
}

// An effect that would decode to more than 32 MB is refused from its headers, before SDL
// decodes (and allocates) anything for it; one that fits still plays. A format chunk after
// the data hides nothing: the size is judged by the format the sound is decoded with.
TEST_F(Audio, WavTooLongForAnEffectIsRefusedBeforeDecoding) {
    struct Case {
        const char* name;
        std::uint32_t blocks;
        bool laterFormat;
        bool loads;
    };
    // 9,000 blocks are 9 MB of file and 36.7 MB of samples.
    for (const Case& c :
         {Case{"adpcm-small.wav", 20, false, true}, Case{"adpcm-long.wav", 9000, false, false},
          Case{"adpcm-small-two-formats.wav", 20, true, true},
          Case{"adpcm-long-two-formats.wav", 9000, true, false}}) {
        fixtures::writeFile(files().root / c.name, imaAdpcmWav(c.blocks, c.laterFormat));
        testing::internal::CaptureStderr();
        SdlAllocations sdl;
        const HEffect effect = engine->Effect_Load(c.name);
        const long long grown = sdl.peakGrowth();
        const std::string log = testing::internal::GetCapturedStderr();
        std::printf("%s: SDL allocated at most %lld bytes\n", c.name, grown);
        EXPECT_EQ(effect != 0, c.loads) << c.name << ": " << log;
        if (c.loads) {
            EXPECT_EQ(intOf(engine->Effect_Play(effect), AL_SOURCE_STATE), AL_PLAYING) << c.name;
        } else {
            EXPECT_NE(log.find("too long for an effect"), std::string::npos) << log;
            EXPECT_LT(grown, 1 << 20) << c.name << ": SDL decoded it";
        }
        engine->Effect_Free(effect);
    }
}

TEST_F(Audio, SameNameIsCachedAndCounted) {
    const HEffect first = engine->Effect_Load("Sub/Nested.mp3");
    const HEffect second = engine->Effect_Load("Sub\\Nested.mp3");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(second, first);
    engine->Effect_Free(first);
    EXPECT_NE(engine->Effect_Play(second), 0u) << "one reference is still held";
    engine->Effect_Free(second);
    EXPECT_EQ(engine->Effect_Play(second), 0u) << "the last reference is gone";

    const HStream music = engine->Stream_Load("music.mp3");
    EXPECT_EQ(engine->Stream_Load("music.mp3"), music);
    engine->Stream_Free(music);
    EXPECT_NE(engine->Stream_Play(music, false), 0u);
    engine->Stream_Free(music);
    EXPECT_EQ(engine->Stream_Play(music, false), 0u);
}

// Volume 100 is the sound's own level; above it the gain grows on (130 -> 1.3) up to 2,
// which the source's maximum gain lets through.
TEST_F(Audio, PlayExSetsGainPanPitchAndLoop) {
    const HEffect effect = engine->Effect_Load("long.mp3");
    struct Case {
        int volume, pan;
        float pitch;
        bool loop;
        float gain, x, appliedPitch;
    };
    const Case cases[] = {
        {100, 0, 1.0f, false, 1.0f, 0.0f, 1.0f},      {0, 0, 1.0f, true, 0.0f, 0.0f, 1.0f},
        {50, -100, 0.5f, false, 0.5f, -1.0f, 0.5f},   {75, 100, 2.0f, true, 0.75f, 1.0f, 2.0f},
        {130, 50, 3.0f, false, 1.3f, 0.5f, 3.0f},     {-20, -300, 0.0f, false, 0.0f, -1.0f, 0.1f},
        {1000, 300, 50.0f, false, 2.0f, 1.0f, 10.0f},
    };
    for (const Case& c : cases) {
        const HChannel channel = engine->Effect_PlayEx(effect, c.volume, c.pan, c.pitch, c.loop);
        ASSERT_NE(channel, 0u) << c.volume;
        EXPECT_FLOAT_EQ(floatOf(channel, AL_GAIN), c.gain) << c.volume;
        EXPECT_GE(floatOf(channel, AL_MAX_GAIN), c.gain) << c.volume;
        EXPECT_FLOAT_EQ(floatOf(channel, AL_PITCH), c.appliedPitch) << c.pitch;
        EXPECT_EQ(intOf(channel, AL_LOOPING), c.loop ? AL_TRUE : AL_FALSE);
        ALfloat position[3] = {};
        alGetSourcefv(desktop::channelSource(channel), AL_POSITION, position);
        EXPECT_NEAR(position[0], c.x, 1e-6) << c.pan;
        engine->Channel_Stop(channel);
    }
    engine->Effect_Free(effect);
}

// The same table as every engine: what a channel's source plays at, whether the values came
// with the play or were set on the channel afterwards, for effects and music alike.
TEST_F(Audio, VolumePanAndPitchFollowTheEnginesRanges) {
    const HEffect effect = engine->Effect_Load("long.mp3");
    const HStream music = engine->Stream_Load("music.mp3");
    ASSERT_NE(effect, 0u);
    ASSERT_NE(music, 0u);
    for (const range_cases::RangeCase& r : range_cases::kCases) {
        const std::string what = "volume " + std::to_string(r.volume) + ", pan " + std::to_string(r.pan) +
                                 ", pitch " + std::to_string(r.pitch);
        const float gain = static_cast<float>(r.heldVolume) / 100.0f;
        const HChannel played = engine->Effect_PlayEx(effect, r.volume, r.pan, r.pitch, false);
        const HChannel set = engine->Effect_PlayEx(effect);
        engine->Channel_SetVolume(set, r.volume);
        engine->Channel_SetPanning(set, r.pan);
        engine->Channel_SetPitch(set, r.pitch);
        for (const HChannel channel : {played, set}) {
            ASSERT_NE(channel, 0u) << what;
            EXPECT_FLOAT_EQ(floatOf(channel, AL_GAIN), gain) << what;
            EXPECT_GE(floatOf(channel, AL_MAX_GAIN), gain) << what;
            EXPECT_FLOAT_EQ(floatOf(channel, AL_PITCH), r.heldPitch) << what;
            ALfloat position[3] = {};
            alGetSourcefv(desktop::channelSource(channel), AL_POSITION, position);
            EXPECT_NEAR(position[0], static_cast<float>(r.heldPan) / 100.0f, 1e-6) << what;
            engine->Channel_Stop(channel);
        }
        const HChannel song = engine->Stream_Play(music, false, r.volume);
        ASSERT_NE(song, 0u) << what;
        EXPECT_FLOAT_EQ(floatOf(song, AL_GAIN), gain) << what;
        engine->Channel_SetVolume(song, 100);
        EXPECT_FLOAT_EQ(floatOf(song, AL_GAIN), 1.0f) << what;
        engine->Channel_SetVolume(song, r.volume);
        EXPECT_FLOAT_EQ(floatOf(song, AL_GAIN), gain) << what;
        engine->Channel_Stop(song);
    }
    engine->Effect_Free(effect);
    engine->Stream_Free(music);
}

TEST_F(Audio, EffectChannelPausesResumesAndRewinds) {
    const HEffect effect = engine->Effect_Load("long.mp3");
    const HChannel channel = engine->Effect_PlayEx(effect, 100, 0, 1.0f, true);
    ASSERT_TRUE(runFramesUntil([&] { return engine->Channel_GetPos(channel) > 0.2f; }));

    engine->Channel_Pause(channel);
    EXPECT_EQ(intOf(channel, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_FALSE(engine->Channel_IsPlaying(channel));
    const float pausedAt = engine->Channel_GetPos(channel);
    runFrames(0.1);
    EXPECT_FLOAT_EQ(engine->Channel_GetPos(channel), pausedAt) << "a paused channel keeps its place";

    engine->Channel_SetPos(channel, 0.0f);
    EXPECT_LT(engine->Channel_GetPos(channel), 0.01f);
    EXPECT_EQ(intOf(channel, AL_SOURCE_STATE), AL_PAUSED) << "rewinding keeps it paused";

    engine->Channel_Resume(channel);
    EXPECT_EQ(intOf(channel, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_TRUE(engine->Channel_IsPlaying(channel));

    engine->Channel_SetVolume(channel, 60);
    engine->Channel_SetPitch(channel, 3.0f);
    engine->Channel_SetPanning(channel, -50);
    EXPECT_FLOAT_EQ(floatOf(channel, AL_GAIN), 0.6f);
    EXPECT_FLOAT_EQ(floatOf(channel, AL_PITCH), 3.0f);
    ALfloat position[3] = {};
    alGetSourcefv(desktop::channelSource(channel), AL_POSITION, position);
    EXPECT_FLOAT_EQ(position[0], -0.5f);

    // A looping effect wraps around instead of ending: at pitch 3 the second-long sound
    // comes round within half a second.
    float last = engine->Channel_GetPos(channel);
    bool wrapped = false;
    ASSERT_TRUE(runFramesUntil([&] {
        const float now = engine->Channel_GetPos(channel);
        wrapped = wrapped || now < last;
        last = now;
        return wrapped;
    }));
    EXPECT_TRUE(engine->Channel_IsPlaying(channel));
    engine->Effect_Free(effect);
    EXPECT_FALSE(engine->Channel_IsPlaying(channel)) << "freeing the effect stops its channels";
}

TEST_F(Audio, FinishedEffectChannelsAreReaped) {
    const HEffect effect = engine->Effect_Load("short.mp3");
    const HChannel channel = engine->Effect_Play(effect);
    ASSERT_NE(desktop::channelSource(channel), 0u);
    ASSERT_TRUE(runFramesUntil([&] { return !engine->Channel_IsPlaying(channel); }));
    desktop::audioFrame();
    EXPECT_EQ(desktop::channelSource(channel), 0u) << "the finished channel is gone";
    engine->Channel_Resume(channel);
    engine->Channel_SetPos(channel, 0.0f);
    EXPECT_FALSE(engine->Channel_IsPlaying(channel));
    engine->Effect_Free(effect);
}

// Sources are limited: a burst of sounds gets as many as there are and then 0 with a log
// line; once they have finished their sources serve new sounds, even before a frame reaps
// them.
TEST_F(Audio, SourcesAreBoundedAndReused) {
    const HEffect effect = engine->Effect_Load("short.mp3");
    std::vector<HChannel> burst;
    std::set<ALuint> sources;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 100; ++i) burst.push_back(engine->Effect_Play(effect));
    const std::string log = testing::internal::GetCapturedStderr();
    for (HChannel c : burst)
        if (c) sources.insert(desktop::channelSource(c));
    const std::size_t played = sources.size();
    std::printf("%zu sources for a burst of %zu sounds\n", played, burst.size());
    EXPECT_GE(played, 16u);
    EXPECT_LT(played, burst.size());
    EXPECT_EQ(burst.back(), 0u);
    EXPECT_NE(log.find("busy"), std::string::npos) << log;

    ASSERT_TRUE(runFramesUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::none_of(burst.begin(), burst.end(),
                            [&](HChannel c) { return engine->Channel_IsPlaying(c); });
    }));
    for (int i = 0; i < 100; ++i) {
        const HChannel c = engine->Effect_Play(effect);
        ASSERT_NE(c, 0u) << i;
        sources.insert(desktop::channelSource(c));
        engine->Channel_Stop(c);
    }
    EXPECT_EQ(sources.size(), played) << "no source beyond the first burst's was made";
    engine->Effect_Free(effect);
}

TEST_F(Audio, StaleChannelHandlesAreIgnored) {
    const HEffect effect = engine->Effect_Load("long.mp3");
    const HChannel old = engine->Effect_PlayEx(effect, 100, 0, 1.0f, true);
    engine->Channel_Stop(old);
    const HChannel fresh = engine->Effect_PlayEx(effect, 100, 0, 1.0f, true);
    ASSERT_NE(fresh, old);
    EXPECT_EQ(desktop::channelSource(old), 0u);

    engine->Channel_Pause(old);
    engine->Channel_SetVolume(old, 0);
    engine->Channel_SetPitch(old, 2.0f);
    engine->Channel_SetPos(old, 0.5f);
    engine->Channel_Stop(old);
    EXPECT_FALSE(engine->Channel_IsPlaying(old));
    EXPECT_EQ(engine->Channel_GetPos(old), 0.0f);
    EXPECT_EQ(intOf(fresh, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_FLOAT_EQ(floatOf(fresh, AL_GAIN), 1.0f);
    EXPECT_FLOAT_EQ(floatOf(fresh, AL_PITCH), 1.0f);

    // Handle 0 everywhere.
    EXPECT_EQ(engine->Effect_Play(0), 0u);
    EXPECT_EQ(engine->Effect_PlayEx(0, 50), 0u);
    EXPECT_EQ(engine->Stream_Play(0, true, 50), 0u);
    engine->Channel_Pause(0);
    engine->Channel_Resume(0);
    engine->Channel_SetPos(0, 0.0f);
    engine->Channel_SetVolume(0, 60);
    engine->Channel_SetPitch(0, 2.0f);
    engine->Channel_SetPanning(0, 10);
    engine->Channel_Stop(0);
    engine->Effect_Free(0);
    engine->Stream_Free(0);
    EXPECT_FALSE(engine->Channel_IsPlaying(0));

    // A freed effect's handle doesn't reach the effect loaded after it.
    engine->Effect_Free(effect);
    const HEffect next = engine->Effect_Load("short.mp3");
    engine->Effect_Free(effect);
    EXPECT_NE(engine->Effect_Play(next), 0u);
    engine->Effect_Free(next);
}

TEST_F(Audio, MusicStreamsThroughARingOfBuffers) {
    const HStream music = engine->Stream_Load("music.mp3");
    ASSERT_NE(music, 0u);
    const HChannel channel = engine->Stream_Play(music, false, 50);
    ASSERT_NE(channel, 0u);
    EXPECT_FLOAT_EQ(floatOf(channel, AL_GAIN), 0.5f);
    EXPECT_EQ(intOf(channel, AL_SOURCE_STATE), AL_PLAYING);
    const ALint ring = intOf(channel, AL_BUFFERS_QUEUED);
    EXPECT_GE(ring, 2);
    EXPECT_LE(ring, 8);

    // A second of play takes more than the ring holds: buffers are refilled as they drain.
    runFrames(1.0);
    EXPECT_EQ(intOf(channel, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(intOf(channel, AL_BUFFERS_QUEUED), ring);
    EXPECT_NEAR(engine->Channel_GetPos(channel), 1.0f, 0.25f);

    // Played to its end without looping, it stops and its channel goes.
    ASSERT_TRUE(runFramesUntil([&] { return !engine->Channel_IsPlaying(channel); }));
    desktop::audioFrame();
    EXPECT_EQ(desktop::channelSource(channel), 0u);
    engine->Stream_Free(music);
}

TEST_F(Audio, MusicLoopsWithoutAGap) {
    const HStream music = engine->Stream_Load("loop.mp3");
    const HChannel channel = engine->Stream_Play(music, true, 100);
    // The 0.3 s track comes round several times; the source never runs dry meanwhile.
    float last = 0.0f;
    int wraps = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    while (std::chrono::steady_clock::now() < end) {
        runFrames(0.02);
        ASSERT_EQ(intOf(channel, AL_SOURCE_STATE), AL_PLAYING);
        const float now = engine->Channel_GetPos(channel);
        EXPECT_LT(now, 0.31f);
        if (now < last) ++wraps;
        last = now;
    }
    EXPECT_GE(wraps, 2);
    engine->Stream_Free(music);
}

// A looping track that yields no sound at all comes out empty on every pass: playing,
// refilling and seeking it return at once rather than going round it for ever.
TEST_F(Audio, LoopingMusicWithNoSoundDoesNotSpin) {
    const HStream music = engine->Stream_Load("soundless.mp3");
    ASSERT_NE(music, 0u) << "the file has a format, only no samples";
    // A spinning frame never returns: the watchdog ends the program with a message instead.
    static std::atomic<bool> returned{false};
    std::thread([] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!returned && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (returned) return;
        std::fprintf(stderr, "The looping track with no sound did not return within 20 s\n");
        std::abort();
    }).detach();
    const HChannel channel = engine->Stream_Play(music, true, 100);
    for (int frame = 0; frame < 3; ++frame) desktop::audioFrame();
    engine->Channel_SetPos(channel, 10.0f);
    const float position = engine->Channel_GetPos(channel);
    desktop::audioFrame();
    returned = true;
    EXPECT_NE(channel, 0u);
    EXPECT_EQ(position, 0.0f);
    EXPECT_FALSE(engine->Channel_IsPlaying(channel));
    engine->Stream_Free(music);
}

// A track whose sample rate changes half-way: a looping channel goes round its first part
// again and keeps playing, a channel that does not loop ends there.
TEST_F(Audio, MusicWithARateChangeMidFile) {
    const HStream music = engine->Stream_Load("ratechange.mp3");
    ASSERT_NE(music, 0u);
    const HChannel looping = engine->Stream_Play(music, true, 100);
    const HChannel once = engine->Stream_Play(music, false, 100);
    ASSERT_NE(looping, 0u);
    ASSERT_NE(once, 0u);
    float last = 0.0f;
    int wraps = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        runFrames(0.02);
        ASSERT_EQ(intOf(looping, AL_SOURCE_STATE), AL_PLAYING);
        ASSERT_TRUE(engine->Channel_IsPlaying(looping));
        const float now = engine->Channel_GetPos(looping);
        EXPECT_LT(now, 0.45f);
        if (now < last) ++wraps;
        last = now;
    }
    EXPECT_GE(wraps, 2);
    EXPECT_FALSE(engine->Channel_IsPlaying(once));
    EXPECT_EQ(desktop::channelSource(once), 0u) << "the channel that does not loop ended and went";
    engine->Stream_Free(music);
}

TEST_F(Audio, MusicPausesResumesAndRewinds) {
    const HStream music = engine->Stream_Load("music.mp3");
    const HChannel channel = engine->Stream_Play(music, true, 50);
    ASSERT_TRUE(runFramesUntil([&] { return engine->Channel_GetPos(channel) > 0.5f; }));

    engine->Channel_Pause(channel);
    EXPECT_EQ(intOf(channel, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_FALSE(engine->Channel_IsPlaying(channel));
    const float pausedAt = engine->Channel_GetPos(channel);
    runFrames(0.2);
    EXPECT_FLOAT_EQ(engine->Channel_GetPos(channel), pausedAt);

    engine->Channel_Resume(channel);
    EXPECT_EQ(intOf(channel, AL_SOURCE_STATE), AL_PLAYING);
    runFrames(0.1);
    EXPECT_GT(engine->Channel_GetPos(channel), pausedAt);

    engine->Channel_SetPos(channel, 0.0f);
    EXPECT_LT(engine->Channel_GetPos(channel), 0.05f);
    EXPECT_EQ(intOf(channel, AL_SOURCE_STATE), AL_PLAYING);

    runFrames(0.3);
    engine->Channel_Pause(channel);
    engine->Channel_SetPos(channel, 0.0f);
    EXPECT_EQ(intOf(channel, AL_SOURCE_STATE), AL_PAUSED) << "rewinding keeps it paused";
    EXPECT_LT(engine->Channel_GetPos(channel), 0.01f);
    runFrames(0.1);
    EXPECT_LT(engine->Channel_GetPos(channel), 0.01f);
    engine->Channel_Resume(channel);
    ASSERT_TRUE(runFramesUntil([&] { return engine->Channel_GetPos(channel) > 0.1f; }));

    engine->Channel_SetPos(channel, 2.0f);
    EXPECT_NEAR(engine->Channel_GetPos(channel), 2.0f, 0.05f);
    engine->Stream_Free(music);
    EXPECT_FALSE(engine->Channel_IsPlaying(channel)) << "freeing the music stops its channels";
}

// While the player is away every sounding channel pauses, music included, and goes on from
// where it was on the return; a channel the game had paused itself stays paused.
TEST_F(Audio, SoundPausesWhileThePlayerIsAwayAndGoesOnWhereItWas) {
    const HEffect effect = engine->Effect_Load("long.mp3");  // a second long
    const HStream music = engine->Stream_Load("music.mp3");  // three seconds long
    const HChannel looping = engine->Effect_PlayEx(effect, 100, 0, 1.0f, true);
    const HChannel song = engine->Stream_Play(music, true, 50);
    const HChannel pausedByGame = engine->Effect_PlayEx(effect, 100, 0, 1.0f, true);
    engine->Channel_Pause(pausedByGame);
    ASSERT_TRUE(runFramesUntil([&] { return engine->Channel_GetPos(song) > 0.2f; }));
    const ALuint sources[3] = {desktop::channelSource(looping), desktop::channelSource(song),
                               desktop::channelSource(pausedByGame)};
    const char* const names[3] = {"looping effect", "music", "effect paused by the game"};

    engine->System_SetState(STATE_FPS, 100);
    away::Trip trip;
    float before[2] = {}, after[2] = {};
    ALint stateAway[3] = {}, offsetAway[3] = {}, offsetLater[3] = {}, stateBack[3] = {};
    bool playingBack[3] = {};
    trip.inLastFrame = [&] {
        before[0] = engine->Channel_GetPos(looping);
        before[1] = engine->Channel_GetPos(song);
    };
    // From the watcher's thread only OpenAL itself is asked.
    trip.whileAway = [&] {
        for (int i = 0; i < 3; ++i) {
            alGetSourcei(sources[i], AL_SOURCE_STATE, &stateAway[i]);
            alGetSourcei(sources[i], AL_SAMPLE_OFFSET, &offsetAway[i]);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int i = 0; i < 3; ++i) alGetSourcei(sources[i], AL_SAMPLE_OFFSET, &offsetLater[i]);
    };
    trip.firstFrameBack = [&] {
        after[0] = engine->Channel_GetPos(looping);
        after[1] = engine->Channel_GetPos(song);
        const HChannel channels[3] = {looping, song, pausedByGame};
        for (int i = 0; i < 3; ++i) {
            alGetSourcei(sources[i], AL_SOURCE_STATE, &stateBack[i]);
            playingBack[i] = engine->Channel_IsPlaying(channels[i]);
        }
    };
    const away::Seen seen = away::takeTrip(engine, trip);
    ASSERT_TRUE(seen.cameBack);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stateAway[i], AL_PAUSED) << names[i];
        EXPECT_EQ(offsetLater[i], offsetAway[i]) << names[i] << " moved on while away";
        EXPECT_EQ(stateBack[i], i < 2 ? AL_PLAYING : AL_PAUSED) << names[i];
        EXPECT_EQ(playingBack[i], i < 2) << names[i];
    }
    // Away for more than half a second; back, each is where it was, give or take the
    // frame before leaving and the one after the return. Looping sounds may have come round.
    const double lengths[2] = {1.0, 3.0};
    for (int i = 0; i < 2; ++i) {
        const double moved = std::fmod(after[i] - before[i] + lengths[i], lengths[i]);
        EXPECT_LT(moved, 0.1) << names[i] << ": from " << before[i] << " s to " << after[i] << " s";
    }

    // The game's own resume still works.
    engine->Channel_Resume(pausedByGame);
    EXPECT_EQ(intOf(pausedByGame, AL_SOURCE_STATE), AL_PLAYING);
    engine->Effect_Free(effect);
    engine->Stream_Free(music);
}

// Like the game, frees sounds from a static destructor at exit, after the engine's own
// statics would have gone (this object is built before the engine is first used).
struct FreedAtExit {
    std::vector<HEffect> effects;
    std::vector<HStream> streams;
    ~FreedAtExit() {
        Engine* engine = engineCreate(ENGINE_VERSION);
        for (HEffect e : effects) engine->Effect_Free(e);
        for (HStream s : streams) engine->Stream_Free(s);
        engine->Release();
    }
} freedAtExit;

// After System_Shutdown and after the last Release, freeing what was loaded is harmless
// and the handles are stale.
TEST(AudioLifetime, FreeingAfterShutdownAndRelease) {
    ASSERT_TRUE(files().ok);
    const fs::path previous = fs::current_path();
    fs::current_path(files().root);
    Engine* engine = engineCreate(ENGINE_VERSION);
    engine->System_SetState(STATE_WINDOWED, true);
    ASSERT_TRUE(engine->System_Initiate());
    HEffect effect = engine->Effect_Load("short.mp3");
    HStream music = engine->Stream_Load("music.mp3");
    const HChannel looping = engine->Effect_PlayEx(effect, 100, 0, 1.0f, true);
    const HChannel playing = engine->Stream_Play(music, true, 50);
    ASSERT_NE(looping, 0u);
    ASSERT_NE(playing, 0u);

    engine->System_Shutdown();
    EXPECT_FALSE(engine->Channel_IsPlaying(looping));
    EXPECT_FALSE(engine->Channel_IsPlaying(playing));
    engine->System_Shutdown();
    engine->Effect_Free(effect);
    engine->Stream_Free(music);
    EXPECT_EQ(engine->Effect_Play(effect), 0u);
    EXPECT_EQ(engine->Stream_Play(music, true), 0u);

    effect = engine->Effect_Load("short.mp3");
    music = engine->Stream_Load("music.mp3");
    freedAtExit.effects = {engine->Effect_Load("long.mp3"), engine->Effect_Load("stereo.wav")};
    freedAtExit.streams = {engine->Stream_Load("loop.mp3")};
    Engine* last = engine;
    engine->Release();
    last->Effect_Free(effect);
    last->Stream_Free(music);
    fs::current_path(previous);
}

}  // namespace
