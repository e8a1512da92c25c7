// The engine's one input room, which the backends' device readers feed.
#pragma once

#include "input/room.h"

namespace core {

input::Room& inputRoom();

}  // namespace core
