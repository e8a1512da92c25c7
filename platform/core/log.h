// The engine's log, the same on every platform: one line on standard error a message.
#pragma once

namespace core {

// A printf-style message as one line of the log (see platform::writeLogMessage).
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace core
