// Process-wide services the game uses outside the engine: the millisecond tick count, the
// game's own pseudo-random generator, and text made safe for a message line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Milliseconds since an arbitrary fixed point (the system's start on Linux); wraps after
// about 49 days like a 32-bit tick count.
std::uint32_t tickCount();

// The game's random numbers: 0 .. RAND_LIMIT, the same sequence for the same seed on every
// machine (the C library's rand yields far larger values on Linux).
constexpr int RAND_LIMIT = 32767;
void srand(std::uint32_t seed);
int rand();
// The generator's state: srand of it carries the sequence on from here (a replay starts so).
std::uint32_t randState();

// The text as part of one line of a message: bytes that would move a terminal's cursor or
// start another line (below 0x20, and 0x7F) are written as \xNN.
std::string printable(std::string_view text);

}  // namespace platform
