// What both real engines do alike with the log and with files: a message is formatted
// printf-style and written as one line on standard error, and a file the game loads is handed
// over as a block of its own that Resource_Free releases.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The engine's log: a printf-style format and its values, one line.
using LogFunction = void (*)(const char* format, ...);

// Formats a printf-style message and writes it as one line of the log: line breaks at the
// end are dropped, those inside become spaces, so every message takes exactly one line;
// other control bytes (a file name from a data file may hold any) are written as \xNN.
void writeLogMessage(const char* fmt, va_list args);

// Larger files are refused: no asset of the game comes near it, and a pack entry or a file
// claiming gigabytes must not exhaust memory.
constexpr std::size_t kMaxResourceBytes = 64u << 20;

// Whether a file name (with '/' separating folders) stays inside the folders data is looked
// for in: names from data files are not trusted, so an absolute name, a drive letter, a
// \\server name (now //server) and a ".." folder are refused wherever the name is looked for.
bool staysInsideDataFolders(const std::string& name);

// Reads a regular file of at most kMaxResourceBytes into `bytes`. The file is opened without
// waiting and checked once open: a FIFO or a device put in a data file's place could
// otherwise hold the game up for ever, and a file swapped in after a check would be read
// unchecked. False, with a log line for a file that is there but unusable, otherwise.
bool readPlainFile(const std::string& path, std::string& bytes, LogFunction log);

// A pack attached or the engine shut down: names that failed to load may load now.
void dataFoldersChanged();
// Counts those changes, so that a failure is remembered only while the folders stay as they
// were.
std::uint64_t dataFoldersVersion();

// A copy of `bytes` in a block from malloc with a 0 byte after them, so text files can be
// read as strings; `size` (if given) receives the byte count. Null when there is no memory.
void* resourceBlock(const std::string& bytes, std::uint32_t* size);

}  // namespace platform
