// The recording engine is what every unit test stands on: check that it records what it
// is given and answers from its script.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "audio/range_cases.h"
#include "recording.h"
#include "services.h"

namespace {

// Each test starts with one initiated engine and an empty record. TearDown gives back the one
// reference SetUp took.
class RecordingEngine : public ::testing::Test {
protected:
    // The engine as the game has it once System_Initiate has run.
    void SetUp() override {
        rec::reset();
        engine = engineCreate(ENGINE_VERSION);
        engine->System_Initiate();
        // Dropped so that records made by creation and System_Initiate do not shift indices; the
        // first draw a test makes is d[0].
        rec::clearRecords();
    }
    void TearDown() override {
        if (engine) engine->Release();
    }
    Engine* engine = nullptr;
};

// engineCreate hands back the same engine each time and counts one more reference. A version other
// than ENGINE_VERSION gets null.
TEST_F(RecordingEngine, CountsReferencesToTheOneEngine) {
    const int before = rec::references();
    Engine* second = engineCreate(ENGINE_VERSION);
    EXPECT_EQ(second, engine);
    EXPECT_EQ(rec::references(), before + 1);
    second->Release();
    EXPECT_EQ(rec::references(), before);
    EXPECT_EQ(engineCreate(0x150), nullptr);
}

TEST_F(RecordingEngine, RecordsDrawingInOrder) {
    Quad q{};
    q.tex = 7;
    q.blend = BLEND_DEFAULT;
    engine->Gfx_BeginScene();
    engine->Gfx_Clear(0);
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_RenderLine(1, 2, 3, 4, 0xFF00FF00, 0.5f);
    engine->Gfx_EndScene();
    const auto& d = rec::draws();
    // The line call is the fourth draw, d[3], and is also listed in lines().
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0].kind, rec::Draw::BeginScene);
    EXPECT_EQ(d[2].kind, rec::Draw::QuadDraw);
    EXPECT_EQ(d[2].quad.tex, 7u);
    ASSERT_EQ(rec::lines().size(), 1u);
    EXPECT_EQ(rec::lines()[0].color, 0xFF00FF00u);
    EXPECT_EQ(d[4].kind, rec::Draw::EndScene);
}

// Playing handle 0 gives channel 0, yet is still recorded; hence two Effect_PlayEx records, the
// first with result 0. Backslash and slash spellings of the name must give the same effect handle.
TEST_F(RecordingEngine, SoundsOnMissingFilesGiveZeroAndPlayNothing) {
    EXPECT_EQ(engine->Effect_Load("no such.mp3"), 0u);
    EXPECT_EQ(engine->Effect_PlayEx(0, 50), 0u);
    rec::addSound("Media\\Select.mp3");
    const HEffect fx = engine->Effect_Load("Media\\Select.mp3");
    ASSERT_NE(fx, 0u);
    EXPECT_EQ(engine->Effect_Load("Media/Select.mp3"), fx) << "the same name is served from the cache";
    const HChannel ch = engine->Effect_PlayEx(fx, 75, 0, 2.0f, true);
    ASSERT_NE(ch, 0u);
    engine->Channel_Pause(ch);
    const rec::ChannelState c = rec::channel(ch);
    EXPECT_EQ(c.volume, 75);
    EXPECT_FLOAT_EQ(c.pitch, 2.0f);
    EXPECT_TRUE(c.loop);
    EXPECT_TRUE(c.paused);
    ASSERT_EQ(rec::sounds("Effect_PlayEx").size(), 2u);
    EXPECT_EQ(rec::sounds("Effect_PlayEx")[0].result, 0u);
}

// The channel holds what the real engines would play; the record keeps what the game asked.
TEST_F(RecordingEngine, ChannelsHoldVolumePanAndPitchWithinTheirRanges) {
    rec::addSound("Media\\Select.mp3");
    const HEffect fx = engine->Effect_Load("Media\\Select.mp3");
    ASSERT_NE(fx, 0u);
    // Each range case gives asked values and the values a channel holds. Both ways of setting
    // them, the arguments to Effect_PlayEx and the Channel_Set calls, must end up holding the same
    // values. The record keeps the asked volume and pan unchanged.
    for (const range_cases::RangeCase& r : range_cases::kCases) {
        const std::string what = "volume " + std::to_string(r.volume) + ", pan " + std::to_string(r.pan) +
                                 ", pitch " + std::to_string(r.pitch);
        const HChannel played = engine->Effect_PlayEx(fx, r.volume, r.pan, r.pitch, false);
        const rec::SoundCall asked = rec::sounds("Effect_PlayEx").back();
        EXPECT_EQ(asked.volume, r.volume) << what;
        EXPECT_EQ(asked.pan, r.pan) << what;
        const HChannel set = engine->Effect_PlayEx(fx);
        engine->Channel_SetVolume(set, r.volume);
        engine->Channel_SetPanning(set, r.pan);
        engine->Channel_SetPitch(set, r.pitch);
        for (const HChannel ch : {played, set}) {
            const rec::ChannelState c = rec::channel(ch);
            EXPECT_EQ(c.volume, r.heldVolume) << what;
            EXPECT_EQ(c.pan, r.heldPan) << what;
            EXPECT_FLOAT_EQ(c.pitch, r.heldPitch) << what;
        }
    }
}

TEST_F(RecordingEngine, PositionsBeforeTheStartOrNotANumberAreTheStart) {
    rec::addSound("Media\\Select.mp3");
    const HChannel ch = engine->Effect_PlayEx(engine->Effect_Load("Media\\Select.mp3"));
    const struct {
        float asked, held;
    } cases[] = {
        {1.5f, 1.5f}, {0.0f, 0.0f}, {-2.0f, 0.0f}, {range_cases::kNaN, 0.0f}, {range_cases::kInf, 0.0f}};
    // Negative, NaN and infinite positions are held as 0. NaN never equals itself, so the record
    // check allows two NaNs explicitly.
    for (const auto& c : cases) {
        engine->Channel_SetPos(ch, c.asked);
        EXPECT_EQ(rec::channel(ch).pos, c.held) << c.asked;
        const float recorded = rec::sounds("Channel_SetPos").back().pos;
        EXPECT_TRUE(recorded == c.asked || (std::isnan(recorded) && std::isnan(c.asked))) << c.asked;
    }
}

// A long run switches the records off: the engine still answers and keeps its state, but
// nothing piles up; switching back on, or a reset, records again.
TEST_F(RecordingEngine, RecordingOffKeepsStateButNoRecords) {
    rec::addSound("Media\\Select.mp3");
    rec::addTexture("Ouch.png", 64, 16);
    rec::setRecording(false);
    Quad q{};
    engine->Gfx_BeginScene();
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_EndScene();
    const HEffect fx = engine->Effect_Load("Media\\Select.mp3");
    const HChannel ch = engine->Effect_PlayEx(fx, 75, 0, 1.0f, true);
    engine->Channel_SetVolume(ch, 20);
    // Even with records off, the texture loads with its scripted width.
    EXPECT_EQ(engine->Texture_GetWidth(engine->Texture_Load("Ouch.png")), 64);
    engine->System_Log("dropped %d", 1);
    EXPECT_TRUE(rec::draws().empty());
    EXPECT_TRUE(rec::sounds().empty());
    EXPECT_TRUE(rec::calls().empty());
    EXPECT_TRUE(rec::logLines().empty());
    ASSERT_NE(ch, 0u);
    EXPECT_EQ(rec::channel(ch).volume, 20);

    // With records back on, the pause is the only sound record and the clear the only draw.
    rec::setRecording(true);
    engine->Channel_Pause(ch);
    engine->Gfx_Clear(0);
    EXPECT_EQ(rec::sounds().size(), 1u);
    EXPECT_EQ(rec::draws().size(), 1u);

    rec::setRecording(false);
    // Here a reset after switching records off leaves them on again: after the clear the record
    // holds one draw.
    rec::reset();
    engine->Gfx_Clear(0);
    EXPECT_EQ(rec::draws().size(), 1u);
}

// The queued 0.25 is used first. Once the queue is empty, Random_Float only has to stay within its
// bounds.
TEST_F(RecordingEngine, ScriptedRandomAndInput) {
    rec::queueRandomFloats({0.25f});
    rec::setKey(KEY_SPACE, true);
    rec::setMouse(10, 20);
    EXPECT_FLOAT_EQ(engine->Random_Float(0, 1), 0.25f);
    const float r = engine->Random_Float(2, 3);
    EXPECT_GE(r, 2.0f);
    EXPECT_LE(r, 3.0f);
    EXPECT_TRUE(engine->Input_GetKeyState(KEY_SPACE));
    EXPECT_FALSE(engine->Input_GetKeyState(KEY_ENTER));
    float x = 0, y = 0;
    engine->Input_GetMousePos(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
}

// Each frame has one frame time however often the game asks for it, as on the real engines:
// the scripted lengths in order, the last one repeated, a stall capped at a quarter second.
TEST_F(RecordingEngine, TheFrameTimeIsOneValueAFrame) {
    // Static because the frame function is a lambda with no captures. It reaches the engine
    // through engineCreate and gives that reference back with Release.
    static std::vector<std::pair<float, float>> seen;
    seen.clear();
    EXPECT_EQ(engine->Timer_GetDelta(), 0.0f) << "no frame has run yet";
    rec::queueFrameTimes({0.02f, 0.03f, 0.5f});
    // The run ends after four frames. The third length, 0.5, is capped at 0.25 for the delta and
    // is repeated for the fourth frame.
    rec::setMaxFrames(4);
    engine->System_SetState(STATE_FRAMEFUNC, [] {
        Engine* e = engineCreate(ENGINE_VERSION);
        const float first = e->Timer_GetDelta();
        seen.emplace_back(first, e->Timer_GetDelta());
        e->Release();
        return false;
    });
    ASSERT_TRUE(engine->System_Start());
    const std::vector<std::pair<float, float>> expected = {
        {0.02f, 0.02f}, {0.03f, 0.03f}, {0.25f, 0.25f}, {0.25f, 0.25f}};
    EXPECT_EQ(seen, expected);
    // The clock counts uncapped lengths: 0.02 + 0.03 + 0.5 + 0.5 = 1.05.
    EXPECT_FLOAT_EQ(engine->Timer_GetTime(), 1.05f) << "the clock tells the whole time, stalls included";
    EXPECT_EQ(engine->Timer_GetDelta(), 0.25f) << "the last frame's, until the next one";
}

// As on the real engines the game reads its pointer in whole picture pixels, held to the
// picture, whether the mouse put it there or the game; the record keeps what the game asked.
TEST_F(RecordingEngine, ThePointerIsAWholePixelOfThePicture) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        bool gameSets;
        float x, y;
        float expectX, expectY;
    };
    // Pointers are rounded to whole pixels and held to 0..800 and 0..600: 10.6 becomes 11 and
    // 456.5 becomes 457. The NaN case expects 0, 600, the pointer the previous case left, so that
    // call moves nothing.
    const Case cases[] = {
        {"the mouse between pixels", false, 10.6f, 20.4f, 11, 20},
        {"the mouse outside the picture", false, 900, -5, 800, 0},
        {"the game sets it between pixels", true, 123.25f, 456.5f, 123, 457},
        {"the game sets it outside the picture", true, -50, 9000, 0, 600},
        {"the game sets what is not a number", true, nan, 10, 0, 600},
        {"the mouse moves on", false, 300, 200, 300, 200},
    };
    for (const Case& c : cases) {
        if (c.gameSets)
            engine->Input_SetMousePos(c.x, c.y);
        else
            rec::setMouse(c.x, c.y);
        float x = -1, y = -1;
        engine->Input_GetMousePos(&x, &y);
        EXPECT_EQ(x, c.expectX) << c.what;
        EXPECT_EQ(y, c.expectY) << c.what;
    }
    // The first recorded call is the game's first set, with its exact unrounded numbers.
    EXPECT_EQ(rec::calls().front(), "Input_SetMousePos(123.25, 456.5)");
}

// A texture needs the renderer, which System_Initiate starts and System_Shutdown stops.
TEST(RecordingEngineTextures, LoadOnlyWhileTheEngineIsInitiated) {
    rec::reset();
    rec::addTexture("Ouch.png", 64, 16);
    Engine* engine = engineCreate(ENGINE_VERSION);
    EXPECT_EQ(engine->Texture_Load("Ouch.png"), 0u) << "before System_Initiate";
    ASSERT_FALSE(rec::logLines().empty());
    EXPECT_EQ(rec::logLines().back(), "Texture_Load: the engine is not initiated");
    ASSERT_TRUE(engine->System_Initiate());
    const HTexture t = engine->Texture_Load("Ouch.png");
    EXPECT_NE(t, 0u);
    engine->Texture_Free(t);
    engine->System_Shutdown();
    EXPECT_EQ(engine->Texture_Load("Ouch.png"), 0u) << "after System_Shutdown";
    engine->Release();
}

TEST_F(RecordingEngine, FixtureFilesAndTexturesLoadWithBackslashNames) {
    // The fixture is added with a slash and loaded with a backslash. The block holds 2 bytes and a
    // zero byte after them.
    rec::addFile("Folder/a.txt", {'h', 'i'});
    std::uint32_t size = 0;
    void* block = engine->Resource_Load("Folder\\a.txt", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(static_cast<char*>(block)[2], '\0');
    engine->Resource_Free(block);
    EXPECT_EQ(engine->Resource_Load("missing.txt"), nullptr);
    rec::addTexture("Texture\\Planet.png", 256, 64);
    const HTexture t = engine->Texture_Load("Texture\\Planet.png", 0, false);
    EXPECT_EQ(engine->Texture_GetWidth(t), 256);
    EXPECT_EQ(engine->Texture_GetHeight(t), 64);
    // Handle 0 reports width 0.
    EXPECT_EQ(engine->Texture_GetWidth(0), 0);
}

// The same seed must repeat the same eight values, each within 0..RAND_LIMIT. The maximum over
// 100000 draws must pass 32000.
TEST(GameRandom, YieldsFifteenBitValuesReproducibly) {
    platform::srand(1234);
    int first[8];
    for (int& v : first) v = platform::rand();
    platform::srand(1234);
    for (int v : first) {
        EXPECT_EQ(platform::rand(), v);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, platform::RAND_LIMIT);
    }
    int maxSeen = 0;
    for (int i = 0; i < 100000; ++i) maxSeen = std::max(maxSeen, platform::rand());
    EXPECT_GT(maxSeen, 32000) << "covers the whole range";
}

}  // namespace

namespace {

// With real files off only fixtures load, so this source file's own name fails. After rec::reset
// it is expected to load from the real files.
TEST(RecordingEngineFiles, FixturesOnlyWhenRealFilesAreOff) {
    rec::reset();
    Engine* engine = engineCreate(ENGINE_VERSION);
    rec::addFile("only/fixture.txt", {'x'});
    rec::setRealFiles(false);
    void* fixture = engine->Resource_Load("only\\fixture.txt");
    EXPECT_NE(fixture, nullptr);
    engine->Resource_Free(fixture);
    EXPECT_EQ(engine->Resource_Load("recording_engine_test.cpp"), nullptr);
    rec::reset();  // back on
    void* real = engine->Resource_Load("recording_engine_test.cpp");
    EXPECT_NE(real, nullptr);
    engine->Resource_Free(real);
    engine->Release();
}

}  // namespace
