// What replays need of the frame loop: each game frame's time and input, watched by a
// recorder or replaced by a player, how many game frames a loop frame runs, and the engine's
// generator. The program's recorder and player implement the feed; with none set, frames
// are what the clock and the devices make.
#pragma once

#include <cstdint>

#include "input/record.h"

namespace core {

class FrameFeed {
public:
    virtual ~FrameFeed() = default;
    // How many game frames the loop's next frame runs, given what the devices hold now: 1
    // as a rule, 0 while a replay is paused, more while it plays fast; below 0 the loop ends.
    virtual int framesNow(const input::InputRecord& devices) = 0;
    // The time and input of a game frame about to be handed to the game: a recorder keeps
    // them, a player puts its own in their place.
    virtual void frame(float& seconds, input::InputRecord& input) = 0;
    // Whether the sounds the game starts in these frames are heard: not while a resumed game
    // is brought up to where it was cut, where they ended long ago. Loops, music and every
    // channel's state are kept either way.
    virtual bool heard() const { return true; }
    // Whether the game's pointer is the player's system pointer: not while recorded frames
    // play, whose pointer is the recorded one; the game moving it then stays in the game.
    virtual bool pointerIsPlayers() const { return true; }
};

// The feed stays with the engine until set to null.
void setFrameFeed(FrameFeed* feed);
// What the feed set now says (true without one).
bool soundsHeard();
bool pointerIsPlayers();

// The engine's generator, to start a replay where its game started.
std::uint32_t randomState();
void setRandomState(std::uint32_t state);

}  // namespace core
