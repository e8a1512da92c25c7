#include "quad_filtering.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// A texel centre this far (in texels) from a pixel centre blends at most a quarter level of
// the neighbouring texel in: nothing a picture of 8-bit channels shows.
constexpr float kTexelSlack = 1e-3f;

bool whole(float value) { return std::fabs(value - std::round(value)) <= kTexelSlack; }

// An upright rectangle (the picture neither turned nor mirrored) at one texel per pixel whose
// texel centres fall on pixel centres. Pixel centres lie at whole coordinates + 0.5 and texel
// centres at whole texel coordinates + 0.5, so the offset between the two grids must be whole.
bool texelOnPixel(const Vertex (&v)[4], float width, float height) {
    const bool upright = v[0].y == v[1].y && v[1].x == v[2].x && v[2].y == v[3].y && v[3].x == v[0].x &&
                         v[0].ty == v[1].ty && v[1].tx == v[2].tx && v[2].ty == v[3].ty && v[3].tx == v[0].tx;
    if (!upright) return false;
    const float across = v[1].x - v[0].x, down = v[3].y - v[0].y;
    const float texelsAcross = (v[1].tx - v[0].tx) * width, texelsDown = (v[3].ty - v[0].ty) * height;
    if (!(across > 0.0f && down > 0.0f)) return false;
    if (std::fabs(texelsAcross - across) > kTexelSlack || std::fabs(texelsDown - down) > kTexelSlack)
        return false;
    return whole(v[0].x - v[0].tx * width) && whole(v[0].y - v[0].ty * height);
}

// Texels per pixel along the screen's x and y in the triangle a, b, c: the lengths GL takes
// the level of detail from. A triangle without area draws nothing and counts as 0; one with
// coordinates gone wild (infinite, not a number) counts as endless, so it keeps full filtering.
float texelsPerPixel(const Vertex& a, const Vertex& b, const Vertex& c, float width, float height) {
    const double e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
    const double det = e1x * e2y - e2x * e1y;
    if (!std::isfinite(det)) return INFINITY;
    if (det == 0.0) return 0.0f;
    const double u1 = (static_cast<double>(b.tx) - a.tx) * width,
                 u2 = (static_cast<double>(c.tx) - a.tx) * width;
    const double v1 = (static_cast<double>(b.ty) - a.ty) * height,
                 v2 = (static_cast<double>(c.ty) - a.ty) * height;
    const double dudx = (u1 * e2y - u2 * e1y) / det, dvdx = (v1 * e2y - v2 * e1y) / det;
    const double dudy = (u2 * e1x - u1 * e2x) / det, dvdy = (v2 * e1x - v1 * e2x) / det;
    const double alongX = dudx * dudx + dvdx * dvdx, alongY = dudy * dudy + dvdy * dvdy;
    if (!std::isfinite(alongX) || !std::isfinite(alongY)) return INFINITY;
    return static_cast<float>(std::sqrt(std::max(alongX, alongY)));
}

}  // namespace

Filtering filteringFor(const Vertex (&corners)[4], int width, int height) {
    if (width <= 0 || height <= 0) return Filtering::Full;
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    if (texelOnPixel(corners, w, h)) return Filtering::Nearest;
    // The quad is drawn as the triangles TL, TR, BR and BR, BL, TL. Up to one texel per pixel
    // GL magnifies, with linear filtering and without mipmaps.
    const float most = std::max(texelsPerPixel(corners[0], corners[1], corners[2], w, h),
                                texelsPerPixel(corners[2], corners[3], corners[0], w, h));
    // Not a number fails the comparison too.
    return most <= 1.0f + kTexelSlack ? Filtering::Linear : Filtering::Full;
}

}  // namespace platform
