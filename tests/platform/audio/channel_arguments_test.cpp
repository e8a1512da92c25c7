// Every channel and stream operation takes any number the game may hand it (huge, negative,
// infinite, not a number) without undefined behaviour, with a mixer and without one, and
// the channel goes on answering sensibly. Meant to run under UBSan, which turns any
// out-of-range conversion or overflow into a failure.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "desktop/subsystems.h"
#include "engine.h"
#include "fixtures.h"

namespace fs = std::filesystem;

namespace {

// Besides signed zero, infinities and NaN, the list holds 1e9, float max and their negatives,
// which lie beyond INT_MAX, so converting any of them straight to int would be undefined;
// denorm_min is the smallest positive float.
constexpr float kInf = std::numeric_limits<float>::infinity();
const std::vector<float> kFloats = {0.0f,
                                    -0.0f,
                                    0.5f,
                                    -1.0f,
                                    1e9f,
                                    -1e9f,
                                    std::numeric_limits<float>::max(),
                                    -std::numeric_limits<float>::max(),
                                    std::numeric_limits<float>::denorm_min(),
                                    kInf,
                                    -kInf,
                                    std::numeric_limits<float>::quiet_NaN()};
// The ends of int's range, where negating, adding or scaling overflows, plus values on both sides
// of 0 and of 100, the volume every channel in these tests starts at.
const std::vector<int> kInts = {INT_MIN, -101, -1, 0, 50, 100, 201, INT_MAX};

// Each entry picks an effect or a stream, with looping off or on, so every operation is tried on
// all four kinds of channel.
struct Kind {
    const char* name;
    bool stream;
    bool loop;
};
const Kind kKinds[] = {{"effect", false, false},
                       {"looping effect", false, true},
                       {"music", true, false},
                       {"looping music", true, true}};

class ChannelArguments : public ::testing::TestWithParam<const char*> {
protected:
    // The order matters: the folder becomes the current directory before the sounds are loaded by
    // relative name, and the driver variable is set before audioStartup reads it.
    void SetUp() override {
        root = fixtures::makeTempFolder();
        fixtures::writeTone(root / "tone.wav", 22050, 1, 0.5, 440, 0.5);
        fixtures::writeTone(root / "music.wav", 44100, 2, 1.0, 220, 0.5);
        // The MP3 comes from an external encoder on the PATH; if it fails, the assertion ends
        // SetUp and the test fails.
        ASSERT_TRUE(fixtures::encodeMp3(root / "music.wav", root / "music.mp3")) << "lame is needed";
        previous = fs::current_path();
        fs::current_path(root);
        // The drivers are read when the sound starts: "null" mixes without an output, "none"
        // leaves no mixer at all and the channels keep time on the clock.
        setenv("ALSOFT_DRIVERS", GetParam(), 1);
        engine = engineCreate(ENGINE_VERSION);
        desktop::audioStartup();
        effect = engine->Effect_Load("tone.wav");
        music = engine->Stream_Load("music.mp3");
        ASSERT_NE(effect, 0u);
        ASSERT_NE(music, 0u);
    }
    void TearDown() override {
        engine->Effect_Free(effect);
        engine->Stream_Free(music);
        desktop::audioShutdown();
        engine->Release();
        fs::current_path(previous);
        fs::remove_all(root);
    }
    // Every channel starts at volume 100; effects also start at pan 0 and pitch 1.0.
    HChannel play(const Kind& k) {
        return k.stream ? engine->Stream_Play(music, k.loop, 100)
                        : engine->Effect_PlayEx(effect, 100, 0, 1.0f, k.loop);
    }
    // The channel still answers with a usable position and can be put back at its start.
    void expectSound(HChannel channel, const std::string& what) {
        const float pos = engine->Channel_GetPos(channel);
        EXPECT_TRUE(std::isfinite(pos) && pos >= 0.0f) << what << ": position " << pos;
        // The result is ignored: the query only has to run without fault in whatever state the
        // value left.
        engine->Channel_IsPlaying(channel);
        // Advances the audio by one frame, so the state a value set is mixed or clocked before the
        // position is read back and reset.
        desktop::audioFrame();
        engine->Channel_SetPos(channel, 0.0f);
        // Going back to 0 must work whatever came before; the 0.1 margin leaves room for the frame
        // just advanced.
        EXPECT_LT(engine->Channel_GetPos(channel), 0.1f) << what;
    }

    fs::path root, previous;
    Engine* engine = nullptr;
    HEffect effect = 0;
    HStream music = 0;
};

TEST_P(ChannelArguments, FloatsForPositionAndPitch) {
    for (const Kind& k : kKinds) {
        for (const float value : kFloats) {
            const std::string what = std::string(k.name) + " with " + std::to_string(value);
            const HChannel channel = play(k);
            ASSERT_NE(channel, 0u) << what;
            // Position is set before pitch, so when the pitch value arrives the channel may
            // already hold a non-finite position.
            engine->Channel_SetPos(channel, value);
            expectSound(channel, what + " as position");
            engine->Channel_SetPitch(channel, value);
            expectSound(channel, what + " as pitch");
            // A position set while paused must still give a sensible answer once the channel
            // resumes.
            engine->Channel_Pause(channel);
            engine->Channel_SetPos(channel, value);
            engine->Channel_Resume(channel);
            expectSound(channel, what + " as position while paused");
            // Stopping each channel keeps them from piling up across the 48 combinations.
            engine->Channel_Stop(channel);
        }
    }
    // Pitch is also given at play time, which is a separate path from setting it on a running
    // channel.
    for (const float pitch : kFloats) {
        const HChannel channel = engine->Effect_PlayEx(effect, 100, 0, pitch, false);
        ASSERT_NE(channel, 0u) << pitch;
        expectSound(channel, "played at pitch " + std::to_string(pitch));
        engine->Channel_Stop(channel);
    }
}

TEST_P(ChannelArguments, IntsForVolumeAndPan) {
    for (const Kind& k : kKinds) {
        for (const int value : kInts) {
            const std::string what = std::string(k.name) + " with " + std::to_string(value);
            const HChannel channel = play(k);
            ASSERT_NE(channel, 0u) << what;
            // The same number goes to volume and to pan, so each value is tried as both at once.
            engine->Channel_SetVolume(channel, value);
            engine->Channel_SetPanning(channel, value);
            expectSound(channel, what);
            engine->Channel_Stop(channel);
        }
    }
    for (const int value : kInts) {
        const std::string what = "played at volume and pan " + std::to_string(value);
        // Effects take the value as both volume and pan; the stream only takes a volume, and it
        // loops so it is still playing when checked.
        const HChannel effectChannel = engine->Effect_PlayEx(effect, value, value, 1.0f, false);
        const HChannel musicChannel = engine->Stream_Play(music, true, value);
        ASSERT_NE(effectChannel, 0u) << what;
        ASSERT_NE(musicChannel, 0u) << what;
        expectSound(effectChannel, what);
        expectSound(musicChannel, what);
        engine->Channel_Stop(effectChannel);
        engine->Channel_Stop(musicChannel);
    }
}

// Each test runs twice: once with "null", a mixer with no output, and once with "none", where no
// mixer exists.
INSTANTIATE_TEST_SUITE_P(MixerOrNone, ChannelArguments, ::testing::Values("null", "none"));

}  // namespace
