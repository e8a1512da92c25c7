// The vertex batch both real renderers draw through: which quads and lines end up in one
// draw call and which start a new one.
#include "common/vertex_batch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Drawn {
    std::size_t count;
    platform::Primitive primitive;
    HTexture texture;
    std::int32_t blend;
    std::vector<Vertex> vertices;
    platform::RunKind kind;
    std::size_t first;
};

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
    EXPECT_EQ(batch.pending(), 8u);
}

TEST_F(VertexBatchTest, LinesRunThroughPixelCentres) {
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
    for (std::size_t i = 0; i < platform::VertexBatch::kQuads; ++i) batch.addQuad(quad(2, BLEND_DEFAULT));
    EXPECT_TRUE(drawn.empty());
    batch.addQuad(quad(2, BLEND_DEFAULT));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].count, platform::VertexBatch::kVertices);
    EXPECT_EQ(batch.pending(), 4u);
}

TEST_F(VertexBatchTest, ForgettingATextureDrawsOnlyRunsThatUseIt) {
    batch.addQuad(quad(5, BLEND_DEFAULT));
    batch.forget(6);
    EXPECT_TRUE(drawn.empty());
    batch.forget(5);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].texture, 5u);
    EXPECT_EQ(batch.pending(), 0u);
    batch.flush();
    EXPECT_EQ(drawn.size(), 1u) << "an empty batch draws nothing";
}

TEST(QuadIndices, EveryQuadIsTwoTrianglesOverItsOwnCorners) {
    const std::vector<std::uint16_t> indices = platform::quadIndices(platform::VertexBatch::kQuads);
    ASSERT_EQ(indices.size(), platform::VertexBatch::kQuads * 6);
    const std::uint16_t first[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[i], first[i]);
    // The last quad's corners are the last four vertices of a full batch: 16-bit indices
    // reach them without wrapping.
    const std::size_t last = (platform::VertexBatch::kQuads - 1) * 6;
    EXPECT_EQ(indices[last], platform::VertexBatch::kVertices - 4);
    EXPECT_EQ(indices[last + 4], platform::VertexBatch::kVertices - 1);
}

}  // namespace
