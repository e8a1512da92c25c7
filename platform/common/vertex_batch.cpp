#include "common/vertex_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

// Trimming a quad draws up to three: worth it where the pixels saved outweigh the corners
// added.
constexpr float kSmallestTrimmedArea = 48.0f * 48.0f;

bool worthTrimming(const Vertex (&v)[4]) {
    const float area =
        std::fabs((v[1].x - v[0].x) * (v[3].y - v[0].y) - (v[1].y - v[0].y) * (v[3].x - v[0].x));
    return area >= kSmallestTrimmedArea;
}

// Only alpha blending can replace the picture beneath; every corner at full alpha.
bool fullAlpha(const Vertex* v, std::size_t count) {
    std::uint32_t alpha = 0xFFu;
    for (std::size_t i = 0; i < count; ++i) alpha &= v[i].col >> 24;
    return alpha == 0xFFu;
}

}  // namespace

bool mayBeginScene(bool started, bool inScene, std::uint32_t target, LogFunction log) {
    if (!started) return false;
    if (target != 0) {
        log("Gfx_BeginScene: render targets are not supported");
        return false;
    }
    if (inScene) {
        log("Gfx_BeginScene: a scene is already begun");
        return false;
    }
    return true;
}

void describePicture(const unsigned char* rgba, int width, int height, bool mipmapped,
                     BatchTexture& texture) {
    texture = BatchTexture{};
    texture.width = width;
    texture.height = height;
    texture.mipmapped = mipmapped;
    texture.opaque = isOpaque(rgba, width, height);
    if (width <= kMaxOutlinedSide && height <= kMaxOutlinedSide)
        texture.hasOutline = findOutlines(rgba, width, height, texture.outlines);
}

VertexBatch::VertexBatch(DrawFunction draw, TextureLookup lookup)
    : draw_(draw), lookup_(lookup), vertices_(kVertices) {}

void VertexBatch::beginFrame() {
    flush();
    start_ = 0;
    kept_ = true;
}

void VertexBatch::open(Primitive primitive, HTexture texture, std::int32_t blend, std::size_t vertices) {
    // Z writes are not kept: the game draws in order, back to front.
    blend &= BLEND_COLORADD | BLEND_ALPHABLEND;
    if (primitive != kind_.primitive || texture != kind_.texture || blend != kind_.blend ||
        count_ + vertices > kVertices) {
        flush();
        kind_.primitive = primitive;
        kind_.texture = texture;
        kind_.blend = blend;
        texture_ = BatchTexture{};
        kind_.textured = texture != 0 && (!lookup_ || lookup_(texture, texture_));
        kind_.filtering = Filtering::Nearest;
        kind_.opaque =
            (blend & BLEND_ALPHABLEND) != 0 && (texture == 0 || (kind_.textured && texture_.opaque));
    }
    // Room after the open run; past what a frame may keep, the frame's vertices are written
    // over from the start.
    const std::size_t needed = start_ + count_ + vertices;
    if (needed <= vertices_.size()) return;
    if (needed <= kKeptVertices) {
        vertices_.resize(std::min(kKeptVertices, std::max(needed, vertices_.size() * 2)));
        return;
    }
    flush();
    kept_ = false;
    start_ = 0;
}

void VertexBatch::put(const Vertex* vertices, std::size_t count) {
    std::memcpy(vertices_.data() + start_ + count_, vertices, count * sizeof(Vertex));
    count_ += count;
    if (kind_.opaque && !fullAlpha(vertices, count)) kind_.opaque = false;
}

void VertexBatch::putQuad(const Vertex (&corners)[4], Filtering filtering) {
    put(corners, 4);
    kind_.filtering = std::max(kind_.filtering, filtering);
}

bool VertexBatch::addQuad(const Quad& quad) {
    // With all four corners at alpha 0 every fragment has alpha 0, which leaves the picture
    // as it was in every blend mode. The game's fade overlay is such a quad in most frames.
    if ((quad.v[0].col | quad.v[1].col | quad.v[2].col | quad.v[3].col) >> 24 == 0) return false;
    open(Primitive::Quads, quad.tex, quad.blend, 4);
    if (!kind_.textured) {
        putQuad(quad.v, Filtering::Nearest);
        return true;
    }
    const BatchTexture& t = texture_;
    PictureOutline outline;
    Trim trim = Trim::Whole;
    if (t.hasOutline) {
        const std::uint32_t alpha =
            std::max({quad.v[0].col >> 24, quad.v[1].col >> 24, quad.v[2].col >> 24, quad.v[3].col >> 24});
        trim = trimFor(t.outlines, alpha, outline);
        // Too faint for any pixel of it to show.
        if (trim == Trim::Nothing) return false;
    }
    if (t.width <= 0 || t.height <= 0) {
        putQuad(quad.v, Filtering::Full);
        return true;
    }
    const bool mayTrim = trim == Trim::Outline && worthTrimming(quad.v);
    // Once a run needs full filtering, its quads only need to know for trimming: mipmaps
    // blend texels from further away than the outline allows for.
    const Filtering filtering = kind_.filtering != Filtering::Full || (mayTrim && t.mipmapped)
                                    ? filteringFor(quad.v, t.width, t.height)
                                    : Filtering::Full;
    Vertex pieces[3][4];
    int count = 0;
    if (mayTrim && !(t.mipmapped && filtering == Filtering::Full))
        count = trimToOutline(quad.v, outline, t.width, t.height, pieces);
    if (count == 0) {
        putQuad(quad.v, filtering);
        return true;
    }
    for (int i = 0; i < count; ++i) {
        open(Primitive::Quads, quad.tex, quad.blend, 4);
        putQuad(pieces[i], filtering);
    }
    return true;
}

void VertexBatch::addLine(float x1, float y1, float x2, float y2, std::uint32_t color, float z) {
    open(Primitive::Lines, 0, BLEND_DEFAULT, 2);
    const Vertex v[2] = {Vertex{x1 + 0.5f, y1 + 0.5f, z, color, 0.0f, 0.0f},
                         Vertex{x2 + 0.5f, y2 + 0.5f, z, color, 0.0f, 0.0f}};
    put(v, 2);
}

void VertexBatch::flush() {
    if (count_ == 0) return;
    const BatchRun run{vertices_.data() + start_, start_, count_, kind_};
    start_ += count_;
    count_ = 0;
    // The next run of the same kind starts afresh.
    kind_.filtering = Filtering::Nearest;
    kind_.opaque =
        (kind_.blend & BLEND_ALPHABLEND) != 0 && (kind_.texture == 0 || (kind_.textured && texture_.opaque));
    draw_(run);
}

void VertexBatch::forget(HTexture texture) {
    if (texture == 0 || kind_.texture != texture) return;
    flush();
    kind_.textured = false;
    kind_.opaque = false;
}

void VertexBatch::clear() { count_ = 0; }

std::vector<std::uint16_t> quadIndices(std::size_t quads) {
    std::vector<std::uint16_t> indices(quads * 6);
    static constexpr std::uint16_t corners[6] = {0, 1, 2, 2, 3, 0};
    for (std::size_t q = 0; q < quads; ++q)
        for (std::size_t i = 0; i < 6; ++i)
            indices[q * 6 + i] = static_cast<std::uint16_t>(q * 4 + corners[i]);
    return indices;
}

}  // namespace platform
