// Prints the state hash at each game minute of the scripted game played on the recording
// engine, one hexadecimal number a line. The desktop engine's determinism test runs it and
// requires its own game to give the same hashes: the same build plays the same game on
// either engine.
#include <cinttypes>
#include <cstdio>

#include "game_fixtures.h"
#include "scripted_play.h"

int main() {
    rec::reset();
    fixtures::addGameAssets();
    Game game;
    const scripted::Played played = scripted::playOnRecording(game);
    for (const std::uint64_t minute : played.minutes) std::printf("%016" PRIx64 "\n", minute);
    return played.minutes.empty() ? 1 : 0;
}
