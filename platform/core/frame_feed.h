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
};

// The feed stays with the engine until set to null.
void setFrameFeed(FrameFeed* feed);

// The engine's generator, to start a replay where its game started.
std::uint32_t randomState();
void setRandomState(std::uint32_t state);

}  // namespace core
