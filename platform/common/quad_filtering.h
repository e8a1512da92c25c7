// How finely a quad's picture must be filtered so that it looks exactly as with full
// filtering (linear, and mipmapped where the picture is drawn smaller than it is). A
// software rasteriser pays for every texel it blends, and most of the game's big quads need
// far less than full filtering: the backdrop overlay and the menu pictures sit texel on pixel,
// the star field is never drawn smaller than it is.
#pragma once

#include <cstdint>

#include "engine.h"

namespace platform {

// Ordered from cheapest to fullest; a batch of quads is drawn with the fullest any of them
// needs.
enum class Filtering : std::uint8_t {
    // One texel per pixel with every pixel centre on a texel centre: the nearest texel is
    // what linear filtering gives there.
    Nearest,
    // Nowhere drawn smaller than the picture: mipmaps would never be read.
    Linear,
    // Drawn smaller somewhere: the picture's own filtering, mipmaps included.
    Full,
};

// The cheapest filtering that draws the quad's corners (in the Quad order) with a picture of
// width x height texels as full filtering would.
Filtering filteringFor(const Vertex (&corners)[4], int width, int height);

}  // namespace platform
