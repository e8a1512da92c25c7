// What the core's renderer and a backend that can lose its GL context need of the textures.
#pragma once

#include "common/vertex_batch.h"
#include "engine.h"

namespace core {

// A live texture's GL name; 0 for handle 0, a stale handle, or a texture not made again
// after the context was lost.
unsigned textureName(HTexture texture);
// What the vertex batch needs to know of a live texture; false for handle 0 or a stale one.
bool textureForBatch(HTexture texture, platform::BatchTexture& picture);
// The texture is about to be drawn smaller than it is: makes its mipmaps if it was loaded
// with them and they are not made yet. Changes which texture is bound.
void textureDrawnSmaller(HTexture texture);

// Deletes every texture (the engine shuts down); the handles go stale.
void texturesShutdown();
// The GL context was lost with every texture in it: the handles stay, their GL names go.
void texturesLost();
// The context is back: each live texture is made again from its file or kept bytes, under
// the same handle.
void texturesRestore();

}  // namespace core
