// The engine's lifetime and settings as every backend sees them. Internal to platform/.
#pragma once

#include "common/engine_settings.h"

namespace core {

using Settings = platform::EngineSettings;

// Never destroyed: the game gives back textures and references from exit handlers, which
// may run after our static objects would be gone.
Settings& settings();

// Between System_Initiate and System_Shutdown.
bool initiated();

}  // namespace core
