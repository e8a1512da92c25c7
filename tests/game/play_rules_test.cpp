// Play rules: selecting a planet and shaping its orbit, pause, win and loss, the bonus,
// the rising number of planets needed and the spawner.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/frame_clock.h"
#include "game_test.h"

namespace {

constexpr float kOverflowedCounters[] = {2147483648.0f, 3e12f};

}  // namespace

class PlayRulesTest : public GameTest {
protected:
    // A new game on the Play screen with the first planet placed on its orbit and the
    // spawner stopped, so nothing else appears.
    void SetUp() override {
        GameTest::SetUp();
        startPlay();
        // The counter is set to 3e12, one of the values AnOverflowedCounterSpawnsNoMore shows to
        // spawn nothing, so no planet joins the first one here. Tests that exercise the spawner
        // write their own value over it.
        game->spawnCounter = 3e12f;
        // With a fixed pointer, the setup frame reads the same input on every run.
        rec::setMouse(0, 0);
        frame();
        // Clearing after the setup frame leaves each test's records holding only what the test
        // itself caused.
        rec::clearRecords();
    }

    // One press of `button` at (x, y): down for a frame, up for a frame.
    void clickAt(float x, float y, int button = KEY_LBUTTON) {
        rec::setMouse(x, y);
        tap(button);
    }

    void selectFirstPlanet(int button = KEY_LBUTTON) {
        clickAt(firstPlanet().x, firstPlanet().y, button);
        // ASSERT_EQ in a void helper returns only from this helper. A caller goes on after a
        // failed selection, with the failure already recorded.
        ASSERT_EQ(game->playState, AdjustOrbit);
    }

    // What the game told the engine about the pointer steering a planet, in order.
    static std::vector<std::string> pointerDragCalls() {
        std::vector<std::string> out;
        for (const auto& c : rec::calls())
            if (c.rfind("Input_SetPointerDrag(", 0) == 0) out.push_back(c);
        return out;
    }

    // Keeps the recorded calls of one sound operation that target one handle, in the order they
    // were made.
    std::vector<rec::SoundCall> soundsOn(const std::string& op, std::uint32_t handle) {
        std::vector<rec::SoundCall> out;
        for (const auto& c : rec::sounds(op))
            if (c.handle == handle) out.push_back(c);
        return out;
    }
};

TEST_F(PlayRulesTest, OnlyPlanetsAreSelectedAndEveryPressIsTaken) {
    struct Case {
        const char* name;
        bool onPlanet;
        float x, y;
        int button;
    };
    // Both spots off a planet are tried with each button. For the planet rows, x and y are not
    // read; the planet's position is taken after restart.
    const Case cases[] = {
        {"sun", false, 400, 300, KEY_LBUTTON}, {"empty space", false, 5, 595, KEY_LBUTTON},
        {"sun", false, 400, 300, KEY_RBUTTON}, {"empty space", false, 5, 595, KEY_RBUTTON},
        {"planet", true, 0, 0, KEY_LBUTTON},   {"planet", true, 0, 0, KEY_RBUTTON},
    };
    for (const Case& c : cases) {
        // A fresh game per case, so latches, play state and recorded sounds never carry over from
        // the previous row.
        restart();
        const float x = c.onPlanet ? firstPlanet().x : c.x;
        const float y = c.onPlanet ? firstPlanet().y : c.y;
        rec::setMouse(x, y);
        rec::setKey(c.button, true);
        // Only the press frame runs before the checks, so selection must happen on the frame the
        // button goes down, not on release.
        frame();
        // A reference into the game, so the check after release sees the latch's value at that
        // moment.
        bool& latch = c.button == KEY_LBUTTON ? game->leftButtonLatch : game->rightButtonLatch;
        EXPECT_TRUE(latch) << c.name;
        EXPECT_EQ(game->playState, c.onPlanet ? AdjustOrbit : Running) << c.name;
        EXPECT_EQ(firstPlanet().selected, c.onPlanet) << c.name;
        EXPECT_EQ(soundsOn("Effect_PlayEx", game->selectSound).size(), c.onPlanet ? 1u : 0u) << c.name;

        if (!c.onPlanet) {
            // Still held: moving onto the planet selects nothing.
            rec::setMouse(firstPlanet().x, firstPlanet().y);
            frame();
            EXPECT_EQ(game->playState, Running) << c.name;
            EXPECT_FALSE(firstPlanet().selected) << c.name;
        }
        rec::setKey(c.button, false);
        frame();
        // Releasing clears the latch, which is what lets the next press be taken.
        EXPECT_FALSE(latch) << c.name;
    }
}

TEST_F(PlayRulesTest, SelectingPlaysTheSoundsAndMovesTheMouseOntoTheEllipse) {
    // These ellipse factors differ from the fixture's. The frame that follows moves the planet
    // onto that orbit before it is clicked.
    firstPlanet().ellipseX = 1.5f;
    firstPlanet().ellipseY = 1.25f;
    frame();
    rec::clearRecords();
    rec::setMouse(firstPlanet().x, firstPlanet().y);
    rec::setKey(KEY_LBUTTON, true);
    frame();

    EXPECT_EQ(game->playState, AdjustOrbit);
    EXPECT_EQ(game->selectedBody, &firstPlanet());
    // After selection the stored pointer reads 0, 0, not the spot that was clicked.
    EXPECT_EQ(game->lastMouseX, 0);
    EXPECT_EQ(game->lastMouseY, 0);
    EXPECT_FALSE(game->cursorVisible);
    const auto selects = soundsOn("Effect_PlayEx", game->selectSound);
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].volume, 75);
    EXPECT_FALSE(selects[0].loop);
    // Selecting unpauses the move channel. AReleaseSilencesTheMoveSound expects it paused again
    // once selection ends.
    EXPECT_FALSE(rec::channel(game->moveChannel).paused);
    const auto& calls = rec::calls();
    // Inverting the mapping in TheMouseShapesTheEllipse gives this point for 1.5 and 1.25: 400 +
    // 0.25 × 320 = 480 and 300 + 0 × 240 = 300.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Input_SetMousePos(480, 300)"), calls.end());

    // The jump point maps back onto the same ellipse.
    rec::setKey(KEY_LBUTTON, false);
    frame();
    // Exact equality: a frame runs with the pointer at the jump point, and the ellipse must come
    // out exactly as it was set.
    EXPECT_EQ(firstPlanet().ellipseX, 1.5f);
    EXPECT_EQ(firstPlanet().ellipseY, 1.25f);
}

TEST_F(PlayRulesTest, SpeedFollowsTheWheelAndTheKeysWithItsFloor) {
    struct Case {
        float start;
        int wheel;
        bool minus, plus;
        float expected;
        int frames = 1;  // held for this many frames of 0.01 s
    };
    // The wheel adds 1 per notch, while each held key adds or takes 0.1 per frame of 0.01 s, and
    // speed never drops below 4. So 10 − 20 gives 4, 4.05 − 0.1 gives 4, both keys together
    // cancel, and five frames of plus give 10.5. A start of 30 with no input stays at 30.
    const Case cases[] = {
        {10, 3, false, false, 13},      {10, -1, false, false, 9},     {10, -20, false, false, 4},
        {10, 0, true, false, 9.9f},     {10, 0, false, true, 10.1f},   {10, 0, true, true, 10},
        {10, 2, false, true, 12.1f},    {4.05f, 0, true, false, 4},    {30, 0, false, false, 30},
        {10, 0, false, true, 10.5f, 5}, {10, 0, true, false, 9.5f, 5},
    };
    for (const Case& c : cases) {
        restart();
        selectFirstPlanet();
        // Speed is set after selecting, so the selection frame cannot alter the starting value.
        firstPlanet().speed = c.start;
        rec::setWheel(c.wheel);
        rec::setKey(KEY_MINUS, c.minus);
        rec::setKey(KEY_EQUALS, c.plus);
        frames(c.frames, 0.01f);
        EXPECT_NEAR(firstPlanet().speed, c.expected, 1e-5)
            << c.start << " wheel " << c.wheel << " minus " << c.minus << " plus " << c.plus << " x"
            << c.frames;
        // The inputs are released at the end of each row, so none is still held when the next row
        // starts.
        rec::setWheel(0);
        rec::setKey(KEY_MINUS, false);
        rec::setKey(KEY_EQUALS, false);
    }
}

TEST_F(PlayRulesTest, TheMouseShapesTheEllipseWithinItsLimits) {
    struct Case {
        float x, y, ex, ey;
    };
    // The expected values fit ex = 1.25 + (x − 400) / 320 and ey = 1.25 + (y − 300) / 240, held
    // within 0.5 to 2.3 and 0.5 to 1.7. For example, (720, 360) gives 2.25 and 1.5, while (800,
    // 600) gives 2.5 and 2.5, which are cut to 2.3 and 1.7.
    const Case cases[] = {
        {400, 300, 1.25f, 1.25f}, {720, 360, 2.25f, 1.5f}, {800, 600, 2.3f, 1.7f},
        {0, 0, 0.5f, 0.5f},       {100, 50, 0.5f, 0.5f},   {160, 408, 0.5f, 1.7f},
    };
    for (const Case& c : cases) {
        restart();
        selectFirstPlanet();
        rec::setMouse(c.x, c.y);
        frame();
        EXPECT_FLOAT_EQ(firstPlanet().ellipseX, c.ex) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(firstPlanet().ellipseY, c.ey) << c.x << ", " << c.y;
        // Each adjusting frame stores the pointer as whole pixels.
        EXPECT_EQ(game->lastMouseX, static_cast<int>(c.x));
        EXPECT_EQ(game->lastMouseY, static_cast<int>(c.y));
    }
}

TEST_F(PlayRulesTest, AReleaseSilencesTheMoveSoundAndTheFrameRunsOn) {
    struct Case {
        const char* how;
        bool staysSelected;
    };
    // Selection ends by a left press, a right press or the planet's death. Only death leaves the
    // planet's selected flag set.
    const Case cases[] = {{"left click", false}, {"right click", false}, {"death", true}};
    for (const Case& c : cases) {
        restart();
        selectFirstPlanet();
        game->planetsNeeded = 0;  // the dead planet must not end the game first
        rec::clearRecords();
        const std::string how = c.how;
        const int button = how == "left click" ? KEY_LBUTTON : KEY_RBUTTON;
        const float speed = firstPlanet().speed, days = game->days;
        // gameDelta is the multiplier times dt, computed in double and then rounded to float. At
        // the default 100 % this is 0.1 × 0.01 = 0.001, so one frame adds about 0.05 days.
        const double gameDelta = static_cast<float>(static_cast<double>(game->timeMultiplier) * 0.01f);
        // The wheel and the pointer change in the same frame that ends the selection. Their
        // effects, +2 speed and the ellipse for (720, 360), show that frame still runs fully.
        rec::setMouse(720, 360);
        rec::setWheel(2);
        if (how == "death") firstPlanet().alive = false;
        if (how != "death") rec::setKey(button, true);
        frame(0.01f);
        // The rest of the step still runs in the frame of the release.
        EXPECT_FLOAT_EQ(firstPlanet().speed, speed + 2.0f) << c.how;
        EXPECT_FLOAT_EQ(firstPlanet().ellipseX, 2.25f) << c.how;
        EXPECT_FLOAT_EQ(firstPlanet().ellipseY, 1.5f) << c.how;
        // Days advance at 50 per unit of gameDelta, the Running and AdjustOrbit rate that
        // DaysTheMultiplierAndTheBodiesAdvanceByState checks.
        EXPECT_NEAR(game->days - days, 50 * gameDelta, 1e-6) << c.how;
        rec::setWheel(0);
        rec::setKey(button, false);
        // A second frame with the button up comes before the state checks.
        frame();

        EXPECT_EQ(game->playState, Running) << c.how;
        EXPECT_EQ(firstPlanet().selected, c.staysSelected) << c.how;
        EXPECT_TRUE(game->cursorVisible) << c.how;
        const auto releases = soundsOn("Effect_PlayEx", game->deselectSound);
        ASSERT_EQ(releases.size(), 1u) << c.how;
        EXPECT_EQ(releases[0].volume, 75);
        // Right after the release sound: silenced, then paused.
        const auto& sounds = rec::sounds();
        const auto release = std::find_if(sounds.begin(), sounds.end(), [&](const rec::SoundCall& s) {
            return s.op == "Effect_PlayEx" && s.handle == game->deselectSound;
        });
        // Two records must follow the release sound, so release + 3 must not pass the end.
        ASSERT_LE(release + 3, sounds.end());
        EXPECT_EQ(release[1].op, "Channel_SetVolume");
        EXPECT_EQ(release[1].handle, game->moveChannel);
        EXPECT_EQ(release[1].volume, 0);
        EXPECT_EQ(release[2].op, "Channel_Pause");
        EXPECT_EQ(release[2].handle, game->moveChannel);
        EXPECT_TRUE(rec::channel(game->moveChannel).paused) << c.how;
    }
}

// The engine hears once that the pointer steers a picked planet and once that it no longer
// does, whatever ends it: a device that moves the pointer by its own motion (a finger) relies
// on it.
TEST_F(PlayRulesTest, TheGameSaysWhenThePointerStartsAndStopsSteeringAPlanet) {
    struct Case {
        const char* how;
        std::function<void()> act;
        bool letsGo;
    };
    // Every row but the last ends adjusting its own way. Escape while adjusting is ignored, so no
    // stop call may follow it.
    const Case cases[] = {
        {"left click", [&] { clickAt(5, 595); }, true},
        {"right click", [&] { clickAt(5, 595, KEY_RBUTTON); }, true},
        {"death",
         [&] {
             game->planetsNeeded = 0;  // the dead planet must not end the game first
             firstPlanet().alive = false;
             frame();
         },
         true},
        {"pause, and play resumed",
         [&] {
             tap(KEY_P);
             tap(KEY_P);
         },
         true},
        {"a win, and play goes on",
         [&] {
             // One day past 30 years of 356 days, which is enough to win on the next frame.
             game->days = 356.0f * 30.0f + 1.0f;
             frame();
             tap(KEY_ENTER);
         },
         true},
        {"a loss, and Escape to the menu",
         [&] {
             // Needing two planets while only one exists makes the next frame a loss.
             game->planetsNeeded = 2;
             frame();
             tap(KEY_ESCAPE);
             // Frames are run through the fade until the menu is on screen.
             untilScreen(MainMenu);
         },
         true},
        {"Escape, which is ignored", [&] { tap(KEY_ESCAPE); }, false},
    };
    for (const Case& c : cases) {
        restart();
        selectFirstPlanet();
        // The selection frame sends exactly one start call, made before the row's action.
        EXPECT_EQ(pointerDragCalls(), std::vector<std::string>{"Input_SetPointerDrag(1)"}) << c.how;
        // Cleared so that only the calls made by the action are compared.
        rec::clearRecords();
        c.act();
        EXPECT_EQ(game->playState != AdjustOrbit, c.letsGo) << c.how;
        const auto expected =
            c.letsGo ? std::vector<std::string>{"Input_SetPointerDrag(0)"} : std::vector<std::string>{};
        EXPECT_EQ(pointerDragCalls(), expected) << c.how;
    }
}

TEST_F(PlayRulesTest, EscapeIsIgnoredWhileAdjustingButPauseIsNot) {
    selectFirstPlanet();
    tap(KEY_ESCAPE);
    // Escape requests no screen change, and the planet stays in adjustment.
    EXPECT_EQ(game->pendingScreen, NoScreen);
    EXPECT_EQ(game->playState, AdjustOrbit);

    tap(KEY_P);
    EXPECT_EQ(game->playState, Paused);
    // Pausing leaves the move channel playing.
    EXPECT_FALSE(rec::channel(game->moveChannel).paused);

    tap(KEY_P);
    EXPECT_EQ(game->playState, Running);
    // Resuming returns to Running rather than AdjustOrbit, yet the planet keeps its selected flag.
    EXPECT_TRUE(firstPlanet().selected);
    EXPECT_FALSE(rec::channel(game->moveChannel).paused);
    EXPECT_TRUE(game->cursorVisible);
}

TEST_F(PlayRulesTest, WinningOrLosingWhileAdjustingLeavesThePlanetAndTheMoveSound) {
    struct Case {
        float days;
        int needed;
        PlayState expected;
    };
    // A win (one day past the limit, one planet needed) and a loss (two needed).
    const Case cases[] = {{356.0f * 30.0f + 1.0f, 1, Won}, {0.0f, 2, GameOver}};
    for (const Case& c : cases) {
        restart();
        selectFirstPlanet();
        rec::setMouse(300, 300);
        frame();  // the move sound is heard
        // Once the pointer has moved, the move sound is tuned to volume 60.
        ASSERT_EQ(rec::channel(game->moveChannel).volume, 60);
        rec::clearRecords();
        game->days = c.days;
        game->planetsNeeded = c.needed;
        frame();
        EXPECT_EQ(game->playState, c.expected);
        EXPECT_TRUE(firstPlanet().selected) << c.expected;
        EXPECT_EQ(game->selectedBody, &firstPlanet()) << c.expected;
        EXPECT_FALSE(rec::channel(game->moveChannel).paused) << c.expected;
        EXPECT_EQ(rec::channel(game->moveChannel).volume, 60) << c.expected;
        // Neither a win nor a loss plays the release sound or touches the selection.
        EXPECT_TRUE(soundsOn("Effect_PlayEx", game->deselectSound).empty()) << c.expected;
        EXPECT_FALSE(game->cursorVisible) << c.expected;
    }
}

TEST_F(PlayRulesTest, TheMoveSoundFollowsTheMouseOnEvenCounts) {
    selectFirstPlanet();
    struct Step {
        float counter, dt, x, y;
        bool tuned;  // volume and pitch set in this frame
        int volume;
        float pitch;
    };
    // The counter grows by the truncated dt x 100: 0 for the float nearest 0.01, 1 for 0.02.
    const Step steps[] = {
        {0, 0.01f, 350, 350, true, 60, 2.0f}, {0, 0.01f, 350, 350, true, 0, 2.0f},
        {1, 0.01f, 200, 100, false, 0, 0},    {1, 0.02f, 800, 600, true, 60, 3.0f},
        {0, 0.01f, 0, 0, true, 60, 1.0f},     {1, 0.03f, 0, 0, false, 0, 0},
    };
    for (const Step& s : steps) {
        // The counter is set before each frame, so every row starts from a known parity.
        game->spawnCounter = s.counter;
        rec::setMouse(s.x, s.y);
        rec::clearRecords();
        frame(s.dt);
        const auto volumes = soundsOn("Channel_SetVolume", game->moveChannel);
        const auto pitches = soundsOn("Channel_SetPitch", game->moveChannel);
        ASSERT_EQ(volumes.size(), s.tuned ? 1u : 0u) << s.counter << " " << s.dt;
        ASSERT_EQ(pitches.size(), s.tuned ? 1u : 0u);
        if (s.tuned) {
            EXPECT_EQ(volumes[0].volume, s.volume) << s.x << ", " << s.y;
            EXPECT_FLOAT_EQ(pitches[0].pitch, s.pitch);
        }
    }
}

// A browser's clock that counts whole milliseconds often reads exactly one period between
// two frames. The engines' frame clock hands such a frame over a shade above the period, so
// the counter advances by one every frame and the move sound is tuned every other frame.
TEST_F(PlayRulesTest, TheMoveSoundIsTunedEveryOtherFrameOnAMillisecondClock) {
    selectFirstPlanet();
    game->spawnCounter = 0;
    core::FrameClock clock;
    // Whole milliseconds are turned into seconds from a base of 1000 s, so frames read 1000.010,
    // 1000.020 and so on.
    const auto millisecondClock = [](int milliseconds) { return (1000000 + milliseconds) / 1000.0; };
    clock.start(millisecondClock(0));
    std::size_t tuned = 0;
    for (int frame = 1; frame <= 100; ++frame) {
        clock.beginFrame(millisecondClock(10 * frame));
        rec::clearRecords();
        // Qualified with this-> because the loop variable hides the frame helper.
        this->frame(clock.delta());
        tuned += soundsOn("Channel_SetVolume", game->moveChannel).size();
    }
    // One count per frame gives 100 after 100 frames, and every second one is even, so there are
    // 50 tunings.
    EXPECT_EQ(game->spawnCounter, 100.0f);
    EXPECT_EQ(tuned, 50u);
}

TEST_F(PlayRulesTest, PauseFreezesEverythingButTheEndTests) {
    frames(10);
    tap(KEY_P);
    ASSERT_EQ(game->playState, Paused);
    // A snapshot of everything that advances while running, compared after 50 paused frames.
    const float days = game->days, multiplier = game->timeMultiplier, bonus = game->bonusTimer,
                increase = game->increaseTimer, counter = game->spawnCounter, angle = firstPlanet().angle;
    const int x = firstPlanet().x, y = firstPlanet().y;
    // Only P is read: neither a click nor Escape does anything.
    rec::setMouse(firstPlanet().x, firstPlanet().y);
    rec::setKey(KEY_LBUTTON, true);
    rec::setKey(KEY_ESCAPE, true);
    frames(50);
    rec::setKey(KEY_LBUTTON, false);
    rec::setKey(KEY_ESCAPE, false);
    EXPECT_EQ(game->playState, Paused);
    EXPECT_EQ(game->pendingScreen, NoScreen);
    // Exact equality: while paused no time, timer, counter or motion may change at all.
    EXPECT_EQ(game->days, days);
    EXPECT_EQ(game->timeMultiplier, multiplier);
    EXPECT_EQ(game->bonusTimer, bonus);
    EXPECT_EQ(game->increaseTimer, increase);
    EXPECT_EQ(game->spawnCounter, counter);
    EXPECT_EQ(firstPlanet().angle, angle);
    EXPECT_EQ(firstPlanet().x, x);
    EXPECT_EQ(firstPlanet().y, y);
    EXPECT_FALSE(firstPlanet().selected);

    // The end tests still run while paused, so enough days win straight out of Paused.
    game->days = 356.0f * 30.0f + 1.0f;
    frame();
    EXPECT_EQ(game->playState, Won);
    // Back in Paused with the win already taken, a loss still ends the game.
    game->playState = Paused;
    game->hasWon = true;
    game->planetsNeeded = 2;
    frame();
    EXPECT_EQ(game->playState, GameOver);
}

TEST_F(PlayRulesTest, WinningNeedsMoreThanThirtyYearsOf356DaysAndLosingOverridesIt) {
    const float limit = 356.0f * 30.0f;
    struct Case {
        float days;
        int needed;
        bool hasWon;
        PlayState expected;
    };
    // The limit of 10680 days does not win; the next float above it does. Losing takes precedence
    // when both hold, and hasWon stops a second win.
    const Case cases[] = {
        {limit, 1, false, Running},
        {std::nextafter(limit, 2 * limit), 1, false, Won},
        {std::nextafter(limit, 2 * limit), 2, false, GameOver},
        {std::nextafter(limit, 2 * limit), 1, true, Running},
    };
    for (const Case& c : cases) {
        restart();
        game->days = c.days;
        game->planetsNeeded = c.needed;
        game->hasWon = c.hasWon;
        frame();
        EXPECT_EQ(game->playState, c.expected) << c.days << " needed " << c.needed;
    }
}

TEST_F(PlayRulesTest, AfterAWinEnterPlaysOnAndTheWinDoesNotComeBack) {
    game->days = 356.0f * 30.0f + 10.0f;
    frame();
    ASSERT_EQ(game->playState, Won);
    // A hundred frames bring endFade to exactly 1.0, and it stays there.
    frames(100);
    EXPECT_EQ(game->endFade, 1.0f);
    EXPECT_TRUE(game->hasWon);
    tap(KEY_ENTER);
    EXPECT_EQ(game->playState, Running);
    // Enter restarts play with the end fade cleared.
    EXPECT_EQ(game->endFade, 0.0f);
    frames(20);
    EXPECT_EQ(game->playState, Running);

    // Won is forced back to check the other choice: Escape requests the main menu.
    game->playState = Won;
    tap(KEY_ESCAPE);
    EXPECT_EQ(game->pendingScreen, MainMenu);
}

TEST_F(PlayRulesTest, DaysTheMultiplierAndTheBodiesAdvanceByState) {
    struct Case {
        PlayState state;
        double daysPerGameDelta;
        double motionPerGameDelta;  // share of gameDelta the bodies move by
    };
    // Won counts days at half the Running rate. GameOver stops the calendar but the bodies keep
    // moving. While adjusting, the bodies move at a quarter of gameDelta.
    const Case cases[] = {{Running, 50, 1}, {AdjustOrbit, 50, 0.25}, {Won, 25, 1}, {GameOver, 0, 1}};
    for (const Case& c : cases) {
        restart();
        game->playState = c.state;
        game->hasWon = true;
        // With five needed the loss condition stays true, so GameOver holds through the frame.
        if (c.state == GameOver) game->planetsNeeded = 5;
        if (c.state == AdjustOrbit) {
            game->selectedBody = &firstPlanet();
            firstPlanet().selected = true;
        }
        // A small angle keeps the float fine enough to show one frame's turn.
        firstPlanet().angle = 1.0f;
        firstPlanet().speed = 10.0f;
        const float multiplier = game->timeMultiplier, days = game->days;
        const double gameDelta = static_cast<float>(static_cast<double>(multiplier) * 0.01f);
        frame(0.01f);
        EXPECT_EQ(game->playState, c.state);
        EXPECT_NEAR(game->days - days, c.daysPerGameDelta * gameDelta, 1e-6) << c.state;
        // In every state the multiplier grows by 0.001 per second of frame time: 0.01 s adds
        // 0.00001.
        EXPECT_NEAR(game->timeMultiplier, multiplier + 0.00001, 1e-8) << c.state;
        // With speed 10 the turn is share × gameDelta × 10 × 0.1, which is simply share ×
        // gameDelta. At AdjustOrbit's 0.25 that is a quarter of the Running turn.
        EXPECT_NEAR(firstPlanet().angle - 1.0, c.motionPerGameDelta * gameDelta * 10.0 * 0.1, 1e-6)
            << c.state;
    }
}

TEST_F(PlayRulesTest, SixtySecondsWithoutCollisionGiveTheBonusAndRaiseThePlanetsNeeded) {
    int frameCount = 0;
    float before = game->timeMultiplier;
    // Update only, without rendering, until the first frame where the multiplier drops, or 7000
    // frames.
    while (frameCount < 7000) {
        before = game->timeMultiplier;
        game->update(0.01f);
        ++frameCount;
        if (game->timeMultiplier < before) break;
    }
    // About 6000 frames of 0.01 s, then the frame that finds the timer run out.
    EXPECT_GE(frameCount, 5999);
    EXPECT_LE(frameCount, 6002);
    // That frame first adds its 0.00001 of growth, then takes the 0.05 bonus.
    EXPECT_NEAR(game->timeMultiplier, before + 0.00001 - 0.05, 1e-6);
    // The bonus timer restarts at 60 less the frame that found it run out.
    EXPECT_FLOAT_EQ(game->bonusTimer, 60.0f - 0.01f);
    // The increase timer ran out in the same frame.
    EXPECT_EQ(game->planetsNeeded, 2);
    const auto increases = soundsOn("Effect_PlayEx", game->increaseSound);
    ASSERT_EQ(increases.size(), 1u);
    // The increase sound plays once, at volume 130.
    EXPECT_EQ(increases[0].volume, 130);
    EXPECT_FLOAT_EQ(game->increaseTimer, 60.0f - 0.01f);
    frame();
    EXPECT_EQ(game->playState, GameOver);  // one planet, two needed
}

TEST_F(PlayRulesTest, ACollisionRestartsTheBonusTimer) {
    // A second grown planet on the very same orbit touches the first at once.
    Body& first = firstPlanet();
    // The new planet takes the sun's second child slot.
    ASSERT_TRUE(game->sun->addChild(*game->sun, true));
    Body& second = game->sun->children[1];
    second.radius = first.radius;
    second.angle = first.angle;
    second.speed = first.speed;
    second.ellipseX = first.ellipseX;
    second.ellipseY = first.ellipseY;
    game->bonusTimer = 10.0f;
    const float multiplier = game->timeMultiplier;
    frame(0.01f);
    // The collision restarts the bonus timer from 60 less this frame.
    EXPECT_FLOAT_EQ(game->bonusTimer, 60.0f - 0.01f);
    EXPECT_TRUE(first.exploded && second.exploded);
    // Only the growth applies in this frame; the 0.05 bonus is not taken.
    EXPECT_GT(game->timeMultiplier, multiplier);  // no bonus
}

TEST_F(PlayRulesTest, TimersRestartFromSixtyLessTheFrame) {
    struct Case {
        float bonus, increase;
        bool bonusGiven, raised;
    };
    // A timer at or below 0 at the start of a frame restarts at 60 − 0.02. A positive one loses
    // the frame even when that takes it below zero: 0.001 becomes −0.019 and is not restarted.
    const Case cases[] = {{0, 30, true, false},
                          {30, 0, false, true},
                          {-0.004f, -0.004f, true, true},
                          {0.001f, 0.001f, false, false}};
    for (const Case& c : cases) {
        restart();
        game->bonusTimer = c.bonus;
        game->increaseTimer = c.increase;
        // Zero needed, so a raise lifts it to exactly 1 and the single planet cannot lose.
        game->planetsNeeded = 0;
        const float multiplier = game->timeMultiplier;
        frame(0.02f);
        EXPECT_FLOAT_EQ(game->bonusTimer, c.bonusGiven ? 60.0f - 0.02f : c.bonus - 0.02f);
        EXPECT_FLOAT_EQ(game->increaseTimer, c.raised ? 60.0f - 0.02f : c.increase - 0.02f);
        EXPECT_NEAR(game->timeMultiplier, multiplier + 0.00002 - (c.bonusGiven ? 0.05 : 0.0), 1e-6);
        EXPECT_EQ(game->planetsNeeded, c.raised ? 1 : 0);
        EXPECT_EQ(soundsOn("Effect_PlayEx", game->increaseSound).size(), c.raised ? 1u : 0u);
    }
}

TEST_F(GameTest, TheFirstPlanetSpawnsAfterAboutFiveSeconds) {
    startPlay();
    rec::setMouse(0, 0);
    // The tree's request count is read before play starts, and only the change is compared.
    const int start = requests(*game->sun);
    int frameCount = 0;
    while (requests(*game->sun) == start && frameCount < 1000) {
        game->update(0.01f);
        ++frameCount;
    }
    // One count per frame at first; the 500th frame reaches 500.
    EXPECT_EQ(frameCount, 500);
    // The first spawn request comes in the frame the counter reaches 500.
    EXPECT_EQ(game->spawnCounter, 500.0f);
    EXPECT_EQ(requests(*game->sun), start + 1);
}

TEST_F(GameTest, AStepOfZeroSpawnsInEveryFrame) {
    startPlay();
    const int start = requests(*game->sun);
    // A step this small leaves the counter at 0, and at 0 a spawn is requested in every frame: 20
    // frames make 20 requests.
    frames(20, 0.005f);  // 1000 x 0.1 x 0.005 < 1
    EXPECT_EQ(game->spawnCounter, 0.0f);
    EXPECT_EQ(requests(*game->sun), start + 20);
}

TEST_F(GameTest, AnOverflowedCounterSpawnsNoMore) {
    for (float counter : kOverflowedCounters) {
        for (float dt : {0.005f, 0.01f, 0.02f}) {
            // Each pair of counter and step gets a freshly reset game.
            startPlay();
            game->spawnCounter = counter;
            const int start = requests(*game->sun);
            frames(100, dt);
            EXPECT_EQ(requests(*game->sun), start) << counter << " at " << dt;
            // The counter stays at or above 2^31 rather than wrapping back into a range that
            // spawns.
            EXPECT_GE(game->spawnCounter, 2147483648.0f);
        }
    }
}

TEST_F(GameTest, TheSpawnCounterRunsAwayAndThenStopsSpawning) {
    startPlay();
    // A multiplier high enough for the counter to pass the 32-bit range within a short test.
    game->timeMultiplier = 5.0f;
    // Zero needed, so no loss stops the thousands of frames this run takes.
    game->planetsNeeded = 0;
    float counter = game->spawnCounter;
    int frameCount = 0;
    while (game->spawnCounter < 2147483648.0f && frameCount < 10000) {
        counter = game->spawnCounter;
        game->update(0.01f);
        ++frameCount;
    }
    ASSERT_GE(game->spawnCounter, 2147483648.0f);
    // The counter was still growing when it crossed 2^31.
    EXPECT_LT(counter, game->spawnCounter);
    const int start = requests(*game->sun);
    // Three hundred more frames past that point must add no request.
    for (int i = 0; i < 300; ++i) game->update(0.01f);
    EXPECT_EQ(requests(*game->sun), start);
    EXPECT_GE(game->spawnCounter, 2147483648.0f);
}
