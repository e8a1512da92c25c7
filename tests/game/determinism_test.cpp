// The same seeds, frame times and input play the same game, bit for bit: a scripted game of
// several game minutes (picks, orbits reshaped, the wheel, a pause, explosions) run twice on
// the recording engine gives the same state at every game minute.
#include <vector>

#include "../common/scripted_game.h"
#include "game_test.h"

namespace {

void scriptKey(int key, bool down, void*) { rec::setKey(key, down); }
void scriptPointer(float x, float y, void*) { rec::setMouse(x, y); }
void scriptWheel(int notches, void*) { rec::setWheel(notches); }

struct Played {
    std::vector<std::uint64_t> minutes;  // the state hash at the end of each game minute
    int picks = 0;                       // frames that began shaping an orbit
    int explosions = 0;                  // planets that exploded
    float days = 0.0f;
};

class DeterminismTest : public GameTest {
protected:
    Played play(std::uint32_t gameSeed = scripted::kGameSeed) {
        restart();
        rec::setRecording(false);
        platform::srand(gameSeed);
        game->engine->Random_Seed(scripted::kEngineSeed);
        game->reset();
        const scripted::Input input{scriptKey, scriptPointer, scriptWheel, nullptr};
        Played played;
        int before = game->playState;
        for (long f = 0; f < scripted::kFrames; ++f) {
            scripted::input(f, *game, input);
            const int tally = Body::planetTally;
            frame(scripted::kFrameSeconds);
            if (Body::planetTally < tally) played.explosions += tally - Body::planetTally;
            if (game->playState == AdjustOrbit && before != AdjustOrbit) ++played.picks;
            before = game->playState;
            if (scripted::endsMinute(f)) played.minutes.push_back(scripted::stateHash(*game));
        }
        played.days = game->days;
        return played;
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
