// Screen flow: the fade through black, the switch with each screen's music, the menu, the
// instructions and the Exit screen.
#include "game_test.h"

// The menu appears at full brightness, with no fade-in.
TEST_F(GameTest, NoFadeInAtProgramStart) {
    game->reset();
    EXPECT_EQ(game->screen, MainMenu);
    EXPECT_EQ(game->pendingScreen, NoScreen);
    EXPECT_EQ(game->fadeLevel, 0.0f);
    frame();
    EXPECT_EQ(game->fadeLevel, 0.0f);
    EXPECT_EQ(game->screen, MainMenu);
}

TEST_F(GameTest, FadesMoveByTheFrameTimeAndStopAtTheirEnds) {
    struct Case {
        float level;
        bool toBlack;
        float dt;
        bool result;
        float after;
    };
    // fadeToBlack adds dt and stops at 1; fadeFromBlack subtracts dt and stops at 0. Each returns
    // true only if the level was already at its end on entry. For example, 0.9 plus 0.25 stops at
    // 1.0 but returns false, while a call starting at 1.0 returns true.
    const Case cases[] = {
        {0.0f, true, 0.25f, false, 0.25f}, {0.9f, true, 0.25f, false, 1.0f},
        {1.0f, true, 0.25f, true, 1.0f},   {1.0f, false, 0.25f, false, 0.75f},
        {0.1f, false, 0.25f, false, 0.0f}, {0.0f, false, 0.25f, true, 0.0f},
    };
    for (const Case& c : cases) {
        game->fadeLevel = c.level;
        const bool result = c.toBlack ? game->fadeToBlack(c.dt) : game->fadeFromBlack(c.dt);
        EXPECT_EQ(result, c.result) << c.level << (c.toBlack ? " to black" : " from black");
        EXPECT_FLOAT_EQ(game->fadeLevel, c.after) << c.level << (c.toBlack ? " to black" : " from black");
    }
}

TEST_F(GameTest, MenuNavigationWrapsAndPlaysTheNavigateSound) {
    struct Case {
        std::vector<int> keys;
        int index;
    };
    // The menu has three entries, and moving past either end wraps around. Four presses of up go
    // 0, 2, 1, 0, 2.
    const Case cases[] = {
        {{KEY_DOWN}, 1},
        {{KEY_DOWN, KEY_DOWN}, 2},
        {{KEY_DOWN, KEY_DOWN, KEY_DOWN}, 0},
        {{KEY_UP}, 2},
        {{KEY_UP, KEY_UP, KEY_UP, KEY_UP}, 2},
        {{KEY_DOWN, KEY_UP}, 0},
    };
    for (const Case& c : cases) {
        // Reset puts the index back to 0, and clearing the records limits the sound count to this
        // case's presses.
        game->reset();
        rec::clearRecords();
        for (int key : c.keys) tap(key);
        EXPECT_EQ(game->menuIndex, c.index) << c.keys.size() << " presses";
        // Each press plays the navigate sound exactly once.
        EXPECT_EQ(count(rec::sounds(), "Effect_Play", game->navigateSound), static_cast<int>(c.keys.size()));
        EXPECT_EQ(game->pendingScreen, NoScreen);
    }
}

TEST_F(GameTest, HoldingAMenuKeyMovesOnce) {
    game->reset();
    // With the key held for 50 frames, the latch lets only the first frame count.
    rec::setKey(KEY_DOWN, true);
    frames(50);
    EXPECT_EQ(game->menuIndex, 1);
    EXPECT_EQ(rec::sounds("Effect_Play").size(), 1u);
    EXPECT_FALSE(game->cursorVisible);
}

TEST_F(GameTest, AChoiceFadesOutWhileTheMenuStaysLiveAndTheLastChoiceWins) {
    game->reset();
    // Entry 0 picks Play. The menu music pauses at once, and the select sound plays once at volume
    // 50 without looping.
    tap(KEY_ENTER);
    EXPECT_EQ(game->pendingScreen, Play);
    EXPECT_TRUE(rec::channel(game->menuMusicChannel).paused);
    std::vector<rec::SoundCall> selects;
    for (const auto& c : rec::sounds("Effect_PlayEx"))
        if (c.handle == game->menuSelectSound) selects.push_back(c);
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].volume, 50);
    EXPECT_FALSE(selects[0].loop);

    frames(20);
    // Down moves to entry 1, so this Enter replaces Play with Instructions as the pending screen.
    tap(KEY_DOWN);  // still live during the fade
    tap(KEY_ENTER);
    EXPECT_EQ(game->pendingScreen, Instructions);
    EXPECT_EQ(count(rec::sounds(), "Effect_PlayEx", game->menuSelectSound), 2);
    EXPECT_GT(game->fadeLevel, 0.2f);
    EXPECT_LT(game->fadeLevel, 1.0f);

    rec::clearRecords();
    // Records are cleared first, so only the switch's rewinds are counted.
    untilScreen(Instructions);
    EXPECT_EQ(game->screen, Instructions);
    // Every switch rewinds all three tunes, in this order.
    const auto rewinds = rec::sounds("Channel_SetPos");
    ASSERT_EQ(rewinds.size(), 3u);
    EXPECT_EQ(rewinds[0].handle, game->playMusicChannel);
    EXPECT_EQ(rewinds[1].handle, game->menuMusicChannel);
    EXPECT_EQ(rewinds[2].handle, game->instructionsMusicChannel);
    for (const auto& r : rewinds) EXPECT_EQ(r.pos, 0.0f);
}

TEST_F(GameTest, TheSwitchComesOnTheFirstFrameThatStartsBlack) {
    game->reset();
    tap(KEY_DOWN);
    rec::setKey(KEY_ENTER, true);
    // The pending screen is set by the Enter press on this short frame.
    frame(0.01f);
    ASSERT_EQ(game->pendingScreen, Instructions);
    // The level reaches 0.6 and then 1.2, which is held at 1.0. The menu still shows on that
    // second frame.
    frame(0.6f);
    frame(0.6f);  // reaches black
    EXPECT_EQ(game->fadeLevel, 1.0f);
    EXPECT_EQ(game->screen, MainMenu);
    frame(0.6f);  // starts black: switches, and the new screen fades in from here on
    EXPECT_EQ(game->screen, Instructions);
    EXPECT_EQ(game->pendingScreen, NoScreen);
    EXPECT_EQ(game->fadeLevel, 1.0f);
    frame(0.6f);
    // Once the switch is done, each frame subtracts its time: 1.0 minus 0.6 leaves 0.4.
    EXPECT_FLOAT_EQ(game->fadeLevel, 0.4f);
}

TEST_F(GameTest, ExitEndsTheProgramAfterOneSecondOfFade) {
    game->reset();
    tap(KEY_DOWN);
    tap(KEY_DOWN);
    rec::setKey(KEY_ENTER, true);
    // Two presses of down select entry 2, which is Exit. frame() returns true while the program
    // keeps running.
    ASSERT_TRUE(frame());
    ASSERT_EQ(game->pendingScreen, Exit);

    int frames = 0;
    while (frame() && frames < 1000) ++frames;
    // 100 frames of 0.01 s to black, then the frame that switches and quits.
    EXPECT_GE(frames, 99);
    EXPECT_LE(frames, 101);
    EXPECT_EQ(game->screen, Exit);
    // Once on the Exit screen, update keeps returning false.
    EXPECT_FALSE(game->update(0.01f));
}

TEST_F(GameTest, InstructionsPlayTheirOwnMusicAndLeaveByEnterOrEscape) {
    for (int key : {KEY_ENTER, KEY_ESCAPE}) {
        game->reset();
        // Setting the index directly selects Instructions. Enter is released after one frame so
        // the new screen does not see it held.
        game->menuIndex = 1;
        rec::setKey(KEY_ENTER, true);
        frame();
        rec::setKey(KEY_ENTER, false);
        untilScreen(Instructions);
        ASSERT_EQ(game->screen, Instructions);

        // Enforced every frame, whatever played before.
        game->engine->Channel_Resume(game->playMusicChannel);
        game->engine->Channel_Resume(game->menuMusicChannel);
        game->engine->Channel_Pause(game->instructionsMusicChannel);
        frame();
        EXPECT_TRUE(rec::channel(game->playMusicChannel).paused);
        EXPECT_TRUE(rec::channel(game->menuMusicChannel).paused);
        EXPECT_FALSE(rec::channel(game->instructionsMusicChannel).paused);
        EXPECT_EQ(game->backgroundQuad.tex, game->instructionsBackground);

        // Leaving for the menu runs a reset, which clears this value.
        game->days = 77;  // a reset clears this
        tap(key);
        EXPECT_EQ(game->pendingScreen, MainMenu) << key;
        untilScreen(MainMenu);
        EXPECT_EQ(game->screen, MainMenu);
        EXPECT_EQ(game->days, 0.0f);
        EXPECT_FALSE(rec::channel(game->menuMusicChannel).paused);
        EXPECT_TRUE(rec::channel(game->instructionsMusicChannel).paused);
        EXPECT_EQ(game->backgroundQuad.tex, game->menuBackground);
    }
}

TEST_F(GameTest, HoldingEnterFromGameOverIntoTheMenuStartsANewGame) {
    startPlay();
    // With only one planet alive and two needed, the game is lost on the next frame.
    game->planetsNeeded = 2;  // one planet alive: lost at once
    frame();
    ASSERT_EQ(game->playState, GameOver);

    // Held Enter on the game-over state asks for the menu.
    rec::setKey(KEY_ENTER, true);
    frame();
    ASSERT_EQ(game->pendingScreen, MainMenu);
    untilScreen(MainMenu);
    ASSERT_EQ(game->screen, MainMenu);
    // The reset cleared the latch, so the menu took the held Enter as a new press.
    EXPECT_EQ(game->pendingScreen, Play);
    EXPECT_EQ(game->menuIndex, 0);
    EXPECT_TRUE(rec::channel(game->menuMusicChannel).paused);
    untilScreen(Play);
    EXPECT_EQ(game->screen, Play);
    EXPECT_EQ(game->playState, Running);
    EXPECT_EQ(game->planetsNeeded, 1);
}

// The Play screen pauses the other two tunes again on every frame.
TEST_F(GameTest, PlayKeepsOnlyThePlayMusic) {
    startPlay();
    game->engine->Channel_Resume(game->menuMusicChannel);
    game->engine->Channel_Resume(game->instructionsMusicChannel);
    frame();
    EXPECT_FALSE(rec::channel(game->playMusicChannel).paused);
    EXPECT_TRUE(rec::channel(game->menuMusicChannel).paused);
    EXPECT_TRUE(rec::channel(game->instructionsMusicChannel).paused);
}

TEST_F(GameTest, EscapeFromRunningGoesBackToTheMenu) {
    startPlay();
    tap(KEY_ESCAPE);
    EXPECT_EQ(game->pendingScreen, MainMenu);
    // The Play screen stays live through the fade, its music playing until the switch.
    int n = 0;
    // Bounded at 2000 frames so that a fade that never ends fails the test instead of hanging it.
    while (game->screen == Play && n < 2000) {
        EXPECT_FALSE(rec::channel(game->playMusicChannel).paused) << "frame " << n;
        frame();
        ++n;
    }
    EXPECT_GE(n, 98);
    EXPECT_EQ(game->screen, MainMenu);
    EXPECT_TRUE(rec::channel(game->playMusicChannel).paused);
    EXPECT_FALSE(rec::channel(game->menuMusicChannel).paused);
}
