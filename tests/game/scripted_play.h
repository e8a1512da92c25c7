// The scripted game played on the recording engine, frame by frame as the program runs it:
// shared by the determinism test and by scripted_minutes, whose hashes the desktop engine's
// own determinism test compares with.
#pragma once

#include <cstdint>
#include <vector>

#include "../common/scripted_game.h"
#include "bodies/body.h"
#include "game/game.h"
#include "recording.h"
#include "services.h"

namespace scripted {

struct Played {
    std::vector<std::uint64_t> minutes;  // the state hash at the end of each game minute
    int picks = 0;                       // frames that began shaping an orbit
    int explosions = 0;                  // planets that exploded
    float days = 0.0f;
};

inline void recordingKey(int key, bool down, void*) { rec::setKey(key, down); }
inline void recordingPointer(float x, float y, void*) { rec::setMouse(x, y); }
inline void recordingWheel(int notches, void*) { rec::setWheel(notches); }

// Plays the script on `game`, fresh on a reset recording engine, from the seeds given.
inline Played playOnRecording(Game& game, std::uint32_t gameSeed = kGameSeed) {
    rec::setRecording(false);
    platform::srand(gameSeed);
    game.engine->Random_Seed(kEngineSeed);
    game.reset();
    const Input input{recordingKey, recordingPointer, recordingWheel, nullptr};
    Played played;
    int before = game.playState;
    for (long f = 0; f < kFrames; ++f) {
        scripted::input(f, game, input);
        const int tally = Body::planetTally;
        game.update(kFrameSeconds);
        game.engine->Gfx_BeginScene(0);
        game.render();
        game.engine->Gfx_EndScene();
        if (Body::planetTally < tally) played.explosions += tally - Body::planetTally;
        if (game.playState == AdjustOrbit && before != AdjustOrbit) ++played.picks;
        before = game.playState;
        if (endsMinute(f)) played.minutes.push_back(stateHash(game));
    }
    played.days = game.days;
    return played;
}

}  // namespace scripted
