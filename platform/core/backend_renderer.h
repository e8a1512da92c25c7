// What each platform does its own way when drawing: where a frame is drawn and how it is
// shown, and how vertices reach the GPU (the desktop streams them through a fenced ring with
// base-vertex draws, WebGL 2 has neither buffer mapping nor base vertices).
#pragma once

#include <cstddef>

#include "common/vertex_batch.h"
#include "engine.h"

namespace backend {

// Makes the frame's target current with the 800 x 600 viewport; `down` is +1 where the
// picture's top row is drawn at the top of the target and -1 where it is drawn upside down
// by GL's count. False when there is nothing to draw into.
bool beginFrame(float& down);
// Shows the finished frame.
void endFrame();
// Writes `count` vertices where the GPU reads them and draws them as `primitive` (quads:
// four corners each, through the bound quad indices) with the program, texture and
// blending already set; false when they could not be written.
bool drawVertices(platform::Primitive primitive, const Vertex* vertices, std::size_t count);

}  // namespace backend
