// What both real engines do alike with the log and with files: a message is formatted
// printf-style and written as one line on standard error, and a file the game loads is handed
// over as a block of its own that Resource_Free releases.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

namespace platform {

// The engine's log: a printf-style format and its values, one line.
using LogFunction = void (*)(const char* format, ...);

// Formats a printf-style message and writes it as one line of the log: line breaks at the
// end are dropped, those inside become spaces, so every message takes exactly one line.
void writeLogMessage(const char* fmt, va_list args);

// A copy of `bytes` in a block from malloc with a 0 byte after them, so text files can be
// read as strings; `size` (if given) receives the byte count. Null when there is no memory.
void* resourceBlock(const std::string& bytes, std::uint32_t* size);

}  // namespace platform
