// The scripted game played on the recording engine, handing over every frame as a
// recording stores it: the frame time and the input record the game read.
#pragma once

#include "../game/game_fixtures.h"
#include "recording.h"
#include "replay/frames.h"
#include "scripted_game.h"
#include "services.h"

namespace scripted {

// Plays `frames` frames of `dt` seconds (the script's own frame time by default) on a fresh
// recording engine and Game, calling `each(frame, game)` after each frame has run.
template <typename Each>
void playFrames(long frames, Each each, float dt = kFrameSeconds) {
    rec::reset();
    rec::setRecording(false);
    fixtures::addGameAssets();
    Game game;
    platform::srand(kGameSeed);
    game.engine->Random_Seed(kEngineSeed);
    game.reset();
    replay::Frame frame;
    frame.seconds = dt;
    struct Mirror {
        input::InputRecord* record;
    } mirror{&frame.input};
    const Input input{[](int key, bool down, void* user) {
                          rec::setKey(key, down);
                          static_cast<Mirror*>(user)->record->held.set(key, down);
                      },
                      [](float x, float y, void* user) {
                          rec::setMouse(x, y);
                          static_cast<Mirror*>(user)->record->pointerX = x;
                          static_cast<Mirror*>(user)->record->pointerY = y;
                      },
                      [](int notches, void* user) {
                          rec::setWheel(notches);
                          static_cast<Mirror*>(user)->record->wheel = notches;
                      },
                      &mirror};
    rec::setFrameTime(dt);
    for (long f = 0; f < frames; ++f) {
        scripted::input(f, game, input);
        game.update(dt);
        each(frame, game);
    }
}

}  // namespace scripted
