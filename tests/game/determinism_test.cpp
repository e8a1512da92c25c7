// The same seeds, frame times and input play the same game, bit for bit: a scripted game of
// several game minutes (picks, orbits reshaped, the wheel, a pause, explosions) run twice on
// the recording engine gives the same state at every game minute.
#include "game_test.h"
#include "scripted_play.h"

namespace {

using scripted::Played;

class DeterminismTest : public GameTest {
protected:
    Played play(std::uint32_t gameSeed = scripted::kGameSeed) {
        restart();
        return scripted::playOnRecording(*game, gameSeed);
    }
};

TEST_F(DeterminismTest, TheSameInputPlaysTheSameGameTwice) {
    const Played first = play();
    const Played second = play();
    ASSERT_EQ(first.minutes.size(), static_cast<std::size_t>(scripted::kMinutes));
    EXPECT_EQ(first.minutes, second.minutes);
    // The script did play: the state moved on from minute to minute, planets were picked and
    // the calendar ran.
    for (std::size_t i = 1; i < first.minutes.size(); ++i) EXPECT_NE(first.minutes[i], first.minutes[i - 1]);
    EXPECT_GE(first.picks, 10);
    EXPECT_GT(first.days, 300.0f);
}

// The hash sees the game: another seed places other planets, and the minutes differ.
TEST_F(DeterminismTest, AnotherSeedPlaysAnotherGame) {
    const Played seeded = play();
    const Played other = play(scripted::kGameSeed + 1);
    ASSERT_EQ(other.minutes.size(), seeded.minutes.size());
    for (std::size_t i = 0; i < seeded.minutes.size(); ++i) EXPECT_NE(other.minutes[i], seeded.minutes[i]);
}

}  // namespace
