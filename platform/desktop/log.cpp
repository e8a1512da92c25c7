// The engine log: every message is one line on standard error.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/engine_io.h"
#include "core.h"
#include "subsystems.h"

namespace desktop {

void logf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    platform::writeLogMessage(fmt, args);
    va_end(args);
}

}  // namespace desktop

void Engine::System_Log(const char* fmt, ...) {
    if (!fmt) return;
    va_list args;
    va_start(args, fmt);
    platform::writeLogMessage(fmt, args);
    va_end(args);
}
