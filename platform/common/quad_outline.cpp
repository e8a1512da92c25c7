#include "quad_outline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {
namespace {

// Pictures this small are not worth looking at, and their quads hardly worth trimming.
constexpr int kSmallestSide = 8;
// Trimming must save at least this share of the picture.
constexpr float kWorthSaving = 0.1f;

bool isWholePicture(const Vertex (&v)[4]) {
    return v[0].tx == 0.0f && v[0].ty == 0.0f && v[1].tx == 1.0f && v[1].ty == 0.0f && v[2].tx == 1.0f &&
           v[2].ty == 1.0f && v[3].tx == 0.0f && v[3].ty == 1.0f;
}

// Opposite sides equal: the picture is mapped the same way in both of the quad's triangles,
// so any part of it can be cut out and drawn alone without the mapping changing.
bool isParallelogram(const Vertex (&v)[4]) {
    constexpr float kSlack = 1e-3f;
    const float dx = v[0].x + v[2].x - v[1].x - v[3].x, dy = v[0].y + v[2].y - v[1].y - v[3].y;
    return std::fabs(dx) <= kSlack && std::fabs(dy) <= kSlack;
}

}  // namespace

bool isOpaque(const unsigned char* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0) return false;
    const std::size_t texels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < texels; ++i)
        if (rgba[i * 4 + 3] != 255) return false;
    return true;
}

bool findOutline(const unsigned char* rgba, int width, int height, PictureOutline& outline, int minAlpha) {
    if (!rgba || width < kSmallestSide || height < kSmallestSide) return false;
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    std::vector<unsigned char> opaque(w * h);
    for (std::size_t i = 0; i < w * h; ++i) opaque[i] = rgba[i * 4 + 3] >= minAlpha;
    // A texel shows where it has that alpha, or where linear filtering blends in a neighbour
    // that has: any of the eight around it, the picture repeating past its edges.
    std::vector<unsigned char> shows(w * h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            if (!opaque[y * w + x]) continue;
            for (std::size_t dy = h - 1; dy <= h + 1; ++dy)
                for (std::size_t dx = w - 1; dx <= w + 1; ++dx) shows[(y + dy) % h * w + (x + dx) % w] = 1;
        }
    std::size_t left = w, top = h, right = 0, bottom = 0;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            if (shows[y * w + x]) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    // Nothing shows: such a picture is left to draw as it is.
    if (right == 0) return false;
    // The corners: a texel lies off a cut of c texels when its corner nearest the outline's
    // corner is c or more texels away along both sides together.
    std::size_t cut = std::min(right - left, bottom - top) / 2;
    for (std::size_t y = top; y < bottom; ++y)
        for (std::size_t x = left; x < right; ++x)
            if (shows[y * w + x]) {
                const std::size_t fromLeft = x - left, fromRight = right - 1 - x;
                const std::size_t fromTop = y - top, fromBottom = bottom - 1 - y;
                cut = std::min({cut, fromLeft + fromTop, fromRight + fromTop, fromLeft + fromBottom,
                                fromRight + fromBottom});
            }
    const auto area = static_cast<float>((right - left) * (bottom - top) - 2 * cut * cut);
    if (area > (1.0f - kWorthSaving) * static_cast<float>(w * h)) return false;
    outline = {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
               static_cast<float>(bottom), static_cast<float>(cut)};
    return true;
}

bool findOutlines(const unsigned char* rgba, int width, int height, PictureOutlines& outlines) {
    outlines = PictureOutlines{};
    if (!rgba || width <= 0 || height <= 0) return false;
    const std::size_t texels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    int maxAlpha = 0;
    for (std::size_t i = 0; i < texels; ++i) maxAlpha = std::max<int>(maxAlpha, rgba[i * 4 + 3]);
    outlines.maxAlpha = maxAlpha;
    bool any = maxAlpha < 255;
    for (int k = 0; k < kOutlineLevels; ++k) {
        outlines.found[k] = findOutline(rgba, width, height, outlines.level[k], kOutlineLevelAlpha[k]);
        any = any || outlines.found[k];
    }
    return any;
}

Trim trimFor(const PictureOutlines& outlines, std::uint32_t quadAlpha, PictureOutline& outline) {
    // A texel below alpha t in a quad of alpha q gives a pixel of alpha at most
    // (t - 1) * q / 255 levels, which rounds to 0 while (t - 1) * q <= 127. Linear filtering
    // only averages texels, so it never raises that.
    const auto fades = [quadAlpha](int t) { return static_cast<std::uint32_t>(t - 1) * quadAlpha <= 127; };
    if (fades(outlines.maxAlpha + 1)) return Trim::Nothing;
    for (int k = kOutlineLevels - 1; k >= 0; --k) {
        if (!fades(kOutlineLevelAlpha[k])) continue;
        // Each level's outline lies within the one below it: when this one does not save a
        // tenth, none below does.
        if (!outlines.found[k]) return Trim::Whole;
        outline = outlines.level[k];
        return Trim::Outline;
    }
    return Trim::Whole;
}

int trimToOutline(const Vertex (&corners)[4], const PictureOutline& outline, int width, int height,
                  Vertex (*out)[4]) {
    if (width <= 0 || height <= 0 || !isWholePicture(corners) || !isParallelogram(corners)) return 0;
    const Vertex& origin = corners[0];
    if (corners[1].col != origin.col || corners[2].col != origin.col || corners[3].col != origin.col)
        return 0;
    const float acrossX = corners[1].x - origin.x, acrossY = corners[1].y - origin.y;
    const float downX = corners[3].x - origin.x, downY = corners[3].y - origin.y;
    // The point of the quad that shows texel position (x, y) of the picture.
    const auto at = [&](float x, float y) {
        const float s = x / static_cast<float>(width), t = y / static_cast<float>(height);
        return Vertex{origin.x + s * acrossX + t * downX,
                      origin.y + s * acrossY + t * downY,
                      origin.z,
                      origin.col,
                      s,
                      t};
    };
    const PictureOutline& o = outline;
    const float c = o.cut;
    int count = 0;
    const auto add = [&](Vertex a, Vertex b, Vertex d, Vertex e) {
        out[count][0] = a;
        out[count][1] = b;
        out[count][2] = d;
        out[count][3] = e;
        ++count;
    };
    if (c <= 0.0f) {
        add(at(o.left, o.top), at(o.right, o.top), at(o.right, o.bottom), at(o.left, o.bottom));
        return count;
    }
    // The octagon as three bands: the top and bottom ones with slanted ends, the middle one
    // a rectangle (none where the cuts meet). Bands share their edges exactly, so each pixel
    // falls in one of them.
    add(at(o.left + c, o.top), at(o.right - c, o.top), at(o.right, o.top + c), at(o.left, o.top + c));
    if (o.top + c < o.bottom - c)
        add(at(o.left, o.top + c), at(o.right, o.top + c), at(o.right, o.bottom - c),
            at(o.left, o.bottom - c));
    add(at(o.left, o.bottom - c), at(o.right, o.bottom - c), at(o.right - c, o.bottom),
        at(o.left + c, o.bottom));
    return count;
}

}  // namespace platform
