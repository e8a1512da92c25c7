// Trimming quads to the part of their picture that shows: the outline must hold every texel
// that shows or that linear filtering blends in, and a trimmed quad must map the picture
// exactly as the whole quad did.
#include "common/quad_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using platform::findOutline;
using platform::findOutlines;
using platform::isOpaque;
using platform::PictureOutline;
using platform::PictureOutlines;
using platform::Trim;
using platform::trimFor;
using platform::trimToOutline;

// Texels are four bytes each, row by row, with alpha in the fourth byte. For example, texel (2, 1)
// of a 64 wide picture has alpha at byte (1 × 64 + 2) × 4 + 3 = 267.
struct Rgba {
    int width, height;
    std::vector<unsigned char> pixels;
    void setAlpha(int x, int y, unsigned char a) {
        pixels[static_cast<std::size_t>((y * width + x) * 4 + 3)] = a;
    }
    unsigned char alpha(int x, int y) const {
        return pixels[static_cast<std::size_t>((y * width + x) * 4 + 3)];
    }
};

// Every byte is zero, so the picture starts with no texel showing.
Rgba clear(int width, int height) {
    return Rgba{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width * height * 4), 0)};
}

// A texel gets alpha 200 when its centre lies within `radius` of the picture's centre. For side 64
// the centre is 32, so texel (31, 31) has its centre 0.71 away.
Rgba disc(int side, float radius) {
    Rgba p = clear(side, side);
    const float centre = static_cast<float>(side) / 2.0f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (std::hypot(static_cast<float>(x) + 0.5f - centre, static_cast<float>(y) + 0.5f - centre) <
                radius)
                p.setAlpha(x, y, 200);
    return p;
}

// Inside the outline: within its rectangle and off its four cut corners.
bool inside(const PictureOutline& o, int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (fx < o.left || fx + 1 > o.right || fy < o.top || fy + 1 > o.bottom) return false;
    const float l = fx - o.left, r = o.right - fx - 1, t = fy - o.top, b = o.bottom - fy - 1;
    return l + t >= o.cut && r + t >= o.cut && l + b >= o.cut && r + b >= o.cut;
}

// Every texel with alpha, and its eight neighbours (the picture repeating), lies inside.
void expectHoldsWhatShows(const Rgba& p, const PictureOutline& o, const char* what) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (p.alpha(x, y) == 0) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = (x + dx + p.width) % p.width, ny = (y + dy + p.height) % p.height;
                    ASSERT_TRUE(inside(o, nx, ny))
                        << what << ": texel " << nx << "," << ny << " next to " << x << "," << y;
                }
        }
}

// The area is the rectangle less its four cut-off triangles of cut²/2 each, so 2 × cut² in all. A
// found outline must leave out at least a tenth of the picture.
TEST(QuadOutline, HoldsEverythingThatShowsAndSavesATenthOrMore) {
    struct Case {
        const char* what;
        Rgba picture;
        bool found;
    };
    Rgba square = clear(64, 64);
    for (int y = 16; y < 48; ++y)
        for (int x = 20; x < 44; ++x) square.setAlpha(x, y, 255);
    Rgba discWithCorner = disc(64, 29);
    discWithCorner.setAlpha(0, 0, 1);
    Rgba leftEdge = clear(64, 64);
    // One opaque column at x = 0. Its wrapped neighbours sit in column 63.
    for (int y = 20; y < 40; ++y) leftEdge.setAlpha(0, y, 255);
    Rgba opaque = clear(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) opaque.setAlpha(x, y, 255);
    Rgba tinyDisc = disc(6, 2);
    // A disc with one faint corner texel, an opaque picture, an empty one and a 6 × 6 disc are all
    // expected to give no outline.
    const Case cases[] = {
        {"a disc", disc(64, 29), true},
        {"a wide disc picture", disc(128, 50), true},
        {"a square in the middle", square, true},
        {"a disc and one faint corner texel", discWithCorner, false},
        {"a mark on the left edge, which shows on the right edge too", leftEdge, true},
        {"opaque", opaque, false},
        {"see-through", clear(64, 64), false},
        {"too small to look at", tinyDisc, false},
    };
    for (const Case& c : cases) {
        PictureOutline o;
        ASSERT_EQ(findOutline(c.picture.pixels.data(), c.picture.width, c.picture.height, o), c.found)
            << c.what;
        if (!c.found) continue;
        expectHoldsWhatShows(c.picture, o, c.what);
        const float area = (o.right - o.left) * (o.bottom - o.top) - 2.0f * o.cut * o.cut;
        EXPECT_LE(area, 0.9f * static_cast<float>(c.picture.width * c.picture.height)) << c.what;
    }
    // The disc's corners are cut, the square's are not.
    PictureOutline o;
    // The disc of radius 29 is expected to get corners cut by more than 10 texels.
    ASSERT_TRUE(findOutline(disc(64, 29).pixels.data(), 64, 64, o));
    EXPECT_GT(o.cut, 10.0f);
    ASSERT_TRUE(findOutline(square.pixels.data(), 64, 64, o));
    EXPECT_EQ(o.cut, 0.0f);
    // The square covers x = 20 to 43. Its neighbours reach 19 and 44, and texel 44 ends at 45.
    EXPECT_EQ(o.left, 19.0f);
    EXPECT_EQ(o.right, 45.0f);
    ASSERT_TRUE(findOutline(leftEdge.pixels.data(), 64, 64, o));
    // The neighbours of column 0 include column 63, whose right side is 64.
    EXPECT_EQ(o.right, 64.0f) << "filtering at the left edge blends in the right edge";
}

// A glow fading from `peak` in the middle to nothing at `radius`, as the particle pictures do.
Rgba glow(int side, float radius, float peak) {
    Rgba p = clear(side, side);
    const float centre = static_cast<float>(side) / 2.0f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float d =
                std::hypot(static_cast<float>(x) + 0.5f - centre, static_cast<float>(y) + 0.5f - centre);
            if (d < radius) p.setAlpha(x, y, static_cast<unsigned char>(peak * (1.0f - d / radius)));
        }
    return p;
}

// Same measure as in the first test: the rectangle less 2 × cut² for the four cut corners.
float outlineArea(const PictureOutline& o) {
    return (o.right - o.left) * (o.bottom - o.top) - 2.0f * o.cut * o.cut;
}

// A quad of alpha q leaves a pixel as it was where the texels filtering reads have alpha a
// with a * q <= 127: the pixel's alpha, a * q / 255 levels, rounds to 0. Whatever a quad
// keeps must hold every other texel, and its filtering neighbours.
TEST(QuadOutline, FaintQuadsKeepOnlyWhatCanShowAtTheirAlpha) {
    struct Case {
        const char* what;
        Rgba picture;
        std::uint32_t quadAlpha;
        Trim trim;
    };
    Rgba withOpaqueCorner = glow(64, 30, 255);
    withOpaqueCorner.setAlpha(0, 0, 255);
    // The glow with peak 21 has its brightest texel at alpha 20, since 21 × (1 − 0.707 / 30) =
    // 20.5 and is truncated. At quad alpha 6, 20 × 6 = 120 stays at or below 127, so Nothing. At
    // 7, 20 × 7 = 140 shows, so Outline. The opaque corner gives 255 × 3 = 765 even at alpha 3,
    // and is expected to keep the picture Whole.
    const Case cases[] = {
        {"full alpha: every texel with alpha", glow(64, 30, 255), 255, Trim::Outline},
        {"half alpha", glow(64, 30, 255), 128, Trim::Outline},
        {"just under half", glow(64, 30, 255), 127, Trim::Outline},
        {"faint", glow(64, 30, 255), 40, Trim::Outline},
        {"fainter", glow(64, 30, 255), 12, Trim::Outline},
        {"alpha 1", glow(64, 30, 255), 1, Trim::Outline},
        {"alpha 0", glow(64, 30, 255), 0, Trim::Nothing},
        {"a faint picture, faint enough to vanish", glow(64, 30, 21), 6, Trim::Nothing},
        {"a faint picture, one level short of vanishing", glow(64, 30, 21), 7, Trim::Outline},
        {"an opaque corner keeps it whole at full alpha", withOpaqueCorner, 255, Trim::Whole},
        {"and when faint", withOpaqueCorner, 3, Trim::Whole},
    };
    for (const Case& c : cases) {
        PictureOutlines outlines;
        findOutlines(c.picture.pixels.data(), c.picture.width, c.picture.height, outlines);
        PictureOutline o;
        ASSERT_EQ(trimFor(outlines, c.quadAlpha, o), c.trim) << c.what;
        // Only an Outline answer hands back an outline to check.
        if (c.trim != Trim::Outline) continue;
        for (int y = 0; y < c.picture.height; ++y)
            for (int x = 0; x < c.picture.width; ++x) {
                // Texels this quad cannot show are skipped. The modulo uses 64 because every
                // picture here is 64 × 64.
                if (c.picture.alpha(x, y) * c.quadAlpha <= 127) continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = (x + dx + 64) % 64, ny = (y + dy + 64) % 64;
                        ASSERT_TRUE(inside(o, nx, ny)) << c.what << ": texel " << x << "," << y;
                    }
            }
    }
    // The fainter the quad, the less of the picture it draws.
    PictureOutlines outlines;
    const Rgba picture = glow(64, 30, 255);
    ASSERT_TRUE(findOutlines(picture.pixels.data(), 64, 64, outlines));
    // Starts at the whole picture, so even the outline at alpha 255 must save something.
    float previous = 64.0f * 64.0f;
    // Quad alphas go down step by step; each must give a strictly smaller outline than the one
    // before.
    for (const std::uint32_t q : {255u, 60u, 30u, 14u, 6u, 2u}) {
        PictureOutline o;
        ASSERT_EQ(trimFor(outlines, q, o), Trim::Outline) << q;
        EXPECT_LT(outlineArea(o), previous) << "quad alpha " << q;
        previous = outlineArea(o);
    }
}

// A single texel at 254, a see-through picture and null pixels are all expected not to count as
// opaque.
TEST(QuadOutline, OpaqueOnlyWhenEveryTexelHasFullAlpha) {
    Rgba full = clear(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) full.setAlpha(x, y, 255);
    Rgba oneShort = full;
    oneShort.setAlpha(15, 15, 254);
    EXPECT_TRUE(isOpaque(full.pixels.data(), 16, 16));
    EXPECT_FALSE(isOpaque(oneShort.pixels.data(), 16, 16));
    EXPECT_FALSE(isOpaque(clear(16, 16).pixels.data(), 16, 16));
    EXPECT_FALSE(isOpaque(nullptr, 16, 16));
}

// A side × side square turned about (x, y): edge v0→v1 runs along (cos, sin) and edge v0→v3 along
// (−sin, cos). It maps the whole picture, 0 to 1, with one colour on every corner.
void fill(Vertex (&v)[4], float x, float y, float side, float radians, std::uint32_t colour) {
    const float c = std::cos(radians) * side, s = std::sin(radians) * side;
    v[0] = {x, y, 0.5f, colour, 0, 0};
    v[1] = {x + c, y + s, 0.5f, colour, 1, 0};
    v[2] = {x + c - s, y + s + c, 0.5f, colour, 1, 1};
    v[3] = {x - s, y + c, 0.5f, colour, 0, 1};
}

// Shoelace formula: the sum is twice the signed area. fabs makes the corner order irrelevant; a
// unit square gives 2, so 1.
double area(const Vertex (&q)[4]) {
    double twice = 0;
    for (int i = 0; i < 4; ++i) twice += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
    return std::fabs(twice) / 2;
}

TEST(QuadOutline, TrimmedPiecesMapThePictureAsTheWholeQuadDid) {
    struct Case {
        const char* what;
        PictureOutline outline;
        int pieces;
    };
    const Case cases[] = {
        {"an octagon", {1, 1, 63, 63, 12}, 3},
        {"a rectangle", {10, 4, 50, 60, 0}, 1},
        {"a diamond", {0, 0, 64, 64, 32}, 2},
    };
    for (const Case& c : cases)
        for (const float radians : {0.0f, 0.6f, 2.5f}) {
            Vertex quad[4];
            fill(quad, 300, 200, 96, radians, 0x80FF8040);
            Vertex pieces[3][4];
            ASSERT_EQ(trimToOutline(quad, c.outline, 64, 64, pieces), c.pieces) << c.what;
            double covered = 0;
            for (int i = 0; i < c.pieces; ++i) {
                covered += area(pieces[i]);
                for (const Vertex& v : pieces[i]) {
                    // Where the whole quad shows texture position (tx, ty).
                    const float x =
                        quad[0].x + v.tx * (quad[1].x - quad[0].x) + v.ty * (quad[3].x - quad[0].x);
                    const float y =
                        quad[0].y + v.tx * (quad[1].y - quad[0].y) + v.ty * (quad[3].y - quad[0].y);
                    EXPECT_NEAR(v.x, x, 1e-3) << c.what;
                    EXPECT_NEAR(v.y, y, 1e-3) << c.what;
                    // The colour must carry unchanged to every piece.
                    EXPECT_EQ(v.col, 0x80FF8040u) << c.what;
                }
            }
            const PictureOutline& o = c.outline;
            const double texels = (o.right - o.left) * (o.bottom - o.top) - 2.0 * o.cut * o.cut;
            // A tolerance of 0.5 pixels allows for float rounding over three pieces.
            EXPECT_NEAR(covered, texels * (96.0 / 64) * (96.0 / 64), 0.5) << c.what << " at " << radians;
        }
}

// Trimming is expected only for a parallelogram showing the whole picture in one colour with a
// known size. Each change below breaks one condition and must give 0 pieces.
TEST(QuadOutline, OnlyWholePicturesInOneColourAsParallelogramsAreTrimmed) {
    const PictureOutline octagon{1, 1, 63, 63, 12};
    Vertex pieces[3][4];
    Vertex quad[4];
    fill(quad, 100, 100, 80, 0.3f, 0xFFFFFFFF);
    ASSERT_EQ(trimToOutline(quad, octagon, 64, 64, pieces), 3);

    fill(quad, 100, 100, 80, 0.3f, 0xFFFFFFFF);
    // u now ends at 0.25, so the quad shows only a quarter of the picture.
    quad[1].tx = quad[2].tx = 0.25f;  // a frame of a sheet
    EXPECT_EQ(trimToOutline(quad, octagon, 64, 64, pieces), 0) << "part of the picture";
    fill(quad, 100, 100, 80, 0.3f, 0xFFFFFFFF);
    // Moving one corner by 5 pixels breaks the parallel sides.
    quad[2].x += 5;
    EXPECT_EQ(trimToOutline(quad, octagon, 64, 64, pieces), 0) << "not a parallelogram";
    fill(quad, 100, 100, 80, 0.3f, 0xFFFFFFFF);
    quad[3].col = 0xFF000000;
    EXPECT_EQ(trimToOutline(quad, octagon, 64, 64, pieces), 0) << "corners of different colours";
    fill(quad, 100, 100, 80, 0.3f, 0xFFFFFFFF);
    EXPECT_EQ(trimToOutline(quad, octagon, 0, 64, pieces), 0) << "no picture size";
}

}  // namespace
