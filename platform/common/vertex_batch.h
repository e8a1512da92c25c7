// The vertex batch the browser renderer draws through. Quads and lines collect here while
// they share a texture, a blend mode and a primitive; a change of any of them, a full batch
// or the end of the frame hands the run collected so far to the renderer's draw function,
// so the game's drawing turns into one draw call per run, never one per quad.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine.h"

namespace platform {

enum class Primitive { Quads, Lines };

// One run of vertices of the same kind, ready for one draw call.
struct BatchRun {
    const Vertex* vertices;
    std::size_t count;
    Primitive primitive;
    HTexture texture;
    std::int32_t blend;  // only the bits that change drawing: BLEND_COLORADD, BLEND_ALPHABLEND
};

class VertexBatch {
public:
    // 16-bit indices reach every vertex of a full batch.
    static constexpr std::size_t kQuads = 16384;
    static constexpr std::size_t kVertices = kQuads * 4;

    using DrawFunction = void (*)(const BatchRun& run);

    explicit VertexBatch(DrawFunction draw);

    // Adds a quad (corners TL, TR, BR, BL). A quad whose four corners all have alpha 0
    // changes no pixel in any blend mode and is skipped; returns whether it was added.
    bool addQuad(const Quad& quad);
    // Adds a line through the centres of the pixels at whole coordinates, so a line from
    // (x, y) to (x + n, y) covers exactly one row.
    void addLine(float x1, float y1, float x2, float y2, std::uint32_t color, float z);

    // Draws what has been collected.
    void flush();
    // Draws what has been collected if it uses the texture, before the texture goes away.
    void forget(HTexture texture);
    // Drops what has been collected without drawing it.
    void clear() { count_ = 0; }

    std::size_t pending() const { return count_; }

private:
    Vertex* reserve(Primitive primitive, HTexture texture, std::int32_t blend, std::size_t vertices);

    DrawFunction draw_;
    std::vector<Vertex> vertices_;
    std::size_t count_ = 0;
    Primitive primitive_ = Primitive::Quads;
    HTexture texture_ = 0;
    std::int32_t blend_ = BLEND_DEFAULT;
};

// Indices that draw quads of four corners (TL, TR, BR, BL) as two triangles each, for
// `quads` consecutive quads starting at vertex 0.
std::vector<std::uint16_t> quadIndices(std::size_t quads);

}  // namespace platform
