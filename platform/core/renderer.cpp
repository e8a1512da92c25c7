// The renderer every platform shares: an orthographic 800 x 600 picture, origin top-left.
// Quads and lines go through the vertex batch, which hands over one run per texture, blend
// mode and primitive, each with the cheapest filtering and blending that give its pixels;
// each run is one draw call with the shader program of its way of colouring.
//
// The frame's runs and clears are kept until the next frame begins, so that a backend can
// draw the frame again elsewhere (the desktop does for a snapshot, and to show the picture
// again while no frames run).
#include "core/renderer.h"

#include <vector>

#include "common/gl_programs.h"
#include "common/vertex_batch.h"
#include "core/backend_renderer.h"
#include "core/log.h"
#include "core/textures.h"

namespace core {
namespace {

using platform::BatchRun;
using platform::Filtering;
using platform::Program;
using platform::RunKind;
using platform::VertexBatch;

// One step of a frame: a run of `count` vertices from `first` in the frame's vertices, or,
// with no vertices, a clear.
struct Step {
    RunKind kind;
    std::size_t first = 0;
    std::size_t count = 0;
    std::uint32_t clearColour = 0;
};

void drawRun(const BatchRun& run);

struct Renderer {
    bool started = false;
    bool inScene = false;
    platform::GlPrograms programs{logf};
    float down = 1.0f;
    platform::GlRunState runState;
    platform::GlVertexArray vertexArray;
    VertexBatch batch{drawRun, textureForBatch};
    std::vector<Step> steps;  // the frame so far, while the batch keeps it whole
    FrameStats current;
    FrameStats last;
};

// Never destroyed: the game gives back textures from static destructors at exit, which may
// run after ours would.
Renderer& renderer() {
    static Renderer& r = *new Renderer;
    return r;
}

// The program of textured quads, which every frame of the game draws, is built now: a
// driver that cannot run it ends the start here, with the reason in the log.
bool buildGl(Renderer& r, std::size_t vertices) {
    if (!r.programs.use(Program::TextureTimesColour, r.down)) return false;
    r.runState.build();
    r.vertexArray.build(vertices);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

void releaseGl(Renderer& r) {
    r.programs.release();
    r.runState.release();
    r.vertexArray.release();
}

void clearTo(std::uint32_t colour) {
    const auto channel = [colour](int shift) {
        return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f;
    };
    glClearColor(channel(16), channel(8), channel(0), channel(24));
    glClear(GL_COLOR_BUFFER_BIT);
}

// Draws a run of the frame's vertices.
void draw(Renderer& r, const RunKind& run, const Vertex* vertices, std::size_t count) {
    // A texture freed since the run was kept draws as none.
    RunKind kind = run;
    const GLuint name = kind.textured ? textureName(kind.texture) : 0;
    kind.textured = name != 0;
    if (!r.programs.use(platform::programFor(kind), r.down)) return;
    if (kind.textured && kind.filtering == Filtering::Full) textureDrawnSmaller(kind.texture);
    r.runState.apply(kind, name);
    if (backend::drawVertices(kind.primitive, vertices, count)) ++r.current.drawCalls;
}

// Keeps a step while the batch keeps the frame whole.
void keep(Renderer& r, const Step& step) {
    if (r.batch.frameKept())
        r.steps.push_back(step);
    else
        r.steps.clear();
}

void drawRun(const BatchRun& run) {
    Renderer& r = renderer();
    keep(r, Step{run.kind, run.first, run.count, 0});
    draw(r, run.kind, run.vertices, run.count);
}

}  // namespace

FrameStats lastFrameStats() { return renderer().last; }

bool rendererStartup(std::size_t vertices) {
    Renderer& r = renderer();
    r = Renderer{};
    if (!buildGl(r, vertices)) {
        rendererShutdown();
        return false;
    }
    r.steps.reserve(256);
    r.started = true;
    return true;
}

void rendererShutdown() {
    Renderer& r = renderer();
    releaseGl(r);
    r = Renderer{};
}

bool rendererStarted() { return renderer().started; }

bool rendererInScene() { return renderer().inScene; }

void rendererLost() {
    Renderer& r = renderer();
    r.batch.clear();
    releaseGl(r);
    texturesLost();
}

bool rendererRestored(std::size_t vertices) {
    Renderer& r = renderer();
    if (buildGl(r, vertices)) return true;
    releaseGl(r);
    return false;
}

void rendererForget(HTexture texture) {
    Renderer& r = renderer();
    if (r.started) r.batch.forget(texture);
}

bool frameKept() { return renderer().batch.frameKept(); }

void redrawFrame(float down) {
    Renderer& r = renderer();
    r.down = down;
    for (const Step& step : r.steps) {
        if (step.count == 0)
            clearTo(step.clearColour);
        else
            draw(r, step.kind, r.batch.frameVertices() + step.first, step.count);
    }
}

bool drawPicture(unsigned texture) {
    Renderer& r = renderer();
    // The picture as one quad over the viewport, top row first as it holds its rows.
    constexpr std::uint32_t white = 0xFFFFFFFF;
    constexpr float w = 800.0f, h = 600.0f;
    const Vertex corners[4] = {
        {0, 0, 0, white, 0, 0}, {w, 0, 0, white, 1, 0}, {w, h, 0, white, 1, 1}, {0, h, 0, white, 0, 1}};
    r.down = 1.0f;
    if (!r.programs.use(Program::Copy, r.down)) return false;
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindSampler(0, 0);
    r.runState.setBlending(false);
    return backend::drawVertices(platform::Primitive::Quads, corners, 4);
}

}  // namespace core

using core::renderer;

bool Engine::Gfx_BeginScene(std::uint32_t target) {
    core::Renderer& r = renderer();
    if (!platform::mayBeginScene(r.started, r.inScene, target, core::logf)) return false;
    if (!backend::beginFrame(r.down)) return false;
    r.inScene = true;
    r.current = core::FrameStats{};
    r.steps.clear();
    r.batch.beginFrame();
    return true;
}

void Engine::Gfx_EndScene() {
    core::Renderer& r = renderer();
    if (!r.inScene) return;
    r.batch.flush();
    backend::endFrame();
    r.last = r.current;
    r.inScene = false;
}

void Engine::Gfx_Clear(std::uint32_t color) {
    core::Renderer& r = renderer();
    if (!r.inScene) return;
    r.batch.flush();
    core::keep(r, core::Step{{}, 0, 0, color});
    core::clearTo(color);
}

void Engine::Gfx_RenderQuad(const Quad* quad) {
    core::Renderer& r = renderer();
    if (!r.inScene || !quad) return;
    if (r.batch.addQuad(*quad)) ++r.current.quads;
}

void Engine::Gfx_RenderLine(float x1, float y1, float x2, float y2, std::uint32_t color, float z) {
    core::Renderer& r = renderer();
    if (!r.inScene) return;
    r.batch.addLine(x1, y1, x2, y2, color, z);
    ++r.current.lines;
}
