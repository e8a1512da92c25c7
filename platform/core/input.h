// The engine's one input room, which the backends' device readers feed.
#pragma once

#include <optional>

#include "input/room.h"

namespace core {

input::Room& inputRoom();

// A game frame's input put in place of the room's (a replay's), or none: the room's again.
// The pointer goes where the record has it.
void feedInput(const std::optional<input::InputRecord>& record);

}  // namespace core
