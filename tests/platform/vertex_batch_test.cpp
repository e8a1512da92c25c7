// The vertex batch both real renderers draw through: which quads and lines end up in one
// draw call and which start a new one.
#include "common/vertex_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A copy of one drawn run. Its vertices are copied out of the run's pointer so they can still be
// checked after the batch moves on.
struct Drawn {
    std::size_t count;
    platform::Primitive primitive;
    HTexture texture;
    std::int32_t blend;
    std::vector<Vertex> vertices;
    platform::RunKind kind;
    std::size_t first;
};

// Shared by all tests, because record is a plain function the batch calls. Each fixture clears it
// in SetUp.
std::vector<Drawn> drawn;

void record(const platform::BatchRun& run) {
    drawn.push_back({run.count, run.kind.primitive, run.kind.texture, run.kind.blend,
                     std::vector<Vertex>(run.vertices, run.vertices + run.count), run.kind, run.first});
}

Quad quad(HTexture texture, std::int32_t blend, std::uint32_t colour = 0xFFFFFFFF, float x = 0.0f) {
    Quad q{};
    for (int i = 0; i < 4; ++i)
        q.v[i] =
            Vertex{x + (i == 1 || i == 2 ? 10.0f : 0.0f), i >= 2 ? 10.0f : 0.0f, 0.5f, colour, 0.0f, 0.0f};
    q.tex = texture;
    q.blend = blend;
    return q;
}

class VertexBatchTest : public testing::Test {
protected:
    void SetUp() override { drawn.clear(); }
    // Built with only the draw callback, so no texture is ever described.
    platform::VertexBatch batch{record};
};

TEST_F(VertexBatchTest, RunsBreakOnlyWhereTextureBlendOrPrimitiveChange) {
    struct Step {
        const char* what;
        HTexture texture;
        std::int32_t blend;
        bool line;
        std::size_t runsBefore;  // runs drawn once this step has been added
    };
    // A quad or line with a new texture, blend or primitive draws the run before it, so each such
    // step raises the count by one. The z-write bit on the third quad breaks nothing.
    const Step steps[] = {
        {"first quad", 7, BLEND_DEFAULT, false, 0},
        {"same texture and blend", 7, BLEND_DEFAULT, false, 0},
        {"z-write bit alone changes nothing", 7, BLEND_DEFAULT | BLEND_ZWRITE, false, 0},
        {"other texture", 8, BLEND_DEFAULT, false, 1},
        {"other blend", 8, BLEND_COLORMUL | BLEND_ALPHAADD, false, 2},
        {"colour add", 8, BLEND_COLORADD, false, 3},
        {"a line", 0, BLEND_DEFAULT, true, 4},
        {"another line", 0, BLEND_DEFAULT, true, 4},
        {"plain-colour quad after lines", 0, BLEND_DEFAULT, false, 5},
    };
    for (const Step& s : steps) {
        if (s.line)
            batch.addLine(0, 0, 5, 0, 0xFFFFFFFF, 0.5f);
        else
            EXPECT_TRUE(batch.addQuad(quad(s.texture, s.blend))) << s.what;
        EXPECT_EQ(drawn.size(), s.runsBefore) << s.what;
    }
    // flush draws the last run. The three first quads give 12 vertices, each later single quad
    // gives 4, and the two lines share one run of 4.
    batch.flush();
    ASSERT_EQ(drawn.size(), 6u);
    const std::size_t counts[] = {12, 4, 4, 4, 4, 4};
    for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i].count, counts[i]) << "run " << i;
    EXPECT_EQ(drawn[0].blend, BLEND_DEFAULT) << "the z-write bit is not kept";
    EXPECT_EQ(drawn[4].primitive, platform::Primitive::Lines);
    EXPECT_EQ(drawn[5].primitive, platform::Primitive::Quads);
}

TEST_F(VertexBatchTest, QuadsKeepTheirCornersInOrder) {
    batch.addQuad(quad(3, BLEND_DEFAULT, 0xFF102030, 0.0f));
    batch.addQuad(quad(3, BLEND_DEFAULT, 0x80405060, 100.0f));
    batch.flush();
    ASSERT_EQ(drawn.size(), 1u);
    // The second quad's corners come at vertices 4 to 7 of the run, in the order given, with their
    // colour kept.
    const Quad second = quad(3, BLEND_DEFAULT, 0x80405060, 100.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[0].vertices[4 + i].x, second.v[i].x) << i;
        EXPECT_EQ(drawn[0].vertices[4 + i].y, second.v[i].y) << i;
        EXPECT_EQ(drawn[0].vertices[4 + i].col, 0x80405060u) << i;
    }
}

TEST_F(VertexBatchTest, FullyTransparentQuadsAreSkippedAndPartlyVisibleOnesKept) {
    struct Case {
        std::uint32_t corners[4];
        bool kept;
    };
    // Alpha is the top byte. A quad is skipped only when all four corners are at alpha 0, so the
    // case with one corner at alpha 1 is kept.
    const Case cases[] = {
        {{0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}, false},
        {{0x00FFFFFF, 0x01000000, 0x00FFFFFF, 0x00FFFFFF}, true},
        {{0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}, true},
    };
    for (const Case& c : cases) {
        Quad q = quad(1, BLEND_DEFAULT);
        for (int i = 0; i < 4; ++i) q.v[i].col = c.corners[i];
        EXPECT_EQ(batch.addQuad(q), c.kept) << std::hex << c.corners[1];
    }
    // Two kept quads of four vertices each.
    EXPECT_EQ(batch.pending(), 8u);
}

TEST_F(VertexBatchTest, LinesRunThroughPixelCentres) {
    // Each end moves by half a pixel, so (10, 20) becomes (10.5, 20.5). Depth and colour pass
    // through, and the line has no texture.
    batch.addLine(10, 20, 30, 20, 0xFF00FF00, 0.25f);
    batch.flush();
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].count, 2u);
    EXPECT_FLOAT_EQ(drawn[0].vertices[0].x, 10.5f);
    EXPECT_FLOAT_EQ(drawn[0].vertices[0].y, 20.5f);
    EXPECT_FLOAT_EQ(drawn[0].vertices[1].x, 30.5f);
    EXPECT_FLOAT_EQ(drawn[0].vertices[0].z, 0.25f);
    EXPECT_EQ(drawn[0].vertices[1].col, 0xFF00FF00u);
    EXPECT_EQ(drawn[0].texture, 0u);
}

TEST_F(VertexBatchTest, AFullBatchIsDrawnBeforeItOverflows) {
    // kQuads quads fill the batch exactly and draw nothing yet.
    for (std::size_t i = 0; i < platform::VertexBatch::kQuads; ++i) batch.addQuad(quad(2, BLEND_DEFAULT));
    EXPECT_TRUE(drawn.empty());
    // The next quad would overflow, so the full batch of kVertices is drawn first and the new quad
    // waits alone.
    batch.addQuad(quad(2, BLEND_DEFAULT));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].count, platform::VertexBatch::kVertices);
    EXPECT_EQ(batch.pending(), 4u);
}

TEST_F(VertexBatchTest, ForgettingATextureDrawsOnlyRunsThatUseIt) {
    batch.addQuad(quad(5, BLEND_DEFAULT));
    // No pending quad uses 6, so nothing is drawn. Forgetting 5 draws the pending run that uses it
    // at once.
    batch.forget(6);
    EXPECT_TRUE(drawn.empty());
    batch.forget(5);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].texture, 5u);
    EXPECT_EQ(batch.pending(), 0u);
    batch.flush();
    EXPECT_EQ(drawn.size(), 1u) << "an empty batch draws nothing";
    EXPECT_TRUE(drawn[0].kind.textured);
    // Later quads of the freed handle draw as plain colours.
    batch.addQuad(quad(5, BLEND_DEFAULT));
    batch.flush();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_FALSE(drawn[1].kind.textured);
}

// Textures the batch is told about: 1 is an opaque 64 x 64 picture, 2 a 64 x 64 glow that
// fades to nothing at its edges, 3 is not live (freed); any other handle is live and unknown.
platform::BatchTexture pictureOf(HTexture handle) {
    std::vector<unsigned char> rgba(64 * 64 * 4, 255);
    if (handle == 2)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double d = std::hypot(x + 0.5 - 32.0, y + 0.5 - 32.0);
                rgba[static_cast<std::size_t>((y * 64 + x) * 4 + 3)] =
                    static_cast<unsigned char>(d >= 30.0 ? 0.0 : 255.0 * (1.0 - d / 30.0));
            }
    platform::BatchTexture t;
    platform::describePicture(rgba.data(), 64, 64, false, t);
    return t;
}

bool lookUp(HTexture handle, platform::BatchTexture& texture) {
    // Handle 3 stands for a freed texture. Handles 1 and 2 are described from their pictures, and
    // any other live handle gets a default description.
    if (handle == 3) return false;
    texture = handle == 1 || handle == 2 ? pictureOf(handle) : platform::BatchTexture{};
    return true;
}

// A quad showing the whole picture at (x, y), `side` pixels wide.
Quad whole(HTexture texture, std::int32_t blend, std::uint32_t colour, float x, float y, float side) {
    // Texture coordinates from 0 to 1 cover the whole picture, so with a side of 64 each texel
    // lands on one pixel.
    Quad q{};
    q.v[0] = {x, y, 0.5f, colour, 0.0f, 0.0f};
    q.v[1] = {x + side, y, 0.5f, colour, 1.0f, 0.0f};
    q.v[2] = {x + side, y + side, 0.5f, colour, 1.0f, 1.0f};
    q.v[3] = {x, y + side, 0.5f, colour, 0.0f, 1.0f};
    q.tex = texture;
    q.blend = blend;
    return q;
}

class DescribedBatchTest : public testing::Test {
protected:
    void SetUp() override { drawn.clear(); }
    // With lookUp, the batch learns each texture's picture and whether it is still live.
    platform::VertexBatch batch{record, lookUp};
};

// What each run is drawn with: the fullest filtering any of its quads needs, and no blending
// only where every quad replaces every pixel it covers.
TEST_F(DescribedBatchTest, RunsCarryTheirFilteringAndWhetherTheyReplaceWhatIsBeneath) {
    using platform::Filtering;
    const std::uint32_t full = 0xFFFFFFFF, half = 0x80FFFFFF;
    struct Case {
        const char* what;
        std::vector<Quad> quads;
        Filtering filtering;
        bool opaque;
        bool textured;
    };
    // A run takes the fullest filtering any of its quads needs. A 64-pixel quad needs only
    // Nearest, a 100-pixel one Linear, and a 40-pixel one, smaller than the picture, Full. Only
    // the default blend with full alpha over an opaque picture or plain colour leaves a run
    // opaque.
    const Case cases[] = {
        {"opaque picture texel on pixel",
         {whole(1, BLEND_DEFAULT, full, 0, 0, 64)},
         Filtering::Nearest,
         true,
         true},
        {"then one drawn larger",
         {whole(1, BLEND_DEFAULT, full, 0, 0, 64), whole(1, BLEND_DEFAULT, full, 0, 0, 100)},
         Filtering::Linear,
         true,
         true},
        {"then one drawn smaller",
         {whole(1, BLEND_DEFAULT, full, 0, 0, 100), whole(1, BLEND_DEFAULT, full, 0, 0, 40)},
         Filtering::Full,
         true,
         true},
        {"one at half alpha",
         {whole(1, BLEND_DEFAULT, full, 0, 0, 64), whole(1, BLEND_DEFAULT, half, 0, 0, 64)},
         Filtering::Nearest,
         false,
         true},
        {"added, not drawn over",
         {whole(1, BLEND_COLORMUL | BLEND_ALPHAADD, full, 0, 0, 64)},
         Filtering::Nearest,
         false,
         true},
        {"a picture with see-through texels",
         {whole(2, BLEND_DEFAULT, full, 0, 0, 64)},
         Filtering::Nearest,
         false,
         true},
        {"plain colour at full alpha",
         {whole(0, BLEND_DEFAULT, full, 0, 0, 64)},
         Filtering::Nearest,
         true,
         false},
        {"a freed texture draws plain colour",
         {whole(3, BLEND_DEFAULT, full, 0, 0, 64)},
         Filtering::Nearest,
         false,
         false},
    };
    for (const Case& c : cases) {
        drawn.clear();
        // Each case begins a new frame, so nothing from the previous case is kept.
        batch.beginFrame();
        for (const Quad& q : c.quads) batch.addQuad(q);
        batch.flush();
        ASSERT_EQ(drawn.size(), 1u) << c.what;
        EXPECT_EQ(drawn[0].kind.filtering, c.filtering) << c.what;
        EXPECT_EQ(drawn[0].kind.opaque, c.opaque) << c.what;
        EXPECT_EQ(drawn[0].kind.textured, c.textured) << c.what;
    }
    // A line at half alpha among full-alpha ones blends its run; the next run of the same
    // kind, all at full alpha, does not.
    drawn.clear();
    // The first two lines share one run, so the half-alpha one makes that run blend. The third
    // line, after a flush, is a run of its own.
    batch.addLine(0, 0, 5, 0, full, 0.5f);
    batch.addLine(0, 1, 5, 1, half, 0.5f);
    batch.flush();
    batch.addLine(0, 0, 5, 0, full, 0.5f);
    batch.flush();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_FALSE(drawn[0].kind.opaque);
    EXPECT_TRUE(drawn[1].kind.opaque);
}

TEST_F(DescribedBatchTest, FaintAndSeeThroughQuadsAreTrimmedOrDropped) {
    struct Case {
        const char* what;
        Quad quad;
        bool added;
        std::size_t vertices;  // drawn for it
    };
    // A 128-pixel glow is trimmed to its visible octagon, drawn as three quads. At 40 pixels it
    // stays one quad, at alpha 0 it is dropped, and the opaque picture stays one quad.
    const Case cases[] = {
        {"a glow at full alpha: its octagon in three pieces", whole(2, BLEND_DEFAULT, 0xFFFFFFFF, 0, 0, 128),
         true, 12},
        {"a glow too small to be worth trimming", whole(2, BLEND_DEFAULT, 0xFFFFFFFF, 0, 0, 40), true, 4},
        {"a glow at alpha 1: only its brightest middle", whole(2, BLEND_DEFAULT, 0x01FFFFFF, 0, 0, 128), true,
         12},
        {"a glow at alpha 0", whole(2, BLEND_DEFAULT, 0x00FFFFFF, 0, 0, 128), false, 0},
        {"an opaque picture is never trimmed", whole(1, BLEND_DEFAULT, 0x01FFFFFF, 0, 0, 128), true, 4},
    };
    for (const Case& c : cases) {
        drawn.clear();
        batch.beginFrame();
        EXPECT_EQ(batch.addQuad(c.quad), c.added) << c.what;
        batch.flush();
        std::size_t vertices = 0;
        for (const Drawn& d : drawn) vertices += d.count;
        EXPECT_EQ(vertices, c.vertices) << c.what;
    }
    // The faint glow keeps less of its picture than the bright one.
    const auto covered = [&](std::uint32_t colour) {
        drawn.clear();
        batch.beginFrame();
        batch.addQuad(whole(2, BLEND_DEFAULT, colour, 0, 0, 128));
        batch.flush();
        double area = 0;
        // Sums the shoelace formula over each drawn quad's four corners to get the area actually
        // covered.
        for (std::size_t q = 0; q + 3 < drawn.at(0).vertices.size(); q += 4) {
            const Vertex* v = &drawn[0].vertices[q];
            for (int i = 0; i < 4; ++i) area += v[i].x * v[(i + 1) % 4].y - v[(i + 1) % 4].x * v[i].y;
        }
        return std::fabs(area) / 2;
    };
    // The faint glow must cover under 80% of what the bright one does, and the bright one less
    // than the whole 128 by 128 square.
    EXPECT_LT(covered(0x01FFFFFF), 0.8 * covered(0xFFFFFFFF));
    EXPECT_LT(covered(0xFFFFFFFF), 128.0 * 128.0);
}

// The frame's runs stay where they were drawn from until the next frame begins, so a
// renderer can draw the frame again; a frame too large to keep says so.
TEST_F(VertexBatchTest, TheFrameIsKeptForDrawingAgain) {
    batch.beginFrame();
    batch.addQuad(quad(1, BLEND_DEFAULT, 0xFF000001));
    batch.addLine(0, 0, 5, 0, 0xFF000002, 0.5f);
    batch.addQuad(quad(1, BLEND_DEFAULT, 0xFF000003));
    batch.flush();
    // The line between the two quads splits them into three runs.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_TRUE(batch.frameKept());
    std::size_t expectedFirst = 0;
    for (const Drawn& d : drawn) {
        // Runs lie one after another in the kept frame, at 0, 4 and 6, and the kept colours match
        // what was drawn.
        EXPECT_EQ(d.first, expectedFirst);
        for (std::size_t i = 0; i < d.count; ++i)
            EXPECT_EQ(batch.frameVertices()[d.first + i].col, d.vertices[i].col) << "run from " << d.first;
        expectedFirst += d.count;
    }
    // More than a frame may keep: drawn, then written over from the start.
    const std::size_t quads = platform::VertexBatch::kKeptVertices / 4 + 1;
    for (std::size_t i = 0; i < quads; ++i) batch.addQuad(quad(1 + i % 2, BLEND_DEFAULT));
    batch.flush();
    EXPECT_FALSE(batch.frameKept());
    std::size_t vertices = 0;
    for (std::size_t i = 3; i < drawn.size(); ++i) vertices += drawn[i].count;
    // Every quad is still drawn, even though the frame is no longer kept.
    EXPECT_EQ(vertices, quads * 4) << "every quad drawn all the same";
    batch.beginFrame();
    EXPECT_TRUE(batch.frameKept()) << "a new frame is kept again";
}

TEST(QuadIndices, EveryQuadIsTwoTrianglesOverItsOwnCorners) {
    const std::vector<std::uint16_t> indices = platform::quadIndices(platform::VertexBatch::kQuads);
    ASSERT_EQ(indices.size(), platform::VertexBatch::kQuads * 6);
    // Each quad is two triangles over its corners 0, 1, 2 and 2, 3, 0, offset by four for every
    // quad before it.
    const std::uint16_t first[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[i], first[i]);
    // The last quad's corners are the last four vertices of a full batch: 16-bit indices
    // reach them without wrapping.
    const std::size_t last = (platform::VertexBatch::kQuads - 1) * 6;
    // The fifth index of the last six is that quad's corner 3, the very last vertex.
    EXPECT_EQ(indices[last], platform::VertexBatch::kVertices - 4);
    EXPECT_EQ(indices[last + 4], platform::VertexBatch::kVertices - 1);
}

}  // namespace
