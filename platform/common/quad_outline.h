// Where a picture is see-through at its edges and corners, the part of a quad over those
// texels changes no pixel in any blend mode (every fragment there has alpha 0), yet a
// software rasteriser shades it all the same. The sun's glow is a hundred or more round
// particles a frame, each a square picture of a disc: trimmed to an octagon around the
// disc, the quads cover a sixth fewer pixels.
#pragma once

#include <cstdint>

#include "engine.h"

namespace platform {

// The part of a picture that may show, in texels from its top-left corner: a rectangle with
// its four corners cut off at 45 degrees, `cut` texels along each side. What lies outside
// is see-through, and so is every texel that linear filtering blends in there.
struct PictureOutline {
    float left = 0, top = 0, right = 0, bottom = 0;
    float cut = 0;
};

// The outline of the texels of a picture of width x height RGBA pixels (rows from the top)
// that have at least `minAlpha`; false when trimming to it would not save a tenth of the
// picture's area, or when no texel has that much.
bool findOutline(const unsigned char* rgba, int width, int height, PictureOutline& outline, int minAlpha = 1);

// A faint quad needs less of its picture: where a texel's alpha times the quad's alpha is
// under half a level, the pixel it colours rounds to alpha 0 and stays as it was. The sun's
// glow fades its particles out, and half of its area is drawn at a quad alpha under 16.
// The outlines of a picture at rising alpha levels, each smaller than the one before.
constexpr int kOutlineLevels = 7;
constexpr int kOutlineLevelAlpha[kOutlineLevels] = {1, 2, 3, 5, 9, 17, 33};
struct PictureOutlines {
    PictureOutline level[kOutlineLevels];
    bool found[kOutlineLevels] = {};  // trimming to the level's outline saves a tenth or more
    int maxAlpha = 255;               // the highest alpha of any texel
};
// False when no level's outline is worth trimming to and the picture has a texel of full
// alpha (then a quad of it is always drawn whole).
bool findOutlines(const unsigned char* rgba, int width, int height, PictureOutlines& outlines);

// What a quad of the picture in colours whose highest alpha is `quadAlpha` must draw.
enum class Trim {
    Whole,    // all of it
    Outline,  // only the part inside `outline`
    Nothing,  // no pixel of it changes the picture
};
Trim trimFor(const PictureOutlines& outlines, std::uint32_t quadAlpha, PictureOutline& outline);

// Every texel of the picture has full alpha: drawn over by alpha in a colour of full alpha,
// it hides what lies under it, and blending it with the picture beneath changes nothing.
bool isOpaque(const unsigned char* rgba, int width, int height);

// A quad showing the whole picture (texture coordinates 0..1 from top-left to bottom-right)
// as a parallelogram in one colour, trimmed to the outline: up to three quads, each in the
// Quad corner order, written to `out`; their count. 0: the quad is not such a quad, and is
// drawn as it is.
int trimToOutline(const Vertex (&corners)[4], const PictureOutline& outline, int width, int height,
                  Vertex (*out)[4]);

}  // namespace platform
