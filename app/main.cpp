// The command line is read first: asking for help or the version, or a mistyped option,
// must answer without taking an engine reference or opening a window.
//
// The one Game then lives in static storage. It is torn down at exit by a handler
// registered when the entry has returned, so it goes before every object that the engine
// and the bodies create on first use during the run: exit handlers and static objects are
// undone in the reverse order of their registration. A plain static Game would be
// destroyed after those and free its sounds and bodies into caches that no longer exist.
#include <cstdlib>
#include <iostream>
#include <new>

#include "app/options.h"
#include "app/program.h"
#include "game/game.h"
#if VELKARO_REPLAYS
#include <optional>

#include "app/replays.h"
#endif

namespace {

alignas(Game) unsigned char storage[sizeof(Game)];
Game* game = nullptr;

void tearDownGame() { game->~Game(); }

}  // namespace

int main(int argc, char** argv) {
    const app::Options options = app::parseOptions(argc, argv);
    if (options.action != app::Options::Play) return app::answer(options, std::cout, std::cerr);
#if VELKARO_REPLAYS
    // A recording that cannot be played is refused before any window opens.
    std::optional<app::Recording> recording;
    if (!options.replay.empty() && !(recording = app::loadRecording(options.replay, std::cerr))) return 1;
    if (options.resume && options.replay.empty() && !(recording = app::loadUnfinished(std::cerr))) return 1;
    game = new (storage) Game;
    const auto with = options.replay.empty() ? app::WithRecording::Resume : app::WithRecording::Replay;
    const int result = app::run(*game, options.window, recording ? &*recording : nullptr, with);
#else
    game = new (storage) Game;
    const int result = app::run(*game, options.window);
#endif
    std::atexit(tearDownGame);
    return result;
}
