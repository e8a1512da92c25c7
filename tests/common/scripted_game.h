// A game played the same way every time, and the state that must come out the same.
//
// What makes a game of Velkaro repeat exactly, on one build:
//   - the seeds: the game's own generator (platform::srand, which places planets and shapes
//     their orbits) and the engine's (Random_Seed, behind the particles);
//   - the frame time handed to Game::update in every frame;
//   - the input the game reads in every frame: keys held, the pointer, the wheel.
// Nothing else enters: game/ and bodies/ read no clock and no unseeded random number.
//
// The script presses Enter on the menu, then plays: every few seconds it picks the planet
// nearest the middle, shapes its orbit with the pointer, turns the wheel, lets it go, and once
// a minute it pauses for a second. The state is hashed at every game minute.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "bodies/body.h"
#include "game/game.h"
#include "game/state_hash.h"

namespace scripted {

constexpr float kFrameSeconds = 0.04f;
constexpr long kFramesPerMinute = 1500;
constexpr int kMinutes = 3;
constexpr long kFrames = kMinutes * kFramesPerMinute + 200;  // the menu and the fade first
constexpr std::uint32_t kGameSeed = 20261213;
constexpr int kEngineSeed = 77;

// Where the script's input goes: the recording engine's scripted state, or real events.
struct Input {
    void (*key)(int key, bool down, void* user);
    void (*pointer)(float x, float y, void* user);
    void (*wheel)(int notches, void* user);
    void* user;
};

using gamestate::addBody;
using gamestate::Hash;
using gamestate::stateHash;

// The live planet nearest the middle of the picture, or null.
inline const Body* planetNearMiddle(const Body& parent, const Body* best = nullptr) {
    if (!parent.children) return best;
    for (int i = 0; i < Body::ChildSlots; ++i) {
        const Body& c = parent.children[i];
        if (!c.alive || c.exploded || c.flyingAway) continue;
        const auto distance = [](const Body& b) {
            return (b.x - 400) * (b.x - 400) + (b.y - 300) * (b.y - 300);
        };
        if (!best || distance(c) < distance(*best)) best = &c;
    }
    return best;
}

// The input of frame `frame`, given before that frame's update.
inline void input(long frame, const Game& game, const Input& in) {
    const auto key = [&](int k, bool down) { in.key(k, down, in.user); };
    if (frame == 60) key(KEY_ENTER, true);  // Start Game
    if (frame == 62) key(KEY_ENTER, false);
    const long play = frame - 200;
    if (play < 0) return;
    const long step = play % 125;  // a round every five seconds
    if (step == 0 && game.playState == Running && game.sun) {
        if (const Body* p = planetNearMiddle(*game.sun))  // a device points at whole pixels
            in.pointer(std::round(static_cast<float>(p->x)), std::round(static_cast<float>(p->y)), in.user);
    }
    if (step == 1) key(KEY_LBUTTON, true);
    if (step == 2) key(KEY_LBUTTON, false);
    if (step > 2 && step < 40)  // shaping the orbit: the pointer sweeps across
        in.pointer(static_cast<float>(300 + step * 8), static_cast<float>(200 + (step % 20) * 10), in.user);
    if (step == 20) in.wheel(1, in.user);
    if (step == 21) in.wheel(0, in.user);
    if (step == 45) key(KEY_LBUTTON, true);  // let it go
    if (step == 46) key(KEY_LBUTTON, false);
    if (play % kFramesPerMinute == 750) key(KEY_P, true);  // a pause of a second
    if (play % kFramesPerMinute == 752) key(KEY_P, false);
    if (play % kFramesPerMinute == 775) key(KEY_P, true);
    if (play % kFramesPerMinute == 777) key(KEY_P, false);
}

// Whether frame `frame`, just run, ends a game minute: the state is hashed then.
inline bool endsMinute(long frame) {
    return frame >= 200 && (frame - 200) % kFramesPerMinute == kFramesPerMinute - 1;
}

}  // namespace scripted
