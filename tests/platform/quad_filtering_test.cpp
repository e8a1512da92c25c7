// The cheapest filtering that still draws a quad's picture as full filtering would: nearest
// texels only where each pixel centre sits on a texel centre at one texel per pixel, no
// mipmaps only where the picture is nowhere drawn smaller than it is.
#include "common/quad_filtering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using platform::Filtering;
using platform::filteringFor;

struct Rect {
    float x, y, w, h;      // on screen
    float u0, v0, u1, v1;  // texture coordinates of the top-left and bottom-right corners
};

// Corners go clockwise from the top-left, so u follows x and v follows y. Depth and colour are the
// same on every corner, so cases differ only in position and texture coordinates.
void fill(Vertex (&v)[4], const Rect& r) {
    v[0] = {r.x, r.y, 0.5f, 0xFFFFFFFF, r.u0, r.v0};
    v[1] = {r.x + r.w, r.y, 0.5f, 0xFFFFFFFF, r.u1, r.v0};
    v[2] = {r.x + r.w, r.y + r.h, 0.5f, 0xFFFFFFFF, r.u1, r.v1};
    v[3] = {r.x, r.y + r.h, 0.5f, 0xFFFFFFFF, r.u0, r.v1};
}

// The quad turned by `radians` about its top-left corner.
void turn(Vertex (&v)[4], float radians) {
    // Standard rotation about v[0], which stays where it is since its offset is zero. With y
    // growing downwards, a positive angle turns the quad clockwise on screen.
    const float c = std::cos(radians), s = std::sin(radians);
    const float ox = v[0].x, oy = v[0].y;
    for (Vertex& p : v) {
        const float dx = p.x - ox, dy = p.y - oy;
        p.x = ox + dx * c - dy * s;
        p.y = oy + dx * s + dy * c;
    }
}

// Worked cases: the sheet frame spans (0.5 − 0.25) × 256 = 64 texels over 64 pixels and starts on
// texel 64, so Nearest. The star field starts at 0.05 × 1024 = 51.2 texels, so Linear. Scrolling
// by u = 5 starts on texel 5120, so Nearest again. The glyph spans 0.0546875 × 256 = 14 texels
// over 7 pixels, so it is drawn at half size and gets Full.
TEST(QuadFiltering, UprightQuads) {
    struct Case {
        const char* what;
        Rect rect;
        int width, height;  // of the picture
        Filtering expected;
    };
    const Case cases[] = {
        {"screen-sized picture over the screen", {0, 0, 800, 600, 0, 0, 1, 1}, 800, 600, Filtering::Nearest},
        {"moved by whole pixels", {10, 20, 800, 600, 0, 0, 1, 1}, 800, 600, Filtering::Nearest},
        {"moved by half a pixel", {10.5f, 20, 800, 600, 0, 0, 1, 1}, 800, 600, Filtering::Linear},
        {"moved by a tenth of a pixel down", {10, 20.1f, 800, 600, 0, 0, 1, 1}, 800, 600, Filtering::Linear},
        {"sheet frame of 64 x 64 at a whole pixel",
         {100, 200, 64, 64, 0.25f, 0, 0.5f, 1},
         256,
         64,
         Filtering::Nearest},
        {"texture scrolled by whole texels",
         {0, 0, 800, 600, 3.0f / 800, -2.0f / 600, 1 + 3.0f / 800, 1 - 2.0f / 600},
         800,
         600,
         Filtering::Nearest},
        {"star field scrolled by 51.2 texels",
         {0, 0, 1024, 1024, 0.05f, -0.04f, 1.05f, 0.96f},
         1024,
         1024,
         Filtering::Linear},
        {"scrolled many times across",
         {0, 0, 1024, 1024, 5.0f, -4.0f, 6.0f, -3.0f},
         1024,
         1024,
         Filtering::Nearest},
        {"drawn twice its size", {0, 0, 128, 128, 0, 0, 1, 1}, 64, 64, Filtering::Linear},
        {"stretched sideways only", {0, 0, 128, 64, 0, 0, 1, 1}, 64, 64, Filtering::Linear},
        {"drawn at half its size", {0, 0, 32, 32, 0, 0, 1, 1}, 64, 64, Filtering::Full},
        {"squeezed sideways only", {0, 0, 32, 64, 0, 0, 1, 1}, 64, 64, Filtering::Full},
        {"glyph at a font scale of 0.5",
         {300.25f, 5, 7, 14, 0.1f, 0, 0.1546875f, 0.4375f},
         256,
         64,
         Filtering::Full},
        {"mirrored at its size", {0, 0, 64, 64, 1, 0, 0, 1}, 64, 64, Filtering::Linear},
        {"no picture size", {0, 0, 64, 64, 0, 0, 1, 1}, 0, 64, Filtering::Full},
        {"no area", {10, 10, 0, 0, 0, 0, 1, 1}, 64, 64, Filtering::Linear},
    };
    // Each case becomes an upright quad; the message names the case that fails.
    for (const Case& c : cases) {
        Vertex v[4];
        fill(v, c.rect);
        EXPECT_EQ(filteringFor(v, c.width, c.height), c.expected) << c.what;
    }
}

// Even a quarter turn at exactly one texel per pixel is expected to give Linear. A 64 texel
// picture over 80 pixels is enlarged and gets Linear; over 60 pixels it is shrunk and needs Full.
TEST(QuadFiltering, TurnedQuadsNeverTakeNearestTexels) {
    struct Case {
        const char* what;
        float size;  // of the 64 x 64 picture on screen
        float radians;
        Filtering expected;
    };
    const Case cases[] = {
        {"a quarter turn at its size", 64, 1.5707964f, Filtering::Linear},
        {"an eighth of a turn at its size", 64, 0.7853982f, Filtering::Linear},
        {"a slight turn, enlarged", 80, 0.1f, Filtering::Linear},
        {"a slight turn, drawn smaller", 60, 0.1f, Filtering::Full},
    };
    for (const Case& c : cases) {
        Vertex v[4];
        fill(v, {100, 100, c.size, c.size, 0, 0, 1, 1});
        turn(v, c.radians);
        EXPECT_EQ(filteringFor(v, 64, 64), c.expected) << c.what;
    }
}

// One corner's screen x, then one corner's texture u, is set to NaN or infinity. Each time the
// quad is refilled first, so only one value is wild at once.
TEST(QuadFiltering, CornersGoneWildKeepFullFiltering) {
    const float wild[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float value : wild) {
        Vertex v[4];
        fill(v, {0, 0, 64, 64, 0, 0, 1, 1});
        v[2].x = value;
        EXPECT_EQ(filteringFor(v, 64, 64), Filtering::Full) << value;
        fill(v, {0, 0, 64, 64, 0, 0, 1, 1});
        v[1].tx = value;
        EXPECT_EQ(filteringFor(v, 64, 64), Filtering::Full) << value;
    }
}

}  // namespace
