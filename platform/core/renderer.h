// The drawing every platform shares (renderer.cpp): the vertex batch, the shader programs
// and GL state runs are drawn with, the Gfx_* operations, and the frame kept so that it can
// be drawn again. The backend makes the GL context and shows the picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine.h"

namespace core {

// What the last finished frame (up to its Gfx_EndScene) drew.
struct FrameStats {
    std::uint32_t drawCalls = 0;
    std::uint32_t quads = 0;
    std::uint32_t lines = 0;
};
FrameStats lastFrameStats();

// Builds the programs, samplers and a vertex buffer of `vertices` Vertex records in the
// current GL context and starts the renderer; false (logged) when the driver cannot run the
// program every frame draws with.
bool rendererStartup(std::size_t vertices);
// Frees the GL objects; the renderer stops.
void rendererShutdown();
bool rendererStarted();
bool rendererInScene();

// The GL context was lost: what is collected is dropped and the GL names (textures'
// included) are forgotten, while the renderer stays started.
void rendererLost();
// The context is back: the GL objects are made again, textures not yet (texturesRestore).
bool rendererRestored(std::size_t vertices);

// Draws what is pending of the texture before it goes (Texture_Free).
void rendererForget(HTexture texture);

// Whether every step of the last finished frame is kept, and draws them again into the
// current target, `down` as in backend::beginFrame.
bool frameKept();
void redrawFrame(float down);

// Draws a GL texture over the whole viewport with the copy program, without blending, in
// the texture's own filtering; false when the copy program does not build.
bool drawPicture(unsigned texture);

}  // namespace core
