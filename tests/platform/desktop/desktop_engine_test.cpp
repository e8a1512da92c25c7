// The desktop engine for real: pictures drawn offscreen and read back through
// System_Snapshot, input fed as SDL events, the frame loop and the engine's lifetime.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "common/away.h"
#include "common/events.h"
#include "core/frame_feed.h"
#include "desktop/desktop.h"
#include "desktop/stats.h"
#include "engine.h"

namespace {

using Rgb = std::array<int, 3>;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

constexpr std::uint32_t argb(int a, int r, int g, int b) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

Quad quadAt(float x, float y, float w, float h, HTexture tex, int blend = BLEND_DEFAULT,
            std::uint32_t colour = 0xFFFFFFFF, float u = 1.0f, float v = 1.0f) {
    Quad q{};
    q.v[0] = {x, y, 0.5f, colour, 0.0f, 0.0f};
    q.v[1] = {x + w, y, 0.5f, colour, u, 0.0f};
    q.v[2] = {x + w, y + h, 0.5f, colour, u, v};
    q.v[3] = {x, y + h, 0.5f, colour, 0.0f, v};
    q.tex = tex;
    q.blend = blend;
    return q;
}

// RGBA pixels, row by row from the top.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

// A 16 x 16 picture where every texel differs from its neighbours.
Pixels gradient16() {
    Pixels p{16, 16, std::vector<unsigned char>(16 * 16 * 4)};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            unsigned char* t = &p.rgba[static_cast<std::size_t>(y * 16 + x) * 4];
            t[0] = static_cast<unsigned char>(x * 16 + 8);
            t[1] = static_cast<unsigned char>(y * 16 + 8);
            t[2] = static_cast<unsigned char>((x + y) % 2 ? 200 : 40);
            t[3] = 255;
        }
    return p;
}

Pixels solid(int width, int height, int r, int g, int b, int a) {
    Pixels p{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        p.rgba.insert(p.rgba.end(), {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                     static_cast<unsigned char>(b), static_cast<unsigned char>(a)});
    return p;
}

std::vector<unsigned char> encodePng(const Pixels& p) {
    std::vector<unsigned char> out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<unsigned char*>(data);
            static_cast<std::vector<unsigned char>*>(context)->insert(
                static_cast<std::vector<unsigned char>*>(context)->end(), bytes, bytes + size);
        },
        &out, p.width, p.height, 4, p.rgba.data(), p.width * 4);
    return out;
}

// Lets a test write its frame callback as a lambda.
std::function<bool()> frameBody;
std::function<void()> renderBody;
bool frameThunk() { return frameBody(); }
bool renderThunk() {
    if (renderBody) renderBody();
    return false;
}

class DesktopEngine : public ::testing::Test {
protected:
    void SetUp() override {
        engine = engineCreate(ENGINE_VERSION);
        ASSERT_NE(engine, nullptr);
        engine->System_SetState(STATE_WINDOWED, true);
        engine->System_SetState(STATE_TITLE, "Velkaro engine test");
        engine->System_SetState(STATE_FRAMEFUNC, frameThunk);
        engine->System_SetState(STATE_RENDERFUNC, renderThunk);
        configure();
        ASSERT_TRUE(engine->System_Initiate());
    }
    void TearDown() override {
        frameBody = nullptr;
        renderBody = nullptr;
        engine->Release();
    }
    virtual void configure() {}

    Picture snapshot() {
        Picture p;
        EXPECT_TRUE(engine->System_Snapshot("snapshot.png"));
        int channels = 0;
        unsigned char* data = stbi_load("snapshot.png", &p.width, &p.height, &channels, 3);
        if (!data) {
            ADD_FAILURE() << "snapshot.png does not load";
            return p;
        }
        p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * p.height * 3);
        stbi_image_free(data);
        return p;
    }

    // Draws one frame over a cleared background and reads it back.
    Picture draw(std::uint32_t background, const std::function<void()>& body) {
        EXPECT_TRUE(engine->Gfx_BeginScene());
        engine->Gfx_Clear(background);
        body();
        engine->Gfx_EndScene();
        return snapshot();
    }

    HTexture load(const Pixels& p) {
        const std::vector<unsigned char> png = encodePng(p);
        return engine->Texture_Load(reinterpret_cast<const char*>(png.data()),
                                    static_cast<std::uint32_t>(png.size()));
    }

    // Runs System_Start for exactly one frame and returns what `look` saw in it.
    void runOneFrame(const std::function<void()>& look) {
        frameBody = [look] {
            look();
            return true;
        };
        EXPECT_TRUE(engine->System_Start());
    }

    Engine* engine = nullptr;
};

void expectNear(Rgb actual, Rgb expected, int tolerance, const std::string& what) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << what << ", channel " << c;
}

// ---- Drawing ------------------------------------------------------------------------------

TEST_F(DesktopEngine, BlendModesOverAKnownBackground) {
    // A texture of (200, 100, 40) at alpha 128 over a (60, 60, 60) background, under a
    // vertex colour of (255, 128, 255) at alpha 255.
    const HTexture tex = load(solid(4, 4, 200, 100, 40, 128));
    ASSERT_NE(tex, 0u);
    const std::uint32_t vertexColour = argb(255, 255, 128, 255);
    const double a = 128.0 / 255.0;
    const double bg = 60.0;
    const auto clampByte = [](double v) { return static_cast<int>(v > 255.0 ? 255.0 : v + 0.5); };
    struct Case {
        int blend;
        Rgb expected;
    };
    const Case cases[] = {
        // Texture times vertex colour, drawn over by alpha.
        {BLEND_COLORMUL | BLEND_ALPHABLEND,
         {clampByte(200 * a + bg * (1 - a)), clampByte(100 * 128 / 255.0 * a + bg * (1 - a)),
          clampByte(40 * a + bg * (1 - a))}},
        // Texture times vertex colour, added weighted by alpha.
        {BLEND_COLORMUL | BLEND_ALPHAADD,
         {clampByte(200 * a + bg), clampByte(100 * 128 / 255.0 * a + bg), clampByte(40 * a + bg)}},
        // Texture plus vertex colour (saturating), drawn over by alpha.
        {BLEND_COLORADD | BLEND_ALPHABLEND,
         {clampByte(255 * a + bg * (1 - a)), clampByte(228 * a + bg * (1 - a)),
          clampByte(255 * a + bg * (1 - a))}},
        // Texture plus vertex colour, added weighted by alpha.
        {BLEND_COLORADD | BLEND_ALPHAADD,
         {clampByte(255 * a + bg), clampByte(228 * a + bg), clampByte(255 * a + bg)}},
        // The depth bit changes nothing.
        {BLEND_DEFAULT | BLEND_ZWRITE,
         {clampByte(200 * a + bg * (1 - a)), clampByte(100 * 128 / 255.0 * a + bg * (1 - a)),
          clampByte(40 * a + bg * (1 - a))}},
    };
    const Picture p = draw(argb(255, 60, 60, 60), [&] {
        float x = 10;
        for (const Case& c : cases) {
            const Quad q = quadAt(x, 10, 20, 20, tex, c.blend, vertexColour);
            engine->Gfx_RenderQuad(&q);
            x += 30;
        }
    });
    int x = 20;
    for (const Case& c : cases) {
        expectNear(p.at(x, 20), c.expected, 2, "blend " + std::to_string(c.blend));
        x += 30;
    }
    expectNear(p.at(5, 5), {60, 60, 60}, 0, "background");
}

// An opaque picture drawn over by alpha at full alpha replaces what lies beneath and is
// drawn without blending; a batch of it stays blended once one of its quads or lines is not
// at full alpha, wherever that one comes in the batch.
TEST_F(DesktopEngine, OpaqueBatchesBlendOnlyWhereAQuadIsNotFullAlpha) {
    const HTexture opaque = load(solid(4, 4, 200, 100, 40, 255));
    ASSERT_NE(opaque, 0u);
    const Rgb background{60, 60, 60};
    const Rgb half{130, 80, 50};  // (200, 100, 40) at alpha 128 over 60
    struct Case {
        const char* what;
        std::uint32_t firstAlpha, secondAlpha;
        HTexture tex;
        Rgb first, second;
    };
    const Case cases[] = {
        {"both at full alpha", 255, 255, opaque, {200, 100, 40}, {200, 100, 40}},
        {"the second at half", 255, 128, opaque, {200, 100, 40}, half},
        {"the first at half", 128, 255, opaque, half, {200, 100, 40}},
        {"plain colours, the second at half", 255, 128, 0, {255, 255, 255}, {158, 158, 158}},
    };
    for (const Case& c : cases) {
        const Picture p = draw(argb(255, 60, 60, 60), [&] {
            const Quad a = quadAt(10, 10, 20, 20, c.tex, BLEND_DEFAULT,
                                  argb(static_cast<int>(c.firstAlpha), 255, 255, 255));
            const Quad b = quadAt(40, 10, 20, 20, c.tex, BLEND_DEFAULT,
                                  argb(static_cast<int>(c.secondAlpha), 255, 255, 255));
            engine->Gfx_RenderQuad(&a);
            engine->Gfx_RenderQuad(&b);
        });
        expectNear(p.at(20, 20), c.first, 2, std::string(c.what) + ", first quad");
        expectNear(p.at(50, 20), c.second, 2, std::string(c.what) + ", second quad");
        expectNear(p.at(5, 5), background, 0, std::string(c.what) + ", background");
    }
    // A line at half alpha over an opaque plain quad in one batch of the same kind.
    const Picture p = draw(argb(255, 60, 60, 60), [&] {
        engine->Gfx_RenderLine(100, 50, 200, 50, argb(128, 255, 255, 255), 0.5f);
        engine->Gfx_RenderLine(100, 60, 200, 60, argb(255, 255, 255, 255), 0.5f);
    });
    expectNear(p.at(150, 50), {158, 158, 158}, 2, "half-alpha line");
    expectNear(p.at(150, 60), {255, 255, 255}, 0, "full-alpha line");
}

TEST_F(DesktopEngine, TextureZeroDrawsVertexColoursOnly) {
    const Picture p = draw(argb(255, 0, 0, 255), [&] {
        const Quad opaque = quadAt(10, 10, 20, 20, 0, BLEND_DEFAULT, argb(255, 0, 255, 0));
        const Quad half = quadAt(40, 10, 20, 20, 0, BLEND_DEFAULT, argb(128, 255, 0, 0));
        const Quad added =
            quadAt(70, 10, 20, 20, 0, BLEND_COLORADD | BLEND_ALPHABLEND, argb(255, 90, 80, 70));
        engine->Gfx_RenderQuad(&opaque);
        engine->Gfx_RenderQuad(&half);
        engine->Gfx_RenderQuad(&added);
    });
    expectNear(p.at(20, 20), {0, 255, 0}, 0, "opaque green");
    expectNear(p.at(50, 20), {128, 0, 127}, 2, "half red over blue");
    expectNear(p.at(80, 20), {90, 80, 70}, 1, "colour-add mode without a texture");
}

TEST_F(DesktopEngine, VertexColoursBlendAcrossTheQuad) {
    Quad q = quadAt(100, 100, 200, 200, 0);
    q.v[0].col = argb(255, 255, 0, 0);
    q.v[1].col = argb(255, 0, 255, 0);
    q.v[2].col = argb(255, 0, 0, 255);
    q.v[3].col = argb(255, 255, 255, 255);
    const Picture p = draw(0, [&] { engine->Gfx_RenderQuad(&q); });
    expectNear(p.at(100, 100), {255, 0, 0}, 6, "top-left");
    expectNear(p.at(299, 100), {0, 255, 0}, 6, "top-right");
    expectNear(p.at(299, 299), {0, 0, 255}, 6, "bottom-right");
    expectNear(p.at(100, 299), {255, 255, 255}, 6, "bottom-left");
    // Inside the upper-right triangle the three corners mix by distance: at (250.5, 150.5)
    // a quarter red, half green, a quarter blue.
    expectNear(p.at(250, 150), {63, 128, 64}, 2, "inside");
}

TEST_F(DesktopEngine, SixteenTexelsShowExactlyOnceAndRepeatBeyondOne) {
    const Pixels picture = gradient16();
    const HTexture tex = load(picture);
    ASSERT_NE(tex, 0u);
    EXPECT_EQ(engine->Texture_GetWidth(tex), 16);
    EXPECT_EQ(engine->Texture_GetHeight(tex), 16);
    struct Place {
        int x, y;
    };
    const Place places[] = {{0, 0}, {37, 211}, {784, 584}};
    const Picture p = draw(0, [&] {
        for (const Place& at : places) {
            const Quad q = quadAt(static_cast<float>(at.x), static_cast<float>(at.y), 16, 16, tex);
            engine->Gfx_RenderQuad(&q);
        }
        // Twice across and three times down: coordinates 0..2 and 0..3.
        const Quad repeated = quadAt(300, 300, 32, 48, tex, BLEND_DEFAULT, 0xFFFFFFFF, 2.0f, 3.0f);
        engine->Gfx_RenderQuad(&repeated);
    });
    const auto texel = [&](int x, int y) {
        const unsigned char* t = &picture.rgba[static_cast<std::size_t>(y * 16 + x) * 4];
        return Rgb{t[0], t[1], t[2]};
    };
    for (const Place& at : places)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(p.at(at.x + x, at.y + y), texel(x, y))
                    << "at " << at.x << "," << at.y << " texel " << x << "," << y;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(p.at(300 + x, 300 + y), texel(x % 16, y % 16)) << x << "," << y;
}

TEST_F(DesktopEngine, LinesCoverOnePixelRowOrColumn) {
    const Picture p = draw(argb(255, 10, 20, 30), [&] {
        engine->Gfx_RenderLine(100, 50, 200, 50, argb(255, 255, 0, 0));
        engine->Gfx_RenderLine(300, 100, 300, 200, argb(255, 0, 255, 0));
        engine->Gfx_RenderLine(400, 100, 450, 100, argb(128, 255, 255, 255));
    });
    for (int x = 101; x < 199; ++x) {
        ASSERT_EQ(p.at(x, 50), (Rgb{255, 0, 0})) << x;
        ASSERT_EQ(p.at(x, 49), (Rgb{10, 20, 30})) << x;
        ASSERT_EQ(p.at(x, 51), (Rgb{10, 20, 30})) << x;
    }
    for (int y = 101; y < 199; ++y) {
        ASSERT_EQ(p.at(300, y), (Rgb{0, 255, 0})) << y;
        ASSERT_EQ(p.at(299, y), (Rgb{10, 20, 30})) << y;
        ASSERT_EQ(p.at(301, y), (Rgb{10, 20, 30})) << y;
    }
    expectNear(p.at(420, 100), {133, 138, 143}, 2, "a half-transparent line blends");
}

TEST_F(DesktopEngine, DrawCallsFollowStateChangesOnly) {
    const HTexture a = load(solid(2, 2, 255, 0, 0, 255));
    const HTexture b = load(solid(2, 2, 0, 255, 0, 255));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    struct Step {
        HTexture tex;
        int blend;
        int quads;  // 0: one line instead
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::uint32_t drawCalls;
    };
    const Case cases[] = {
        {"one texture", {{a, BLEND_DEFAULT, 500}}, 1},
        {"texture changes", {{a, BLEND_DEFAULT, 3}, {b, BLEND_DEFAULT, 2}, {a, BLEND_DEFAULT, 1}}, 3},
        {"blend change", {{a, BLEND_DEFAULT, 3}, {a, BLEND_ALPHAADD, 3}}, 2},
        {"the depth bit is no change", {{a, BLEND_DEFAULT, 3}, {a, BLEND_DEFAULT | BLEND_ZWRITE, 3}}, 1},
        {"lines between quads", {{a, BLEND_DEFAULT, 2}, {0, 0, 0}, {0, 0, 0}, {a, BLEND_DEFAULT, 2}}, 3},
        {"more quads than one batch holds (4,096)", {{a, BLEND_DEFAULT, 10000}}, 3},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t quads = 0, lines = 0;
        ASSERT_TRUE(engine->Gfx_BeginScene());
        engine->Gfx_Clear(0);
        for (const Step& s : c.steps) {
            if (s.quads == 0) {
                engine->Gfx_RenderLine(0, 0, 10, 10);
                ++lines;
            }
            for (int i = 0; i < s.quads; ++i) {
                const Quad q = quadAt(static_cast<float>(i % 700), 10, 8, 8, s.tex, s.blend);
                engine->Gfx_RenderQuad(&q);
                ++quads;
            }
        }
        engine->Gfx_EndScene();
        const desktop::FrameStats stats = desktop::lastFrameStats();
        EXPECT_EQ(stats.drawCalls, c.drawCalls) << c.what;
        EXPECT_EQ(stats.quads, quads) << c.what;
        EXPECT_EQ(stats.lines, lines) << c.what;
    }
}

TEST_F(DesktopEngine, FullyTransparentQuadsChangeNothingAndCostNoDrawCall) {
    const HTexture t = load(gradient16());
    ASSERT_NE(t, 0u);
    const std::uint32_t clear = argb(0, 255, 255, 255);
    for (const int blend :
         {BLEND_DEFAULT, BLEND_ALPHAADD, BLEND_COLORADD | BLEND_ALPHABLEND, BLEND_COLORADD}) {
        const Picture p = draw(argb(255, 10, 20, 30), [&] {
            const Quad full = quadAt(0, 0, 800, 600, t, blend, clear);
            const Quad plain = quadAt(0, 0, 800, 600, 0, blend, clear);
            engine->Gfx_RenderQuad(&full);
            engine->Gfx_RenderQuad(&plain);
        });
        EXPECT_EQ(desktop::lastFrameStats().drawCalls, 0u) << "blend " << blend;
        EXPECT_EQ(p.at(400, 300), (Rgb{10, 20, 30})) << "blend " << blend;
    }
    // One visible corner is enough to draw the quad.
    Quad partly = quadAt(0, 0, 800, 600, 0, BLEND_DEFAULT, clear);
    partly.v[2].col = argb(255, 255, 255, 255);
    draw(0, [&] { engine->Gfx_RenderQuad(&partly); });
    EXPECT_EQ(desktop::lastFrameStats().drawCalls, 1u);
}

TEST_F(DesktopEngine, DrawingOutsideASceneIsIgnored) {
    draw(argb(255, 1, 2, 3), [] {});
    const Quad q = quadAt(0, 0, 800, 600, 0, BLEND_DEFAULT, 0xFFFFFFFF);
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_RenderQuad(nullptr);
    engine->Gfx_Clear(0xFFFFFFFF);
    engine->Gfx_RenderLine(0, 0, 800, 600);
    engine->Gfx_EndScene();
    EXPECT_EQ(snapshot().at(400, 300), (Rgb{1, 2, 3}));
    EXPECT_FALSE(engine->Gfx_BeginScene(7)) << "render targets are not offered";
}

// A frame with a bit of everything: clears, pictures at whole and half pixels, enlarged,
// drawn smaller and turned, every blend mode, plain colours and lines.
void drawVariedFrame(Engine& engine, HTexture plain, HTexture mipmapped) {
    engine.Gfx_Clear(argb(255, 200, 0, 0));
    engine.Gfx_Clear(argb(255, 12, 24, 36));
    const Quad quads[] = {
        quadAt(10, 10, 16, 16, plain),
        quadAt(40.5f, 10.25f, 16, 16, plain),
        quadAt(80, 10, 64, 48, mipmapped),
        quadAt(160, 10, 6, 6, mipmapped),
        quadAt(200, 10, 100, 100, plain, BLEND_ALPHAADD, argb(128, 255, 255, 255)),
        quadAt(250, 60, 100, 100, plain, BLEND_COLORADD | BLEND_ALPHABLEND, argb(200, 40, 0, 90)),
        quadAt(0, 300, 800, 300, 0, BLEND_DEFAULT, argb(90, 0, 255, 0), 3.0f, 2.0f),
    };
    for (const Quad& q : quads) engine.Gfx_RenderQuad(&q);
    Quad turned = quadAt(500, 100, 64, 64, mipmapped);
    for (int i = 0; i < 4; ++i) {
        const float dx = turned.v[i].x - 532, dy = turned.v[i].y - 132;
        turned.v[i].x = 532 + dx * 0.8f - dy * 0.6f;
        turned.v[i].y = 132 + dx * 0.6f + dy * 0.8f;
    }
    engine.Gfx_RenderQuad(&turned);
    for (int i = 0; i < 50; ++i)
        engine.Gfx_RenderLine(400.0f + 3.0f * static_cast<float>(i), 250,
                              420.0f + 5.0f * static_cast<float>(i), 400, argb(255 - 4 * i, 100, 100, 255));
}

// Where the window is the picture's size the frame is drawn straight into it, and a
// snapshot draws the kept frame again into the offscreen picture; in a window of another
// size the frame is drawn into that picture first. All three must show the same pixels.
// The window of the offscreen driver keeps what was drawn into it after it is shown, so the
// test can read it.
TEST_F(DesktopEngine, WindowSnapshotAndLetterboxedPictureShowTheSameFrame) {
    const std::vector<unsigned char> png = encodePng(gradient16());
    const auto size = static_cast<std::uint32_t>(png.size());
    const HTexture plain = engine->Texture_Load(reinterpret_cast<const char*>(png.data()), size, false);
    const HTexture mipmapped = engine->Texture_Load(reinterpret_cast<const char*>(png.data()), size, true);
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 600);

    ASSERT_TRUE(engine->Gfx_BeginScene());
    drawVariedFrame(*engine, plain, mipmapped);
    engine->Gfx_EndScene();
    Picture inWindow{800, 600, std::vector<unsigned char>(800 * 600 * 3)};
    std::vector<unsigned char> rows(inWindow.rgb.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < 600; ++y)
        std::memcpy(&inWindow.rgb[static_cast<std::size_t>(y) * 2400],
                    &rows[static_cast<std::size_t>(599 - y) * 2400], 2400);
    const Picture snapshotOfWindow = snapshot();
    ASSERT_EQ(snapshotOfWindow.rgb.size(), inWindow.rgb.size());

    SDL_SetWindowSize(window, 1000, 600);
    SDL_GL_GetDrawableSize(window, &width, &height);
    ASSERT_EQ(width, 1000) << "the offscreen window did not take its new size";
    ASSERT_TRUE(engine->Gfx_BeginScene());
    drawVariedFrame(*engine, plain, mipmapped);
    engine->Gfx_EndScene();
    const Picture letterboxed = snapshot();
    ASSERT_EQ(letterboxed.rgb.size(), inWindow.rgb.size());

    int differing = 0, differingLetterboxed = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            differing += snapshotOfWindow.at(x, y) != inWindow.at(x, y);
            differingLetterboxed += letterboxed.at(x, y) != inWindow.at(x, y);
        }
    EXPECT_EQ(differing, 0) << "pixels of the snapshot unlike the window's";
    EXPECT_EQ(differingLetterboxed, 0) << "pixels of the letterboxed picture unlike the window's";
    // Not all one colour: the frame was drawn at all.
    EXPECT_EQ(inWindow.at(400, 100), (Rgb{12, 24, 36}));
    EXPECT_NE(inWindow.at(10, 10), (Rgb{12, 24, 36}));
}

// A frame is kept for drawing again up to a limit far beyond the game's busiest; a larger
// one is drawn, but its snapshot is refused rather than wrong.
TEST_F(DesktopEngine, AFrameTooLargeToKeepHasNoSnapshot) {
    const Quad dot = quadAt(400, 300, 1, 1, 0, BLEND_DEFAULT, argb(255, 255, 255, 0));
    ASSERT_TRUE(engine->Gfx_BeginScene());
    engine->Gfx_Clear(argb(255, 0, 0, 0));
    for (int i = 0; i < 70000; ++i) engine->Gfx_RenderQuad(&dot);
    engine->Gfx_EndScene();
    EXPECT_FALSE(engine->System_Snapshot("too_large.png"));
    EXPECT_EQ(draw(argb(255, 0, 0, 0), [&] { engine->Gfx_RenderQuad(&dot); }).at(400, 300),
              (Rgb{255, 255, 0}));
}

// ---- Textures -------------------------------------------------------------------------------

class DesktopTextures : public DesktopEngine {
protected:
    // A 2 x 2 picture: opaque red, transparent green, opaque blue, half-transparent white.
    static Pixels fourTexels() {
        return Pixels{2, 2, {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255, 255, 128}};
    }
};

TEST_F(DesktopTextures, PngAndTgaKeepTheirAlpha) {
    const Pixels p = fourTexels();
    ASSERT_TRUE(stbi_write_png("four.png", 2, 2, 4, p.rgba.data(), 8));
    ASSERT_TRUE(stbi_write_tga("four.tga", 2, 2, 4, p.rgba.data()));
    for (const char* name : {"four.png", "four.tga"}) {
        const HTexture tex = engine->Texture_Load(name);
        ASSERT_NE(tex, 0u) << name;
        EXPECT_EQ(engine->Texture_GetWidth(tex), 2);
        EXPECT_EQ(engine->Texture_GetHeight(tex), 2);
        const Picture shot = draw(argb(255, 0, 0, 0), [&] {
            const Quad q = quadAt(10, 10, 2, 2, tex);
            engine->Gfx_RenderQuad(&q);
        });
        EXPECT_EQ(shot.at(10, 10), (Rgb{255, 0, 0})) << name;
        EXPECT_EQ(shot.at(11, 10), (Rgb{0, 0, 0})) << name << ": transparent texel";
        EXPECT_EQ(shot.at(10, 11), (Rgb{0, 0, 255})) << name;
        expectNear(shot.at(11, 11), {128, 128, 128}, 1, std::string(name) + ": half-transparent texel");
        engine->Texture_Free(tex);
    }
}

TEST_F(DesktopTextures, SameNameSharesOneCountedTexture) {
    const Pixels p = fourTexels();
    ASSERT_TRUE(stbi_write_png("shared.png", 2, 2, 4, p.rgba.data(), 8));
    const HTexture first = engine->Texture_Load("shared.png");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(engine->Texture_Load("shared.png"), first);
    EXPECT_EQ(engine->Texture_Load(".\\shared.png"), engine->Texture_Load("./shared.png"))
        << "backslashes name the same file";
    engine->Texture_Free(engine->Texture_Load(".\\shared.png"));
    engine->Texture_Free(engine->Texture_Load(".\\shared.png"));

    engine->Texture_Free(first);
    EXPECT_EQ(engine->Texture_GetWidth(first), 2) << "one reference is left";
    engine->Texture_Free(first);
    EXPECT_EQ(engine->Texture_GetWidth(first), 0) << "freed with its last reference";
    engine->Texture_Free(first);  // stale: nothing happens

    const HTexture again = engine->Texture_Load("shared.png");
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, first) << "a new handle, so the stale one stays stale";
    EXPECT_EQ(engine->Texture_GetWidth(first), 0);
    EXPECT_EQ(engine->Texture_GetWidth(again), 2);
    engine->Texture_Free(again);
}

TEST_F(DesktopTextures, MipmappedPicturesLoadAndDraw) {
    const std::vector<unsigned char> png = encodePng(solid(64, 64, 0, 128, 255, 255));
    const HTexture mip = engine->Texture_Load(reinterpret_cast<const char*>(png.data()),
                                              static_cast<std::uint32_t>(png.size()), true);
    ASSERT_NE(mip, 0u);
    const Picture p = draw(0, [&] {
        const Quad small = quadAt(10, 10, 8, 8, mip);  // an eighth: drawn from a smaller level
        engine->Gfx_RenderQuad(&small);
    });
    EXPECT_EQ(p.at(14, 14), (Rgb{0, 128, 255}));
}

// The renderer filters each quad as cheaply as gives the same pixels: nearest texels only
// where texels sit on pixels, mipmaps only where a picture is drawn smaller. Both pictures,
// with and without mipmaps, must still blend texels wherever linear filtering would.
TEST_F(DesktopTextures, PicturesBlendTexelsWhereverTheyAreNotOnePerPixel) {
    const Pixels picture = gradient16();
    const std::vector<unsigned char> png = encodePng(picture);
    const auto size = static_cast<std::uint32_t>(png.size());
    const HTexture textures[] = {engine->Texture_Load(reinterpret_cast<const char*>(png.data()), size, false),
                                 engine->Texture_Load(reinterpret_cast<const char*>(png.data()), size, true)};
    // Red grows by 16 a texel to the right, green by 16 a texel down; blue alternates 40, 200.
    const auto red = [](double texelX) { return static_cast<int>(std::lround(texelX * 16.0 + 8.0)); };
    for (const HTexture tex : textures) {
        ASSERT_NE(tex, 0u);
        const Picture p = draw(0, [&] {
            const Quad atSize = quadAt(100, 100, 16, 16, tex);
            const Quad halfPixelRight = quadAt(200.5f, 100, 16, 16, tex);
            const Quad twiceItsSize = quadAt(300, 100, 32, 32, tex);
            for (const Quad* q : {&atSize, &halfPixelRight, &twiceItsSize}) engine->Gfx_RenderQuad(q);
        });
        const std::string which = tex == textures[0] ? "without mipmaps" : "with mipmaps";
        for (int i = 0; i < 15; ++i) {
            // At its size on whole pixels: each texel once.
            EXPECT_EQ(p.at(100 + i, 105)[0], red(i)) << which << ", at its size, texel " << i;
            // Half a pixel to the right: each pixel centre halfway between two texel centres.
            const Rgb halfway = p.at(201 + i, 105);
            EXPECT_NEAR(halfway[0], red(i + 0.5), 1) << which << ", half a pixel right, pixel " << i;
            EXPECT_NEAR(halfway[2], 120, 1) << which << ", half a pixel right, pixel " << i;
            // Twice its size: the odd pixels three quarters of the way from one texel to the next.
            EXPECT_NEAR(p.at(301 + 2 * i, 110)[0], red(i + 0.25), 1)
                << which << ", twice its size, pixel " << i;
        }
    }
}

TEST_F(DesktopTextures, MipmapsAppearOnceAPictureIsDrawnSmaller) {
    // Texels alternate black and white: drawn at 10 x 10, the mipmaps give an even grey,
    // linear filtering of the picture alone a pattern of greys.
    Pixels checks{64, 64, std::vector<unsigned char>(64 * 64 * 4, 255)};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c)
                checks.rgba[static_cast<std::size_t>((y * 64 + x) * 4 + c)] = (x + y) % 2 ? 255 : 0;
    const std::vector<unsigned char> png = encodePng(checks);
    const auto size = static_cast<std::uint32_t>(png.size());
    struct Case {
        bool mipmap;
        bool evenGrey;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        const HTexture tex = engine->Texture_Load(reinterpret_cast<const char*>(png.data()), size, c.mipmap);
        ASSERT_NE(tex, 0u);
        // Drawn at its size first, then smaller: the mipmaps are made for the second frame.
        const Picture atSize = draw(0, [&] {
            const Quad q = quadAt(0, 0, 64, 64, tex);
            engine->Gfx_RenderQuad(&q);
        });
        EXPECT_EQ(atSize.at(0, 0), (Rgb{0, 0, 0}));
        EXPECT_EQ(atSize.at(1, 0), (Rgb{255, 255, 255}));
        const Picture smaller = draw(0, [&] {
            const Quad q = quadAt(100, 100, 10, 10, tex);
            engine->Gfx_RenderQuad(&q);
        });
        int darkest = 255, brightest = 0;
        for (int y = 100; y < 110; ++y)
            for (int x = 100; x < 110; ++x) {
                darkest = std::min<int>(darkest, smaller.at(x, y)[0]);
                brightest = std::max<int>(brightest, smaller.at(x, y)[0]);
            }
        if (c.evenGrey) {
            EXPECT_NEAR(darkest, 128, 8) << "with mipmaps";
            EXPECT_NEAR(brightest, 128, 8) << "with mipmaps";
        } else {
            EXPECT_GT(brightest - darkest, 60) << "without mipmaps";
        }
        engine->Texture_Free(tex);
    }
}

// Quads of a picture with see-through corners are trimmed to the part that shows. A copy of
// the picture with one faint black texel in a corner is not trimmed, and added to the
// picture it adds nothing there: drawn added, both must give the same pixels.
// Particles drawn added by alpha, as the sun's glow is: quads of a picture with see-through
// and faint edges are trimmed to what can show at each quad's own alpha, and a quad too faint
// for any pixel to show is not drawn. Each picture has a twin with one black texel of full
// alpha in a corner: added, black changes nothing, but it keeps every quad of the twin whole.
TEST_F(DesktopTextures, TrimmedAndSkippedQuadsLookLikeWholeOnes) {
    const auto disc = [](double radius, double peak) {
        Pixels p{64, 64, std::vector<unsigned char>(64 * 64 * 4, 0)};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double d = std::hypot(x + 0.5 - 32.0, y + 0.5 - 32.0);
                if (d >= radius) continue;
                unsigned char* t = &p.rgba[static_cast<std::size_t>((y * 64 + x) * 4)];
                t[0] = 255;
                t[1] = static_cast<unsigned char>(255 - 6 * d);
                t[2] = static_cast<unsigned char>(8 * d);
                t[3] = static_cast<unsigned char>(peak * (1.0 - d / radius));
            }
        return p;
    };
    const auto twin = [](Pixels p) {
        p.rgba[3] = 255;
        return p;
    };
    const Pixels glow = disc(29.0, 255.0), faint = disc(20.0, 20.0);
    const HTexture glowTrimmed = load(glow), glowWhole = load(twin(glow));
    const HTexture faintSkipped = load(faint), faintWhole = load(twin(faint));
    ASSERT_TRUE(glowTrimmed && glowWhole && faintSkipped && faintWhole);
    constexpr int kGlows = 48, kFaint = 10;
    const auto particle = [&](int i, HTexture tex, std::uint32_t colour) {
        const float side = 48.0f + 6.0f * static_cast<float>(i % 40);
        const float turn = 0.37f * static_cast<float>(i);
        const float cx = 400.0f + 9.0f * static_cast<float>(i % 7),
                    cy = 300.0f - 5.0f * static_cast<float>(i % 5);
        const float c = std::cos(turn) * side / 2, s = std::sin(turn) * side / 2;
        Quad q = quadAt(0, 0, 0, 0, tex, BLEND_COLORMUL | BLEND_ALPHAADD, colour);
        q.v[0].x = cx - c + s, q.v[0].y = cy - s - c;
        q.v[1].x = cx + c + s, q.v[1].y = cy + s - c;
        q.v[2].x = cx + c - s, q.v[2].y = cy + s + c;
        q.v[3].x = cx - c - s, q.v[3].y = cy - s + c;
        engine->Gfx_RenderQuad(&q);
    };
    const auto particles = [&](HTexture glowTex, HTexture faintTex) {
        return draw(argb(255, 30, 30, 60), [&] {
            // Quad alphas from 1 to 241: the faintest keep only the brightest middle of the disc.
            for (int i = 0; i < kGlows; ++i)
                particle(i, glowTex, argb(1 + i * 5, 255, 200 - 3 * i, 100 + 3 * i));
            // Texels of alpha 20 or less at a quad alpha of 6 or less round to nothing.
            for (int i = 0; i < kFaint; ++i) particle(i, faintTex, argb(1 + i % 6, 255, 255, 255));
        });
    };
    const Picture a = particles(glowTrimmed, faintSkipped);
    const std::uint32_t drawnTrimmed = desktop::lastFrameStats().quads;
    const Picture b = particles(glowWhole, faintWhole);
    const std::uint32_t drawnWhole = desktop::lastFrameStats().quads;
    int differing = 0, brightest = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const Rgb pa = a.at(x, y), pb = b.at(x, y);
            // Trimmed pieces interpolate the texture coordinates from other corners, which may
            // round a filtered texel the other way.
            for (int k = 0; k < 3; ++k) differing += std::abs(pa[k] - pb[k]) > 1;
            brightest = std::max<int>(brightest, pa[1]);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(brightest, 200) << "the particles were drawn at all";
    EXPECT_EQ(drawnWhole, static_cast<std::uint32_t>(kGlows + kFaint));
    EXPECT_EQ(drawnTrimmed, static_cast<std::uint32_t>(kGlows)) << "the faint quads were drawn";
}

TEST_F(DesktopTextures, BadPicturesGiveZeroAndALogLine) {
    {
        std::FILE* f = std::fopen("corrupt.png", "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("\x89PNG\r\n\x1a\n but nothing after the signature", f);
        std::fclose(f);
    }
    const std::vector<unsigned char> png = encodePng(gradient16());
    const std::vector<unsigned char> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    // The data chunk claims nearly a gigabyte: refused from the chunk walk, before the decoder
    // grows a buffer for it.
    std::vector<unsigned char> overlong = png;
    const auto idat = std::search(overlong.begin(), overlong.end(), std::begin("IDAT"), std::end("IDAT") - 1);
    ASSERT_NE(idat, overlong.end());
    const unsigned char claimed[4] = {0x3F, 0xFF, 0xFF, 0xF0};
    std::copy(std::begin(claimed), std::end(claimed), idat - 4);
    struct Case {
        const char* what;
        std::function<HTexture()> load;
        const char* logged;
    };
    const Case cases[] = {
        {"missing file", [&] { return engine->Texture_Load("no-such-picture.png"); }, "no-such-picture.png"},
        {"corrupt file", [&] { return engine->Texture_Load("corrupt.png"); }, "corrupt.png"},
        {"truncated bytes in memory",
         [&] {
             return engine->Texture_Load(reinterpret_cast<const char*>(truncated.data()),
                                         static_cast<std::uint32_t>(truncated.size()));
         },
         "memory"},
        {"data chunk longer than the file",
         [&] {
             return engine->Texture_Load(reinterpret_cast<const char*>(overlong.data()),
                                         static_cast<std::uint32_t>(overlong.size()));
         },
         "chunk runs past the end"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const HTexture tex = c.load();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(tex, 0u) << c.what;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << " logged: " << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.what << ": one line";
    }
    // Handle 0 and made-up handles are ignored.
    engine->Texture_Free(0);
    engine->Texture_Free(0xDEADBEEF);
    EXPECT_EQ(engine->Texture_GetWidth(0), 0);
    EXPECT_EQ(engine->Texture_GetHeight(0xDEADBEEF), 0);
    EXPECT_EQ(engine->Texture_Load(nullptr), 0u);
}

// A body made every few seconds loads its picture and sounds each time: a file that failed
// once is neither read nor logged again. Put right afterwards, it still stays unread.
TEST_F(DesktopTextures, ANameThatFailedIsNotReadAgain) {
    std::filesystem::create_directories("Texture");
    std::filesystem::create_directories("Media");
    std::filesystem::remove("Texture/Planet.png");
    std::filesystem::remove("Media/Gone.wav");
    {
        std::FILE* f = std::fopen("broken.png", "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("\x89PNG\r\n\x1a\n and nothing more", f);
        std::fclose(f);
    }
    const Pixels p = fourTexels();
    struct Case {
        const char* what;
        std::function<std::uint32_t()> load;
        std::function<void()> putRight;
    };
    const Case cases[] = {
        {"missing picture", [&] { return engine->Texture_Load("Texture\\Planet.png"); },
         [&] { ASSERT_TRUE(stbi_write_png("Texture/Planet.png", 2, 2, 4, p.rgba.data(), 8)); }},
        {"broken picture", [&] { return engine->Texture_Load("broken.png"); },
         [&] { ASSERT_TRUE(stbi_write_png("broken.png", 2, 2, 4, p.rgba.data(), 8)); }},
        {"missing sound", [&] { return engine->Effect_Load("Media\\Gone.wav"); },
         [] { std::filesystem::copy_file("Texture/Planet.png", "Media/Gone.wav"); }},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const std::uint32_t first = c.load(), second = c.load();
        c.putRight();
        const std::uint32_t afterwards = c.load();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(first, 0u) << c.what;
        EXPECT_EQ(second, 0u) << c.what;
        EXPECT_EQ(afterwards, 0u) << c.what << ": read again";
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.what << " logged: " << log;
    }
    ASSERT_TRUE(stbi_write_png("fresh.png", 2, 2, 4, p.rgba.data(), 8));
    const HTexture fresh = engine->Texture_Load("fresh.png");
    EXPECT_NE(fresh, 0u) << "other names still load";
    engine->Texture_Free(fresh);
    std::filesystem::remove("Texture/Planet.png");
    std::filesystem::remove("Media/Gone.wav");
}

// Names come from data files too (the font names its picture): wherever a name is looked
// for, it must stay inside the data folders. Each refused name leads to a file that is there.
TEST(DesktopResources, NamesStayInsideTheDataFolders) {
    namespace fs = std::filesystem;
    const fs::path outside = fs::current_path().parent_path() / "x";
    const auto write = [](const fs::path& path, const char* text) {
        if (path.has_parent_path()) fs::create_directories(path.parent_path());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    };
    write(outside, "outside");
    write("C:/x", "drive");
    write("Texture/Planet.png", "planet");
    write("dots..in.name", "dots");
    Engine* engine = engineCreate(ENGINE_VERSION);
    struct Case {
        const char* name;
        const char* text;  // null: refused
    };
    const Case cases[] = {
        {"../x", nullptr},
        {"/etc/passwd", nullptr},
        {"C:\\x", nullptr},
        {"c:x", nullptr},
        {"\\\\server\\x", nullptr},
        {"//server/x", nullptr},
        {"Texture/../../x", nullptr},
        {"Texture\\..\\..\\x", nullptr},
        {"Texture/..", nullptr},
        {"Texture\\Planet.png", "planet"},
        {"Texture/Planet.png", "planet"},
        {"./Texture/Planet.png", "planet"},
        {"dots..in.name", "dots"},
    };
    for (const Case& c : cases) {
        std::uint32_t size = 0;
        testing::internal::CaptureStderr();
        void* block = engine->Resource_Load(c.name, &size);
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.text) {
            ASSERT_NE(block, nullptr) << c.name;
            EXPECT_EQ(std::string(static_cast<const char*>(block), size), c.text) << c.name;
            EXPECT_EQ(log, "") << c.name;
        } else {
            EXPECT_EQ(block, nullptr) << c.name;
            EXPECT_EQ(size, 0u) << c.name;
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << " logged: " << log;
        }
        engine->Resource_Free(block);
    }
    // Control bytes in a name reach the log escaped, never the terminal.
    testing::internal::CaptureStderr();
    EXPECT_EQ(engine->Resource_Load("bad\x1b[2Jname\x7f.png"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't find bad\\x1B[2Jname\\x7F.png\n");
    engine->Release();
    fs::remove(outside);
}

// A FIFO where a data file should be would make a plain open wait for a writer for ever. It
// is refused at once; if the load did wait, the test writes to the FIFO to end the wait.
TEST(DesktopResources, AFifoNamedLikeADataFileDoesNotHoldUpTheStart) {
    std::filesystem::remove("fifo.png");
    ASSERT_EQ(mkfifo("fifo.png", 0600), 0);
    Engine* engine = engineCreate(ENGINE_VERSION);
    testing::internal::CaptureStderr();
    auto load = std::async(std::launch::async, [engine] { return engine->Resource_Load("fifo.png"); });
    const bool returned = load.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!returned) {
        const int writer = open("fifo.png", O_WRONLY);
        if (writer >= 0) close(writer);
    }
    void* block = load.get();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(returned) << "Resource_Load waited on the FIFO";
    EXPECT_EQ(block, nullptr);
    EXPECT_NE(log.find("fifo.png is not a regular file"), std::string::npos) << log;
    engine->Resource_Free(block);
    engine->Release();
    std::filesystem::remove("fifo.png");
}

// ---- Input ----------------------------------------------------------------------------------

void pushKey(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
}

SDL_Event buttonEvent(Uint8 button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

void pushButton(Uint8 button, bool down, int x, int y) {
    SDL_Event e = buttonEvent(button, down, x, y);
    SDL_PushEvent(&e);
}

using events::pushMotion;

void pushWheel(int notches, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void pushWindowEvent(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
}

TEST_F(DesktopEngine, KeysAreHeldBetweenDownAndUp) {
    struct Case {
        SDL_Scancode code;
        int key;
    };
    const Case cases[] = {
        {SDL_SCANCODE_SPACE, KEY_SPACE},
        {SDL_SCANCODE_RETURN, KEY_ENTER},
        {SDL_SCANCODE_KP_ENTER, KEY_ENTER},
        {SDL_SCANCODE_ESCAPE, KEY_ESCAPE},
        {SDL_SCANCODE_UP, KEY_UP},
        {SDL_SCANCODE_DOWN, KEY_DOWN},
        {SDL_SCANCODE_P, KEY_P},
        {SDL_SCANCODE_A, 'A'},
        {SDL_SCANCODE_Z, 'Z'},
        {SDL_SCANCODE_0, '0'},
        {SDL_SCANCODE_9, '9'},
        {SDL_SCANCODE_EQUALS, KEY_EQUALS},
        {SDL_SCANCODE_MINUS, KEY_MINUS},
        {SDL_SCANCODE_KP_PLUS, KEY_ADD},
        {SDL_SCANCODE_KP_MINUS, KEY_SUBTRACT},
        {SDL_SCANCODE_LEFT, KEY_LEFT},
        {SDL_SCANCODE_RIGHT, KEY_RIGHT},
        {SDL_SCANCODE_LSHIFT, KEY_SHIFT},
    };
    for (const Case& c : cases) {
        pushKey(c.code, true);
        bool held = false, othersHeld = false;
        runOneFrame([&] {
            held = engine->Input_GetKeyState(c.key);
            othersHeld = engine->Input_GetKeyState(c.key == KEY_SPACE ? KEY_ENTER : KEY_SPACE);
        });
        EXPECT_TRUE(held) << "key " << c.key;
        EXPECT_FALSE(othersHeld) << "key " << c.key;
        runOneFrame([&] { held = engine->Input_GetKeyState(c.key); });
        EXPECT_TRUE(held) << "still held a frame later: key " << c.key;
        pushKey(c.code, false);
        runOneFrame([&] { held = engine->Input_GetKeyState(c.key); });
        EXPECT_FALSE(held) << "released: key " << c.key;
    }
    for (int key : {-1, 0, 256, 100000}) EXPECT_FALSE(engine->Input_GetKeyState(key)) << key;
}

// A tap that goes down and up between two frames is seen for one frame, so the game's
// latched keys and clicks do not lose it when frames are slow.
TEST_F(DesktopEngine, TapShorterThanAFrameReadsAsHeldForOneFrame) {
    pushKey(SDL_SCANCODE_RETURN, true);
    pushKey(SDL_SCANCODE_RETURN, false);
    pushButton(SDL_BUTTON_LEFT, true, 10, 10);
    pushButton(SDL_BUTTON_LEFT, false, 10, 10);
    bool enter = false, left = false;
    runOneFrame([&] {
        enter = engine->Input_GetKeyState(KEY_ENTER);
        left = engine->Input_GetKeyState(KEY_LBUTTON);
    });
    EXPECT_TRUE(enter);
    EXPECT_TRUE(left);
    runOneFrame([&] {
        enter = engine->Input_GetKeyState(KEY_ENTER);
        left = engine->Input_GetKeyState(KEY_LBUTTON);
    });
    EXPECT_FALSE(enter) << "released by the next frame";
    EXPECT_FALSE(left) << "released by the next frame";
}

TEST_F(DesktopEngine, MouseButtonsPositionAndFocusLoss) {
    pushMotion(123, 456);
    pushButton(SDL_BUTTON_LEFT, true, 130, 460);
    pushButton(SDL_BUTTON_RIGHT, true, 130, 460);
    pushButton(SDL_BUTTON_MIDDLE, true, 130, 460);
    pushKey(SDL_SCANCODE_UP, true);
    bool left = false, right = false, middle = false, up = false;
    float x = -1, y = -1;
    runOneFrame([&] {
        left = engine->Input_GetKeyState(KEY_LBUTTON);
        right = engine->Input_GetKeyState(KEY_RBUTTON);
        middle = engine->Input_GetKeyState(KEY_MBUTTON);
        engine->Input_GetMousePos(&x, &y);
    });
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
    EXPECT_TRUE(middle);
    EXPECT_EQ(x, 130.0f);
    EXPECT_EQ(y, 460.0f);

    pushButton(SDL_BUTTON_RIGHT, false, 130, 460);
    runOneFrame([&] {
        left = engine->Input_GetKeyState(KEY_LBUTTON);
        right = engine->Input_GetKeyState(KEY_RBUTTON);
    });
    EXPECT_TRUE(left);
    EXPECT_FALSE(right);

    // Releases that happen in another window never arrive: losing the focus lets go of all
    // (here it comes back before the next frame, so the game does not stop meanwhile).
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    runOneFrame([&] {
        left = engine->Input_GetKeyState(KEY_LBUTTON);
        middle = engine->Input_GetKeyState(KEY_MBUTTON);
        up = engine->Input_GetKeyState(KEY_UP);
    });
    EXPECT_FALSE(left);
    EXPECT_FALSE(middle);
    EXPECT_FALSE(up);
}

// The game reads its pointer in whole picture pixels: a position it sets lands on the
// nearest one.
TEST_F(DesktopEngine, SetMousePosLandsOnTheNearestWholePixel) {
    float x = -1, y = -1;
    engine->Input_SetMousePos(123.25f, 456.5f);
    engine->Input_GetMousePos(&x, &y);
    EXPECT_EQ(x, 123.0f);
    EXPECT_EQ(y, 457.0f);
    // The pointer's own motion to the warped place leaves it there.
    runOneFrame([&] { engine->Input_GetMousePos(&x, &y); });
    EXPECT_EQ(x, 123.0f);
    EXPECT_EQ(y, 457.0f);
    engine->Input_SetMousePos(-50.0f, 9000.0f);
    engine->Input_GetMousePos(&x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 600.0f);
    engine->Input_SetMousePos(std::numeric_limits<float>::quiet_NaN(), 10.0f);
    engine->Input_GetMousePos(&x, &y);
    EXPECT_EQ(x, 0.0f) << "not a number is ignored";
    engine->Input_GetMousePos(nullptr, nullptr);
}

// While recorded frames play (a replay, a resume), the game moving its pointer moves the
// game's pointer only: the player's system pointer stays where the player left it. With no
// recorded frames playing, it follows the game's again.
TEST_F(DesktopEngine, RecordedFramesLeaveTheSystemPointerAlone) {
    struct Replaying : core::FrameFeed {
        int framesNow(const input::InputRecord&) override { return 1; }
        void frame(float&, input::InputRecord&) override {}
        bool pointerIsPlayers() const override { return false; }
    } replaying;
    const auto systemPointer = [] {
        int x = -1, y = -1;
        SDL_PumpEvents();
        SDL_GetMouseState(&x, &y);
        return std::pair{x, y};
    };
    engine->Input_SetMousePos(100.0f, 120.0f);
    EXPECT_EQ(systemPointer(), (std::pair{100, 120}));
    core::setFrameFeed(&replaying);
    engine->Input_SetMousePos(500.0f, 400.0f);
    float x = -1, y = -1;
    engine->Input_GetMousePos(&x, &y);
    EXPECT_EQ(x, 500.0f);
    EXPECT_EQ(y, 400.0f);
    EXPECT_EQ(systemPointer(), (std::pair{100, 120}));
    core::setFrameFeed(nullptr);
    engine->Input_SetMousePos(300.0f, 200.0f);
    EXPECT_EQ(systemPointer(), (std::pair{300, 200}));
}

TEST_F(DesktopEngine, WheelCountsNotchesOfTheCurrentFrame) {
    struct Case {
        std::vector<std::pair<int, bool>> events;  // notches, flipped
        int expected;
    };
    const Case cases[] = {
        {{{1, false}}, 1}, {{{1, false}, {2, false}}, 3},  {{{-1, false}}, -1},
        {{{1, true}}, -1}, {{{2, false}, {-2, false}}, 0}, {{}, 0},
    };
    for (const Case& c : cases) {
        for (auto [notches, flipped] : c.events) pushWheel(notches, flipped);
        int wheel = 99;
        runOneFrame([&] { wheel = engine->Input_GetMouseWheel(); });
        EXPECT_EQ(wheel, c.expected);
    }
}

// A window wider than the picture: the picture is centred with bars at both sides.
class DesktopLetterbox : public DesktopEngine {
protected:
    void configure() override {
        engine->System_SetState(STATE_SCREENWIDTH, 1000);
        engine->System_SetState(STATE_SCREENHEIGHT, 600);
    }
};

TEST_F(DesktopLetterbox, MouseIsMappedIntoThePicture) {
    struct Case {
        int windowX, windowY;
        float x, y;
    };
    const Case cases[] = {
        {100, 0, 0, 0}, {500, 300, 400, 300}, {899, 599, 799, 599}, {20, 10, 0, 10}, {990, 10, 800, 10}};
    for (const Case& c : cases) {
        pushMotion(c.windowX, c.windowY);
        float x = -1, y = -1;
        runOneFrame([&] { engine->Input_GetMousePos(&x, &y); });
        EXPECT_EQ(x, c.x) << c.windowX;
        EXPECT_EQ(y, c.y) << c.windowY;
    }
    const Picture p = draw(argb(255, 9, 8, 7), [] {});
    EXPECT_EQ(p.width, 800);
    EXPECT_EQ(p.height, 600);
    EXPECT_EQ(p.at(0, 0), (Rgb{9, 8, 7}));
}

// Full screen on the offscreen driver's 1024 x 768 desktop.
class DesktopFullScreen : public DesktopEngine {
protected:
    void configure() override { engine->System_SetState(STATE_WINDOWED, false); }
};

// Mapped back to the nearest whole picture pixel: 1023 / 1.28 is 799.2.
TEST_F(DesktopFullScreen, PictureScalesAndMouseMapsBack) {
    pushMotion(512, 384);
    float x = -1, y = -1;
    runOneFrame([&] { engine->Input_GetMousePos(&x, &y); });
    EXPECT_EQ(x, 400.0f);
    EXPECT_EQ(y, 300.0f);
    pushMotion(1023, 767);
    runOneFrame([&] { engine->Input_GetMousePos(&x, &y); });
    EXPECT_EQ(x, 799.0f);
    EXPECT_EQ(y, 599.0f);
    const Picture p = draw(argb(255, 1, 2, 3), [] {});
    EXPECT_EQ(p.width, 800);
    EXPECT_EQ(p.at(799, 599), (Rgb{1, 2, 3}));
}

// ---- Frame loop and timing ------------------------------------------------------------------

TEST_F(DesktopEngine, FrameCapNeverReportsAShorterFrame) {
    engine->System_SetState(STATE_FPS, 100);
    std::vector<float> deltas;
    int renders = 0;
    renderBody = [&] { ++renders; };
    frameBody = [&] {
        deltas.push_back(engine->Timer_GetDelta());
        return deltas.size() == 50;
    };
    EXPECT_TRUE(engine->System_Start());
    ASSERT_EQ(deltas.size(), 50u);
    EXPECT_EQ(renders, 49) << "no render after the frame that ends the loop";
    for (float dt : deltas) EXPECT_GE(dt, 0.01f);
    EXPECT_GT(engine->Timer_GetTime(), 0.49f);
}

// A stall (here the frame itself sleeping, as a stopped process or a suspended laptop would)
// reaches the game as a quarter of a second; the clock still tells the real time.
TEST_F(DesktopEngine, AStallReachesTheGameAsAQuarterSecond) {
    engine->System_SetState(STATE_FPS, 100);
    std::vector<float> deltas;
    frameBody = [&] {
        deltas.push_back(engine->Timer_GetDelta());
        if (deltas.size() == 2) std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return deltas.size() == 4;
    };
    EXPECT_TRUE(engine->System_Start());
    ASSERT_EQ(deltas.size(), 4u);
    EXPECT_EQ(deltas[2], 0.25f) << "the frame after the stall";
    EXPECT_LT(deltas[3], 0.25f) << "the next frame is measured as usual";
    EXPECT_GT(engine->Timer_GetTime(), 0.6f);
}

TEST_F(DesktopEngine, ClosingTheWindowEndsTheLoop) {
    int frames = 0, renders = 0;
    renderBody = [&] { ++renders; };
    frameBody = [&] {
        if (++frames == 3) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        return false;
    };
    EXPECT_TRUE(engine->System_Start());
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(renders, 3);
}

// The game's rules are written per frame, so only the frame cap may set the pace: a
// present that waited for the monitor would hand the game 1/60 s on a 60 Hz monitor.
TEST_F(DesktopEngine, PresentsWithoutWaitingForTheMonitor) { EXPECT_EQ(SDL_GL_GetSwapInterval(), 0); }

// ---- Away from the game ---------------------------------------------------------------------

TEST_F(DesktopEngine, NoFrameRunsWhileThePlayerIsAway) {
    engine->System_SetState(STATE_FPS, 100);
    struct Case {
        const char* what;
        std::vector<SDL_WindowEventID> leave, back;
    };
    const Case cases[] = {
        {"another window takes the focus", {SDL_WINDOWEVENT_FOCUS_LOST}, {SDL_WINDOWEVENT_FOCUS_GAINED}},
        {"minimised", {SDL_WINDOWEVENT_MINIMIZED}, {SDL_WINDOWEVENT_RESTORED}},
        {"minimised, back maximised", {SDL_WINDOWEVENT_MINIMIZED}, {SDL_WINDOWEVENT_MAXIMIZED}},
        {"hidden", {SDL_WINDOWEVENT_HIDDEN}, {SDL_WINDOWEVENT_SHOWN}},
        {"minimised without the focus, restored before the focus comes",
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED},
         {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED}},
        {"focus back while still hidden",
         {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_FOCUS_LOST},
         {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_SHOWN}},
    };
    for (const Case& c : cases) {
        away::Trip trip;
        trip.leave = c.leave;
        trip.back = c.back;
        float firstDelta = -1.0f;
        trip.firstFrameBack = [&] { firstDelta = engine->Timer_GetDelta(); };
        const away::Seen seen = away::takeTrip(engine, trip);
        ASSERT_EQ(seen.framesAway.size(), c.back.size()) << c.what;
        for (std::size_t i = 0; i < seen.framesAway.size(); ++i) {
            EXPECT_EQ(seen.framesAway[i], trip.framesBefore) << c.what << ": frames, step " << i;
            EXPECT_EQ(seen.rendersAway[i], trip.framesBefore) << c.what << ": renders, step " << i;
        }
        EXPECT_TRUE(seen.cameBack) << c.what;
        EXPECT_EQ(seen.frames, trip.framesBefore + 1) << c.what;
        std::printf("%s: first frame time back %.5f s after %.2f s away\n", c.what,
                    static_cast<double>(firstDelta), trip.secondsAway);
        // One period of the cap, measured from the return, not the time away.
        EXPECT_GE(firstDelta, 0.01f) << c.what;
        EXPECT_LT(firstDelta, trip.secondsAway / 4) << c.what;
    }
}

// The click that brings the window back, keys and the wheel while another window has the
// focus are not meant for the game; where the pointer is still counts.
TEST_F(DesktopEngine, PressesWhileAwayAreNotTheGames) {
    away::Trip trip;
    trip.inLastFrame = [] { pushKey(SDL_SCANCODE_UP, true); };
    trip.whileAway = [] {
        pushKey(SDL_SCANCODE_RETURN, true);
        pushButton(SDL_BUTTON_LEFT, true, 50, 60);
        pushWheel(3, false);
        pushMotion(123, 456);
    };
    bool enter = true, left = true, up = true;
    int wheel = -1;
    float x = -1, y = -1;
    trip.firstFrameBack = [&] {
        enter = engine->Input_GetKeyState(KEY_ENTER);
        left = engine->Input_GetKeyState(KEY_LBUTTON);
        up = engine->Input_GetKeyState(KEY_UP);
        wheel = engine->Input_GetMouseWheel();
        engine->Input_GetMousePos(&x, &y);
    };
    ASSERT_TRUE(away::takeTrip(engine, trip).cameBack);
    EXPECT_FALSE(enter);
    EXPECT_FALSE(left);
    EXPECT_FALSE(up) << "a key held when the focus went is let go";
    EXPECT_EQ(wheel, 0);
    EXPECT_EQ(x, 123.0f);
    EXPECT_EQ(y, 456.0f);

    // Back with the focus, presses are the game's again.
    engine->System_SetState(STATE_FRAMEFUNC, frameThunk);
    engine->System_SetState(STATE_RENDERFUNC, renderThunk);
    pushKey(SDL_SCANCODE_RETURN, true);
    runOneFrame([&] { enter = engine->Input_GetKeyState(KEY_ENTER); });
    EXPECT_TRUE(enter);
}

// The click that brings the window back to the front is not the game's, whether its press
// comes before the focus or after it (a click-to-focus window manager on X11 gives the focus
// first, then hands the press on). The player's next click is the game's.
TEST_F(DesktopEngine, TheClickThatBringsTheWindowBackIsNotTheGames) {
    struct Case {
        const char* what;
        bool pressWhileAway;
    };
    for (const Case& c :
         {Case{"the press, then the focus", true}, Case{"the focus, then the press", false}}) {
        away::Trip trip;
        if (c.pressWhileAway) {
            trip.whileAway = [] { pushButton(SDL_BUTTON_LEFT, true, 50, 60); };
            trip.withReturn = {buttonEvent(SDL_BUTTON_LEFT, false, 50, 60)};
        } else {
            trip.withReturn = {buttonEvent(SDL_BUTTON_LEFT, true, 50, 60),
                               buttonEvent(SDL_BUTTON_LEFT, false, 50, 60)};
        }
        bool left = true;
        trip.firstFrameBack = [&] { left = engine->Input_GetKeyState(KEY_LBUTTON); };
        ASSERT_TRUE(away::takeTrip(engine, trip).cameBack) << c.what;
        EXPECT_FALSE(left) << c.what;

        engine->System_SetState(STATE_FRAMEFUNC, frameThunk);
        engine->System_SetState(STATE_RENDERFUNC, renderThunk);
        pushButton(SDL_BUTTON_LEFT, true, 70, 80);
        runOneFrame([&] { left = engine->Input_GetKeyState(KEY_LBUTTON); });
        EXPECT_TRUE(left) << c.what << ": the click after it is the game's";
        pushButton(SDL_BUTTON_LEFT, false, 70, 80);
        runOneFrame([] {});
    }
}

TEST_F(DesktopEngine, ClosingTheWindowWhileAwayEndsTheLoop) {
    int frames = 0;
    frameBody = [&] {
        if (++frames == 3) pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
        return false;
    };
    std::thread closer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    EXPECT_TRUE(engine->System_Start());
    closer.join();
    EXPECT_EQ(frames, 3);
}

// ---- Full screen, window sizes, HiDPI -------------------------------------------------------

SDL_Window* gameWindow() { return SDL_GL_GetCurrentWindow(); }

struct Size {
    int width, height;
};

Size windowSizeOf(SDL_Window* w) {
    Size s{};
    SDL_GetWindowSize(w, &s.width, &s.height);
    return s;
}

void pushModeKey(SDL_Scancode code, Uint16 mod, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// Alt+Enter and F11 switch between full screen (the offscreen driver's 1024 x 768 desktop)
// and an 800 x 600 window; the Enter of Alt+Enter never reaches the game.
TEST_F(DesktopEngine, AltEnterAndF11SwitchBetweenFullScreenAndAWindow) {
    struct Case {
        const char* what;
        SDL_Scancode code;
        Uint16 mod;
    };
    const Case cases[] = {
        {"F11", SDL_SCANCODE_F11, KMOD_NONE},
        {"left Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT},
        {"right Alt+Enter", SDL_SCANCODE_RETURN, KMOD_RALT},
        {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_LALT},
    };
    SDL_Window* w = gameWindow();
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        for (const bool toFullScreen : {true, false}) {
            const char* mode = toFullScreen ? "to full screen" : "to a window";
            pushModeKey(c.code, c.mod, true);
            // Held: the key repeats, which switches nothing more.
            pushModeKey(c.code, c.mod, true, true);
            bool enter = true;
            runOneFrame([&] { enter = engine->Input_GetKeyState(KEY_ENTER); });
            EXPECT_FALSE(enter) << c.what << " " << mode;
            EXPECT_EQ(engine->System_GetState(STATE_WINDOWED), !toFullScreen) << c.what << " " << mode;
            EXPECT_EQ(
                (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP,
                toFullScreen)
                << c.what << " " << mode;
            const Size size = windowSizeOf(w);
            EXPECT_EQ(size.width, toFullScreen ? 1024 : 800) << c.what << " " << mode;
            EXPECT_EQ(size.height, toFullScreen ? 768 : 600) << c.what << " " << mode;
            pushModeKey(c.code, c.mod, false);
            runOneFrame([&] { enter = engine->Input_GetKeyState(KEY_ENTER); });
            EXPECT_FALSE(enter) << c.what << " " << mode << ": released";
        }
    }

    // Alt let go before Enter: Enter's repeats and its release are still not the game's.
    pushModeKey(SDL_SCANCODE_RETURN, KMOD_LALT, true);
    pushModeKey(SDL_SCANCODE_LALT, KMOD_NONE, false);
    pushModeKey(SDL_SCANCODE_RETURN, KMOD_NONE, true, true);
    bool enter = true;
    runOneFrame([&] { enter = engine->Input_GetKeyState(KEY_ENTER); });
    EXPECT_FALSE(enter) << "Enter held on after Alt";
    EXPECT_FALSE(engine->System_GetState(STATE_WINDOWED));
    pushModeKey(SDL_SCANCODE_RETURN, KMOD_NONE, false);
    runOneFrame([] {});

    // Enter alone is the game's and switches nothing.
    pushModeKey(SDL_SCANCODE_RETURN, KMOD_NONE, true);
    runOneFrame([&] { enter = engine->Input_GetKeyState(KEY_ENTER); });
    EXPECT_TRUE(enter);
    EXPECT_FALSE(engine->System_GetState(STATE_WINDOWED));
    pushModeKey(SDL_SCANCODE_RETURN, KMOD_NONE, false);
    runOneFrame([] {});
}

// The window can be made any size: the mouse maps into the picture, letterboxed and
// centred, at each.
TEST_F(DesktopEngine, MouseMapsIntoThePictureAtEveryWindowSize) {
    struct Probe {
        int windowX, windowY;
        float x, y;
    };
    struct Case {
        Size window;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {{800, 600}, {{0, 0, 0, 0}, {400, 300, 400, 300}, {799, 599, 799, 599}}},
        // Bars left and right.
        {{1000, 600}, {{100, 0, 0, 0}, {500, 300, 400, 300}, {50, 300, 0, 300}, {950, 599, 800, 599}}},
        // Bars above and below.
        {{800, 800}, {{0, 100, 0, 0}, {400, 400, 400, 300}, {400, 50, 400, 0}, {799, 699, 799, 599}}},
        // Twice the picture; a maximised window on a 1920 x 1080 screen. The game reads the
        // nearest whole picture pixel: 400.5 as 401, 1439 / 1.8 (799.4) as 799.
        {{1600, 1200}, {{0, 0, 0, 0}, {801, 601, 401, 301}, {1599, 1199, 800, 600}}},
        {{1920, 1080}, {{240, 0, 0, 0}, {960, 540, 400, 300}, {1679, 1079, 799, 599}}},
        // Half the picture.
        {{400, 300}, {{0, 0, 0, 0}, {200, 150, 400, 300}, {399, 299, 798, 598}}},
    };
    SDL_Window* w = gameWindow();
    for (const Case& c : cases) {
        SDL_SetWindowSize(w, c.window.width, c.window.height);
        const Size size = windowSizeOf(w);
        ASSERT_EQ(size.width, c.window.width);
        ASSERT_EQ(size.height, c.window.height);
        for (const Probe& p : c.probes) {
            pushMotion(p.windowX, p.windowY);
            float x = -1, y = -1;
            runOneFrame([&] { engine->Input_GetMousePos(&x, &y); });
            EXPECT_EQ(x, p.x) << c.window.width << "x" << c.window.height << " at " << p.windowX;
            EXPECT_EQ(y, p.y) << c.window.width << "x" << c.window.height << " at " << p.windowY;
        }
        // Moving the pointer puts it where that point of the picture is shown.
        engine->Input_SetMousePos(400.0f, 300.0f);
        int mx = -1, my = -1;
        SDL_PumpEvents();
        SDL_GetMouseState(&mx, &my);
        EXPECT_EQ(mx, c.window.width / 2) << c.window.width << "x" << c.window.height;
        EXPECT_EQ(my, c.window.height / 2) << c.window.width << "x" << c.window.height;
        runOneFrame([] {});
    }
}

// What the window shows at different sizes, read back from the window's own pixels: the
// picture centred with black bars, and at twice its size every picture pixel a sharp
// 2 x 2 square.
class DesktopPresent : public DesktopEngine {
protected:
    // The window's pixels, rows from the top.
    Picture windowPixels() {
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(gameWindow(), &dw, &dh);
        Picture p;
        p.width = dw;
        p.height = dh;
        std::vector<unsigned char> rows(static_cast<std::size_t>(dw) * dh * 3);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, dw, dh, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
        const std::size_t row = static_cast<std::size_t>(dw) * 3;
        p.rgb.resize(rows.size());
        for (int y = 0; y < dh; ++y)
            std::memcpy(&p.rgb[static_cast<std::size_t>(y) * row],
                        &rows[static_cast<std::size_t>(dh - 1 - y) * row], row);
        return p;
    }
};

TEST_F(DesktopPresent, PictureLetterboxedAndSharpAtWholeScales) {
    const Pixels texels = gradient16();
    struct Case {
        Size window;
        int x, y, scale;  // where the picture lies, and its whole-number scale
    };
    const Case cases[] = {
        {{800, 600}, 0, 0, 1},   {{1000, 600}, 100, 0, 1},  {{800, 700}, 0, 50, 1},
        {{1600, 1200}, 0, 0, 2}, {{1800, 1200}, 100, 0, 2},
    };
    for (const Case& c : cases) {
        // The offscreen driver's drawing surface keeps the size the window was made with.
        engine->System_Shutdown();
        engine->System_SetState(STATE_SCREENWIDTH, c.window.width);
        engine->System_SetState(STATE_SCREENHEIGHT, c.window.height);
        ASSERT_TRUE(engine->System_Initiate());
        const HTexture tex = load(texels);
        ASSERT_NE(tex, 0u);
        draw(argb(255, 10, 20, 30), [&] {
            const Quad q = quadAt(0, 0, 16, 16, tex);
            engine->Gfx_RenderQuad(&q);
        });
        const Picture shown = windowPixels();
        const std::string what = std::to_string(c.window.width) + "x" + std::to_string(c.window.height);
        ASSERT_EQ(shown.width, c.window.width) << what;
        for (int y = 0; y < 16 * c.scale; ++y)
            for (int x = 0; x < 16 * c.scale; ++x) {
                const unsigned char* t =
                    &texels.rgba[static_cast<std::size_t>((y / c.scale) * 16 + x / c.scale) * 4];
                ASSERT_EQ(shown.at(c.x + x, c.y + y), (Rgb{t[0], t[1], t[2]}))
                    << what << " at " << x << "," << y;
            }
        const int right = c.x + 800 * c.scale - 1, bottom = c.y + 600 * c.scale - 1;
        EXPECT_EQ(shown.at(right, bottom), (Rgb{10, 20, 30})) << what << ": the picture's far corner";
        if (c.x > 0) {
            EXPECT_EQ(shown.at(c.x - 1, c.y), (Rgb{0, 0, 0})) << what << ": bar on the left";
            EXPECT_EQ(shown.at(right + 1, bottom), (Rgb{0, 0, 0})) << what << ": bar on the right";
        }
        if (c.y > 0) {
            EXPECT_EQ(shown.at(c.x, c.y - 1), (Rgb{0, 0, 0})) << what << ": bar above";
            EXPECT_EQ(shown.at(right, bottom + 1), (Rgb{0, 0, 0})) << what << ": bar below";
        }
        engine->Texture_Free(tex);
    }
}

// At other scales the picture is smoothed: each window pixel blends the four picture pixels
// around the point it shows, as bilinear filtering of the snapshot gives.
TEST_F(DesktopPresent, PictureSmoothedAtOtherScales) {
    const Pixels texels = gradient16();
    struct Case {
        Size window;
        int x, y, width;  // where the picture lies and how wide it is shown
    };
    const Case cases[] = {
        {{1200, 900}, 0, 0, 1200},
        {{1920, 1080}, 240, 0, 1440},
        {{1000, 900}, 0, 75, 1000},
    };
    for (const Case& c : cases) {
        engine->System_Shutdown();
        engine->System_SetState(STATE_SCREENWIDTH, c.window.width);
        engine->System_SetState(STATE_SCREENHEIGHT, c.window.height);
        ASSERT_TRUE(engine->System_Initiate());
        const HTexture tex = load(texels);
        ASSERT_NE(tex, 0u);
        const Picture picture = draw(argb(255, 10, 20, 30), [&] {
            const Quad q = quadAt(0, 0, 16, 16, tex);
            engine->Gfx_RenderQuad(&q);
        });
        const Picture shown = windowPixels();
        const std::string what = std::to_string(c.window.width) + "x" + std::to_string(c.window.height);
        ASSERT_EQ(shown.width, c.window.width) << what;
        const double scale = c.width / 800.0;
        // The picture's pixel centres lie at (i + 0.5) * scale in the window.
        const auto expected = [&](int wx, int wy) {
            const double u = std::clamp((wx - c.x + 0.5) / scale - 0.5, 0.0, 799.0);
            const double v = std::clamp((wy - c.y + 0.5) / scale - 0.5, 0.0, 599.0);
            const int i = std::min(static_cast<int>(u), 798), j = std::min(static_cast<int>(v), 598);
            const double fu = u - i, fv = v - j;
            Rgb out{};
            for (int k = 0; k < 3; ++k) {
                const double top = picture.at(i, j)[k] * (1 - fu) + picture.at(i + 1, j)[k] * fu;
                const double bottom = picture.at(i, j + 1)[k] * (1 - fu) + picture.at(i + 1, j + 1)[k] * fu;
                out[k] = static_cast<unsigned char>(top * (1 - fv) + bottom * fv + 0.5);
            }
            return out;
        };
        int worst = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const Rgb a = shown.at(c.x + x, c.y + y), e = expected(c.x + x, c.y + y);
                for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(a[k] - e[k]));
            }
        EXPECT_LE(worst, 3) << what << ": the gradient's corner, scaled";
        const Rgb far = shown.at(c.x + c.width - 1, c.y + c.width * 3 / 4 - 1);
        EXPECT_EQ(far, (Rgb{10, 20, 30})) << what << ": the picture's far corner";
        if (c.x > 0) {
            EXPECT_EQ(shown.at(c.x - 1, c.y), (Rgb{0, 0, 0})) << what << ": bar on the left";
        }
        if (c.y > 0) {
            EXPECT_EQ(shown.at(c.x, c.y - 1), (Rgb{0, 0, 0})) << what << ": bar above";
        }
        engine->Texture_Free(tex);
    }
}

// ---- Lifetime -------------------------------------------------------------------------------

TEST(DesktopLifetime, OneCountedEngineTornDownByTheLastRelease) {
    EXPECT_EQ(engineCreate(0x150), nullptr);
    Engine* first = engineCreate(ENGINE_VERSION);
    Engine* second = engineCreate(ENGINE_VERSION);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);

    testing::internal::CaptureStderr();
    EXPECT_EQ(first->Texture_Load("anything.png"), 0u);
    EXPECT_FALSE(first->System_Start());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not initiated"), std::string::npos);

    first->System_SetState(STATE_WINDOWED, true);
    ASSERT_TRUE(first->System_Initiate());
    const std::vector<unsigned char> png = encodePng(solid(2, 2, 1, 2, 3, 255));
    const HTexture tex = first->Texture_Load(reinterpret_cast<const char*>(png.data()),
                                             static_cast<std::uint32_t>(png.size()));
    ASSERT_NE(tex, 0u);

    first->Release();
    EXPECT_EQ(second->Texture_GetWidth(tex), 2) << "one reference still holds the engine";
    second->System_Shutdown();
    second->System_Shutdown();
    EXPECT_EQ(second->Texture_GetWidth(tex), 0) << "shutdown frees the textures";
    second->Texture_Free(tex);
    EXPECT_FALSE(second->System_Snapshot("after-shutdown.png"));
    second->Release();
    second->System_Shutdown();  // after the last release: still harmless
    second->Release();          // one too many: ignored

    // A new engine starts from scratch.
    Engine* again = engineCreate(ENGINE_VERSION);
    EXPECT_FALSE(again->System_GetState(STATE_WINDOWED));
    EXPECT_EQ(again->System_GetState(STATE_FPS), 0);
    again->System_SetState(STATE_WINDOWED, true);
    EXPECT_TRUE(again->System_Initiate());
    EXPECT_EQ(again->Texture_GetWidth(tex), 0);
    again->Release();
}

TEST(DesktopLifetime, NoDisplayEndsInitiationWithAReason) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = driver ? driver : "";
    Engine* engine = engineCreate(ENGINE_VERSION);
    for (const char* wanted : {"x11", ""}) {
        if (*wanted)
            setenv("SDL_VIDEODRIVER", wanted, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(engine->System_Initiate()) << "driver '" << wanted << "'";
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("no display"), std::string::npos) << log;
        EXPECT_FALSE(engine->Input_GetKeyState(KEY_SPACE));
    }
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    engine->System_Shutdown();
    engine->Release();
}

// Before the window exists, keys come from the X server: a virtual one here, with keys
// pressed through the XTEST extension by xdotool.
class XServer {
public:
    XServer() {
        if (access("/usr/bin/Xvfb", X_OK) != 0) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        char* const argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"),
                              const_cast<char*>("3"),    const_cast<char*>("-nolisten"),
                              const_cast<char*>("tcp"),  nullptr};
        const bool spawned = posix_spawn(&pid_, "/usr/bin/Xvfb", &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (!spawned) pid_ = 0;
        // The server writes its display number and a line break once it accepts clients.
        std::string number;
        char c = 0;
        while (pid_ && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        if (!number.empty()) display_ = ":" + number;
        close(fds[0]);
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

TEST(DesktopKeysBeforeTheWindow, ComeFromTheXServer) {
    if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/packages-test.txt)";
    XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.display().c_str(), 1);
    Engine* engine = engineCreate(ENGINE_VERSION);
    struct Case {
        const char* xdotool;  // key name or mouse button
        bool mouse;
        int key;
    };
    const Case cases[] = {
        {"space", false, KEY_SPACE}, {"Return", false, KEY_ENTER}, {"Escape", false, KEY_ESCAPE},
        {"Up", false, KEY_UP},       {"equal", false, KEY_EQUALS}, {"minus", false, KEY_MINUS},
        {"p", false, KEY_P},         {"KP_Add", false, KEY_ADD},   {"1", true, KEY_LBUTTON},
        {"3", true, KEY_RBUTTON},
    };
    const auto xdotool = [](const std::string& what) {
        return std::system(("xdotool " + what + " >/dev/null 2>&1").c_str()) == 0;
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(engine->Input_GetKeyState(c.key)) << c.xdotool << " before";
        ASSERT_TRUE(xdotool(std::string(c.mouse ? "mousedown " : "keydown ") + c.xdotool));
        EXPECT_TRUE(engine->Input_GetKeyState(c.key)) << c.xdotool << " held";
        EXPECT_FALSE(engine->Input_GetKeyState(c.key == KEY_SPACE ? KEY_ENTER : KEY_SPACE)) << c.xdotool;
        ASSERT_TRUE(xdotool(std::string(c.mouse ? "mouseup " : "keyup ") + c.xdotool));
        EXPECT_FALSE(engine->Input_GetKeyState(c.key)) << c.xdotool << " released";
    }
    engine->Release();
    unsetenv("DISPLAY");
}

TEST(DesktopRandom, SeededSequencesRepeat) {
    Engine* engine = engineCreate(ENGINE_VERSION);
    engine->Random_Seed(1234);
    std::vector<float> first;
    for (int i = 0; i < 20; ++i) first.push_back(engine->Random_Float(-2.0f, 3.0f));
    engine->Random_Seed(1234);
    for (float f : first) {
        const float again = engine->Random_Float(-2.0f, 3.0f);
        EXPECT_EQ(again, f);
        EXPECT_GE(again, -2.0f);
        EXPECT_LE(again, 3.0f);
    }
    for (int i = 0; i < 100; ++i) {
        const int n = engine->Random_Int(5, 7);
        EXPECT_GE(n, 5);
        EXPECT_LE(n, 7);
    }
    engine->Release();
}

TEST(DesktopLog, PrintfStyleOneLine) {
    Engine* engine = engineCreate(ENGINE_VERSION);
    testing::internal::CaptureStderr();
    engine->System_Log("Font %s has incorrect format.", "font1.fnt");
    engine->System_Log("two\nlines %d\n", 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Font font1.fnt has incorrect format.\ntwo lines 2\n");
    engine->Release();
}

}  // namespace
