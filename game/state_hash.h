// A hash of the game's state: every body's position, orbit, speed and age, the calendar and
// the game's counters. Two runs of one build that played the same game have the same hash at
// the same frame; the determinism tests and the program's state log compare it.
#pragma once

#include <bit>
#include <cstdint>

#include "bodies/body.h"
#include "game/game.h"

namespace gamestate {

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

}  // namespace gamestate
