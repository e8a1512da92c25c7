// Read-only figures of the desktop renderer, for engine tests and benchmarks: the core's,
// which does the drawing.
#pragma once

#include "core/renderer.h"

namespace desktop {

using core::FrameStats;
using core::lastFrameStats;

}  // namespace desktop
