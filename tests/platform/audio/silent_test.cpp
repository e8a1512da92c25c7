// Without a sound device (the test runs with no usable OpenAL driver) every call still
// hands out handles; channels keep time on the clock, silently.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/away.h"
#include "desktop/subsystems.h"
#include "engine.h"
#include "fixtures.h"

namespace fs = std::filesystem;

namespace {

// Real sleeps: channels without a device keep time on the clock.
void wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

TEST(NoSoundDevice, EverythingWorksSilently) {
    const fs::path root = fixtures::makeTempFolder();
    fixtures::writeTone(root / "tone.wav", 22050, 1, 0.2, 440, 0.5);
    fixtures::writeTone(root / "music.wav", 44100, 2, 1.0, 220, 0.5);
    ASSERT_TRUE(fixtures::encodeMp3(root / "music.wav", root / "music.mp3"));
    const fs::path previous = fs::current_path();
    // Data names are relative, so the fixtures' folder is the working folder until the end.
    fs::current_path(root);

    Engine* engine = engineCreate(ENGINE_VERSION);
    engine->System_SetState(STATE_WINDOWED, true);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(engine->System_Initiate());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("No sound device"), std::string::npos) << log;

    const HEffect effect = engine->Effect_Load("tone.wav");
    ASSERT_NE(effect, 0u);
    // Volume 130, pan 20, pitch 2, played once; the second plays at normal pitch and loops.
    const HChannel once = engine->Effect_PlayEx(effect, 130, 20, 2.0f, false);
    const HChannel looping = engine->Effect_PlayEx(effect, 100, 0, 1.0f, true);
    ASSERT_NE(once, 0u);
    ASSERT_NE(looping, 0u);
    // Source 0: no device stands behind the channel, which runs on the clock alone.
    EXPECT_EQ(desktop::channelSource(once), 0u);
    EXPECT_TRUE(engine->Channel_IsPlaying(once));

    // At pitch 2 the 0.2 s sound is over after 0.1 s; the looping one goes on.
    wait(0.25);
    EXPECT_FALSE(engine->Channel_IsPlaying(once));
    EXPECT_TRUE(engine->Channel_IsPlaying(looping));
    // At pitch 1 the loop has run 0.25 s of a 0.2 s sound, so its position has wrapped below 0.2.
    EXPECT_LT(engine->Channel_GetPos(looping), 0.2f);
    // Reaps finished channels: `once` is stale after this, and setting its volume must do no harm.
    desktop::audioFrame();
    engine->Channel_SetVolume(once, 50);
    EXPECT_EQ(engine->Channel_GetPos(once), 0.0f) << "the finished channel was reaped";

    engine->Channel_Pause(looping);
    EXPECT_FALSE(engine->Channel_IsPlaying(looping));
    const float pausedAt = engine->Channel_GetPos(looping);
    wait(0.05);
    // A paused channel's position stands still however long it waits.
    EXPECT_EQ(engine->Channel_GetPos(looping), pausedAt);
    engine->Channel_SetPos(looping, 0.0f);
    EXPECT_EQ(engine->Channel_GetPos(looping), 0.0f);
    engine->Channel_Resume(looping);
    EXPECT_TRUE(engine->Channel_IsPlaying(looping));

    const HStream music = engine->Stream_Load("music.mp3");
    ASSERT_NE(music, 0u);
    const HChannel playing = engine->Stream_Play(music, true, 50);
    ASSERT_NE(playing, 0u);
    EXPECT_TRUE(engine->Channel_IsPlaying(playing));
    engine->Channel_Pause(playing);
    engine->Channel_SetPos(playing, 0.0f);
    engine->Channel_Resume(playing);
    // A frame after pause, seek and resume must not reap the looping stream channel.
    desktop::audioFrame();
    EXPECT_TRUE(engine->Channel_IsPlaying(playing));

    engine->System_Shutdown();
    // Shutdown stops every channel; the effect and stream are freed after it and before Release.
    EXPECT_FALSE(engine->Channel_IsPlaying(looping));
    engine->Effect_Free(effect);
    engine->Stream_Free(music);
    engine->Release();
    fs::current_path(previous);
    fs::remove_all(root);
}

// Channels without a device keep time on the clock; while the player is away that clock
// stops with the rest of the game.
TEST(NoSoundDevice, ChannelsKeepTheirPlaceWhileThePlayerIsAway) {
    const fs::path root = fixtures::makeTempFolder();
    fixtures::writeTone(root / "long.wav", 22050, 1, 2.0, 440, 0.5);
    Engine* engine = engineCreate(ENGINE_VERSION);
    engine->System_SetState(STATE_WINDOWED, true);
    // 100 frames a second, so one frame is 0.01 s.
    engine->System_SetState(STATE_FPS, 100);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(engine->System_Initiate());
    testing::internal::GetCapturedStderr();
    // Data names are relative to the game's folders: an absolute one is refused.
    const fs::path previous = fs::current_path();
    fs::current_path(root);
    const HEffect effect = engine->Effect_Load("long.wav");
    fs::current_path(previous);
    // Looping, so it is still playing after the trip's time away.
    const HChannel channel = engine->Effect_PlayEx(effect, 100, 0, 1.0f, true);
    ASSERT_EQ(desktop::channelSource(channel), 0u);

    away::Trip trip;
    float before = 0, after = 0;
    bool playing = false;
    trip.inLastFrame = [&] { before = engine->Channel_GetPos(channel); };
    trip.firstFrameBack = [&] {
        after = engine->Channel_GetPos(channel);
        playing = engine->Channel_IsPlaying(channel);
    };
    ASSERT_TRUE(away::takeTrip(engine, trip).cameBack);
    EXPECT_TRUE(playing);
    EXPECT_GE(after, before);
    // The trip stays away 0.6 s by default; a gap under 0.1 s shows the channel's clock stopped
    // with the game.
    EXPECT_LT(after - before, 0.1f) << "away for " << trip.secondsAway << " s";

    engine->Effect_Free(effect);
    engine->Release();
    fs::remove_all(root);
}

}  // namespace
