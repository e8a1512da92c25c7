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

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bodies/body.h"
#include "game/game.h"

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

// FNV-1a over the state's bits.
class Hash {
public:
    void add(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            value_ ^= (v >> (8 * i)) & 0xFFu;
            value_ *= 0x100000001B3ull;
        }
    }
    void add(float v) { add(std::bit_cast<std::uint32_t>(v)); }
    void add(std::int32_t v) { add(static_cast<std::uint32_t>(v)); }
    void add(bool v) { add(static_cast<std::uint32_t>(v)); }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xCBF29CE484222325ull;
};

inline void addBody(Hash& h, const Body& b, bool liveOnly = false) {
    h.add(static_cast<std::int32_t>(b.x));
    h.add(static_cast<std::int32_t>(b.y));
    h.add(b.angle);
    h.add(b.radius);
    h.add(b.ellipseX);
    h.add(b.ellipseY);
    h.add(b.speed);
    h.add(b.age);
    h.add(b.fade);
    h.add(b.alive);
    h.add(b.exploded);
    h.add(b.flyingAway);
    h.add(b.addedChildren);
    if (!b.children) return;
    for (int i = 0; i < Body::ChildSlots; ++i)
        if (!liveOnly || b.children[i].alive) addBody(h, b.children[i], liveOnly);
}

// Every body's position, orbit, speed and age, the calendar and the game's counters. With
// `liveOnly`, bodies that are gone are left out: their records are kept for later bodies and
// still hold what an earlier game left in them.
inline std::uint64_t stateHash(const Game& game, bool liveOnly = false) {
    Hash h;
    if (game.sun) addBody(h, *game.sun, liveOnly);
    h.add(game.days);
    h.add(game.spawnCounter);
    h.add(game.planetsNeeded);
    h.add(game.playState);
    h.add(game.screen);
    h.add(game.timeMultiplier);
    h.add(game.bonusTimer);
    h.add(game.increaseTimer);
    h.add(game.hasWon);
    h.add(Body::planetTally);
    return h.value();
}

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
