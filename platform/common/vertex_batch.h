// The vertex batch both real renderers draw through. Quads and lines collect here while
// they share a texture, a blend mode and a primitive; a change of any of them, a full batch
// or the end of the frame hands the run collected so far to the renderer's draw function,
// so the game's drawing turns into one draw call per run, never one per quad.
//
// On the way in, each quad is drawn as cheaply as gives the same pixels, which is what a
// software rasteriser (Mesa's llvmpipe on the desktop, SwiftShader in a browser) needs: a
// quad that cannot change a pixel is dropped, a quad of a picture with see-through or faint
// edges is trimmed to what can show at its alpha, each run carries the least texture
// filtering its quads need, and a run that replaces every pixel it covers says so, to be
// drawn without blending.
//
// The frame's vertices stay in the batch until the next frame begins (up to a limit far
// beyond the game's busiest frame), so that a renderer can draw the frame again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/engine_io.h"
#include "common/quad_filtering.h"
#include "common/quad_outline.h"
#include "engine.h"

namespace platform {

// Whether a scene may begin, by the rules both renderers keep: the engine is started, the
// target is the screen (render targets are not supported) and no scene is already begun;
// says why not in the log.
bool mayBeginScene(bool started, bool inScene, std::uint32_t target, LogFunction log);

enum class Primitive { Quads, Lines };

// What the batch needs to know of a live texture to decide how its quads are drawn.
struct BatchTexture {
    int width = 0;
    int height = 0;
    bool mipmapped = false;   // loaded with mipmaps: filtering may read texels further away
    bool opaque = false;      // every texel has full alpha
    bool hasOutline = false;  // see-through or faint edges: whole-picture quads may be trimmed
    PictureOutlines outlines;
};

// Pictures up to this size are looked at for see-through edges when loaded: particles and
// sprites are small, and a big picture would cost start-up time to look at.
constexpr int kMaxOutlinedSide = 256;

// Fills `texture` from a decoded picture's RGBA pixels (rows from the top).
void describePicture(const unsigned char* rgba, int width, int height, bool mipmapped, BatchTexture& texture);

// The kind of a run: what it is drawn with besides its vertices.
struct RunKind {
    Primitive primitive = Primitive::Quads;
    HTexture texture = 0;
    std::int32_t blend = BLEND_DEFAULT;  // only BLEND_COLORADD and BLEND_ALPHABLEND
    // The texture was live when the run began; a run of a texture that is not draws plain
    // colours.
    bool textured = false;
    Filtering filtering = Filtering::Nearest;  // the fullest any quad of the run needs
    // Drawn over by alpha, in colours of full alpha and with an opaque texture if any: every
    // pixel it covers is replaced, so it may be drawn without blending.
    bool opaque = false;
};

// One run of vertices of the same kind, ready for one draw call.
struct BatchRun {
    const Vertex* vertices;
    std::size_t first;  // where the run starts among the frame's vertices
    std::size_t count;
    RunKind kind;
};

class VertexBatch {
public:
    // 16-bit indices reach every vertex of a full batch. The game's largest run, the crowded
    // system's 40 rings, is some 7,200 lines (14,500 vertices).
    static constexpr std::size_t kQuads = 4096;
    static constexpr std::size_t kVertices = kQuads * 4;
    // The most vertices of a frame kept: a frame of more (ten times the game's busiest) is
    // drawn, but its vertices are written over from the start.
    static constexpr std::size_t kKeptVertices = 262144;

    using DrawFunction = void (*)(const BatchRun& run);
    // Fills `texture` for a live texture; false for a texture that is not (drawn as none).
    using TextureLookup = bool (*)(HTexture handle, BatchTexture& texture);

    // Without a lookup every texture but 0 counts as live, with nothing known of it.
    explicit VertexBatch(DrawFunction draw, TextureLookup lookup = nullptr);

    // Starts a new frame: forgets the last frame's vertices (drawing what is pending first).
    void beginFrame();
    // Adds a quad (corners TL, TR, BR, BL); returns whether it will be drawn. A quad that
    // cannot change a pixel is not: all four corners at alpha 0, or too faint for any texel
    // of its picture to show.
    bool addQuad(const Quad& quad);
    // Adds a line through the centres of the pixels at whole coordinates, so a line from
    // (x, y) to (x + n, y) covers exactly one row.
    void addLine(float x1, float y1, float x2, float y2, std::uint32_t color, float z);

    // Draws what has been collected.
    void flush();
    // Draws what has been collected if it uses the texture, before the texture goes away;
    // later quads of the handle in this frame draw as plain colours.
    void forget(HTexture texture);
    // Drops what has been collected without drawing it.
    void clear();

    std::size_t pending() const { return count_; }
    // Every run drawn since the frame began is still among the frame's vertices.
    bool frameKept() const { return kept_; }
    const Vertex* frameVertices() const { return vertices_.data(); }

private:
    void open(Primitive primitive, HTexture texture, std::int32_t blend, std::size_t vertices);
    void put(const Vertex* vertices, std::size_t count);
    void putQuad(const Vertex (&corners)[4], Filtering filtering);

    DrawFunction draw_;
    TextureLookup lookup_;
    std::vector<Vertex> vertices_;
    std::size_t start_ = 0;  // where the open run starts
    std::size_t count_ = 0;  // vertices in the open run
    bool kept_ = true;
    RunKind kind_;
    BatchTexture texture_;  // the open run's texture, when textured
};

// Indices that draw quads of four corners (TL, TR, BR, BL) as two triangles each, for
// `quads` consecutive quads starting at vertex 0.
std::vector<std::uint16_t> quadIndices(std::size_t quads);

}  // namespace platform
