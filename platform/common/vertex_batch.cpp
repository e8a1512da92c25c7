#include "common/vertex_batch.h"

#include <cstring>

namespace platform {

VertexBatch::VertexBatch(DrawFunction draw) : draw_(draw), vertices_(kVertices) {}

Vertex* VertexBatch::reserve(Primitive primitive, HTexture texture, std::int32_t blend,
                             std::size_t vertices) {
    // Z writes are not kept: the game draws in order, back to front.
    blend &= BLEND_COLORADD | BLEND_ALPHABLEND;
    if (primitive != primitive_ || texture != texture_ || blend != blend_ || count_ + vertices > kVertices) {
        flush();
        primitive_ = primitive;
        texture_ = texture;
        blend_ = blend;
    }
    Vertex* v = vertices_.data() + count_;
    count_ += vertices;
    return v;
}

bool VertexBatch::addQuad(const Quad& quad) {
    if ((quad.v[0].col | quad.v[1].col | quad.v[2].col | quad.v[3].col) >> 24 == 0) return false;
    Vertex* v = reserve(Primitive::Quads, quad.tex, quad.blend, 4);
    std::memcpy(v, quad.v, sizeof quad.v);
    return true;
}

void VertexBatch::addLine(float x1, float y1, float x2, float y2, std::uint32_t color, float z) {
    Vertex* v = reserve(Primitive::Lines, 0, BLEND_DEFAULT, 2);
    v[0] = Vertex{x1 + 0.5f, y1 + 0.5f, z, color, 0.0f, 0.0f};
    v[1] = Vertex{x2 + 0.5f, y2 + 0.5f, z, color, 0.0f, 0.0f};
}

void VertexBatch::flush() {
    if (count_ == 0) return;
    const BatchRun run{vertices_.data(), count_, primitive_, texture_, blend_};
    count_ = 0;
    draw_(run);
}

void VertexBatch::forget(HTexture texture) {
    if (count_ > 0 && texture_ == texture) flush();
}

std::vector<std::uint16_t> quadIndices(std::size_t quads) {
    std::vector<std::uint16_t> indices(quads * 6);
    static constexpr std::uint16_t corners[6] = {0, 1, 2, 2, 3, 0};
    for (std::size_t q = 0; q < quads; ++q)
        for (std::size_t i = 0; i < 6; ++i)
            indices[q * 6 + i] = static_cast<std::uint16_t>(q * 4 + corners[i]);
    return indices;
}

}  // namespace platform
