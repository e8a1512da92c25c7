// The engine's log: the game's messages and the engine's own, one line each.
#include "core/log.h"

#include <cstdarg>

#include "common/engine_io.h"
#include "engine.h"

namespace core {

void logf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    platform::writeLogMessage(fmt, args);
    va_end(args);
}

}  // namespace core

void Engine::System_Log(const char* fmt, ...) {
    if (!fmt) return;
    va_list args;
    va_start(args, fmt);
    platform::writeLogMessage(fmt, args);
    va_end(args);
}
