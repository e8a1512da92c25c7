// The renderer: an orthographic 800 x 600 picture, origin top-left. In a window of exactly
// that size it is drawn straight into the window; otherwise into an offscreen picture that
// is shown letterboxed, which costs a full-screen pass more. Quads and lines go through the
// vertex batch both real engines share, which hands over one run per texture, blend mode
// and primitive, each with the cheapest filtering and blending that give its pixels; the
// runs stream through a ring in one vertex buffer.
//
// The frame's runs and clears are kept until the next frame begins, so a frame drawn
// straight into the window can be drawn again into the offscreen picture: for a snapshot,
// and to show the picture again while no frames run.
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/gl_programs.h"
#include "core.h"
#include "stats.h"

namespace desktop {
namespace {

using platform::BatchRun;
using platform::Filtering;
using platform::Program;
using platform::RunKind;
using platform::VertexBatch;

// The vertex buffer is a ring of segments of one full batch each. A segment is written again
// only once the frame that wrote it last is done, so the buffer is never reallocated and the
// driver never copies it. Frames are fenced as they end: a fence in the middle of a frame
// makes a software rasteriser draw the frame in two parts and wait for the first, which
// costs more than the frame's own drawing.
constexpr std::size_t kSegments = 4;
constexpr std::size_t kRingVertices = VertexBatch::kVertices * kSegments;
// Frames the driver may still be working on; an older frame is waited for.
constexpr std::size_t kFramesInFlight = 3;
// A second is generous for a driver that is still working; past that, drawing on beats
// hanging.
constexpr GLuint64 kFenceWaitNanoseconds = 1000000000;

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
    bool direct = false;      // the frame is drawn straight into the window
    bool lastDirect = false;  // so was the last finished one
    platform::GlPrograms programs{logf};
    float down = 1.0f;  // +1 draws rows top first into a window, -1 into the offscreen picture
    platform::GlRunState runState;
    platform::GlVertexArray vertexArray;
    GLuint framebuffer = 0;
    GLuint colourBuffer = 0;  // the offscreen picture's texture
    GLint pictureFilter = 0;  // its filtering as last shown

    VertexBatch batch{drawRun, textureForBatch};
    std::vector<Step> steps;  // the frame so far, while the batch keeps it whole
    std::size_t segment = 0;
    std::size_t segmentUsed = 0;                 // vertices written into the current segment
    std::uint64_t frame = 1;                     // counts the frames begun; 0 stands for none
    std::uint64_t segmentFrame[kSegments] = {};  // the frame that last wrote each segment
    struct FrameFence {
        GLsync sync = nullptr;
        std::uint64_t frame = 0;
    } frameFences[kFramesInFlight];

    FrameStats current;
    FrameStats last;
};

Renderer& renderer() {
    static Renderer& r = *new Renderer;
    return r;
}

// The offscreen picture, made when first needed: a window of the picture's size never
// needs it but for snapshots.
bool buildFramebuffer(Renderer& r) {
    if (r.framebuffer) return true;
    // A texture, shown by drawing it with the copy program. Its pixels are kept blue first,
    // as a window's are: with that order, a software rasteriser copies and scales it on a
    // fast path of its own (full screen at 1920 x 1080: a third of a blit's time).
    glGenTextures(1, &r.colourBuffer);
    glBindTexture(GL_TEXTURE_2D, r.colourBuffer);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPictureWidth, kPictureHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    r.pictureFilter = GL_NEAREST;
    glGenFramebuffers(1, &r.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, r.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, r.colourBuffer, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        logf("Renderer: the offscreen picture buffer is not usable");
        glDeleteFramebuffers(1, &r.framebuffer);
        glDeleteTextures(1, &r.colourBuffer);
        r.framebuffer = r.colourBuffer = 0;
        return false;
    }
    glViewport(0, 0, kPictureWidth, kPictureHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

void waitFor(GLsync sync) { glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceWaitNanoseconds); }

void enterNextSegment(Renderer& r) {
    r.segment = (r.segment + 1) % kSegments;
    r.segmentUsed = 0;
    const std::uint64_t written = r.segmentFrame[r.segment];
    if (written == r.frame) {
        // A frame of more vertices than the ring holds comes round to its own beginning.
        GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        waitFor(sync);
        glDeleteSync(sync);
    } else {
        // A frame older than those fenced was waited for when its fence went.
        for (const Renderer::FrameFence& f : r.frameFences)
            if (f.sync && f.frame == written) waitFor(f.sync);
    }
}

// Fences the frame that ends; the oldest frame still fenced is waited for first.
void fenceFrame(Renderer& r) {
    Renderer::FrameFence& slot = r.frameFences[r.frame % kFramesInFlight];
    if (slot.sync) {
        waitFor(slot.sync);
        glDeleteSync(slot.sync);
    }
    slot = {glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), r.frame};
    ++r.frame;
}

void clearTo(std::uint32_t colour) {
    const auto channel = [colour](int shift) {
        return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f;
    };
    glClearColor(channel(16), channel(8), channel(0), channel(24));
    glClear(GL_COLOR_BUFFER_BIT);
}

// Writes `count` vertices into the ring; `offset` is where the first one went.
bool upload(Renderer& r, const Vertex* vertices, std::size_t count, GLint& offset) {
    if (r.segmentUsed + count > VertexBatch::kVertices) enterNextSegment(r);
    r.segmentFrame[r.segment] = r.frame;
    const std::size_t first = r.segment * VertexBatch::kVertices + r.segmentUsed;
    const auto bytes = static_cast<GLsizeiptr>(count * sizeof(Vertex));
    void* target =
        glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(Vertex)), bytes,
                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (!target) return false;
    std::memcpy(target, vertices, static_cast<std::size_t>(bytes));
    glUnmapBuffer(GL_ARRAY_BUFFER);
    r.segmentUsed += count;
    offset = static_cast<GLint>(first);
    return true;
}

// Draws a run of the frame's vertices.
void draw(Renderer& r, const RunKind& run, const Vertex* vertices, std::size_t count) {
    // A texture freed since the run was kept draws as none.
    RunKind kind = run;
    const GLuint name = kind.textured ? textureName(kind.texture) : 0;
    kind.textured = name != 0;
    if (!r.programs.use(platform::programFor(kind), r.down)) return;
    GLint offset = 0;
    if (!upload(r, vertices, count, offset)) return;
    if (kind.textured && kind.filtering == Filtering::Full) textureDrawnSmaller(kind.texture);
    r.runState.apply(kind, name);
    if (kind.primitive == platform::Primitive::Quads)
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(count / 4 * 6), GL_UNSIGNED_SHORT,
                                 nullptr, offset);
    else
        glDrawArrays(GL_LINES, offset, static_cast<GLsizei>(count));
    ++r.current.drawCalls;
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

void drawStep(Renderer& r, const Step& step) {
    if (step.count == 0)
        clearTo(step.clearColour);
    else
        draw(r, step.kind, r.batch.frameVertices() + step.first, step.count);
}

// Shows the offscreen picture letterboxed in the window's drawable: every pixel of it on a
// HiDPI screen, where the drawable has more pixels than the window has coordinates.
void presentPicture() {
    int width = kPictureWidth, height = kPictureHeight;
    SDL_GL_GetDrawableSize(window(), &width, &height);
    const PictureRect rect = pictureRect(width, height);
    // GL counts rows from the bottom; the bars above and below are equal but for rounding.
    const GLint x0 = rect.x;
    const GLint y0 = height - rect.y - rect.height;
    const GLint x1 = x0 + rect.width;
    const GLint y1 = y0 + rect.height;
    // At a whole-number scale (1 to 1, or 2 to 1 on a HiDPI screen) each picture pixel
    // becomes a square of window pixels and stays sharp; other scales are smoothed.
    const bool whole = rect.width % kPictureWidth == 0 && rect.height % kPictureHeight == 0 &&
                       rect.width / kPictureWidth == rect.height / kPictureHeight;
    Renderer& r = renderer();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (rect.x > 0 || rect.y > 0) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The picture as one quad over the viewport of its rectangle, top row first as it holds
    // its rows.
    constexpr std::uint32_t white = 0xFFFFFFFF;
    constexpr float w = kPictureWidth, h = kPictureHeight;
    const Vertex corners[4] = {
        {0, 0, 0, white, 0, 0}, {w, 0, 0, white, 1, 0}, {w, h, 0, white, 1, 1}, {0, h, 0, white, 0, 1}};
    r.down = 1.0f;
    GLint offset = 0;
    if (r.programs.use(Program::Copy, r.down) && upload(r, corners, 4, offset)) {
        glViewport(x0, y0, x1 - x0, y1 - y0);
        glBindTexture(GL_TEXTURE_2D, r.colourBuffer);
        glBindSampler(0, 0);
        const GLint filter = whole ? GL_NEAREST : GL_LINEAR;
        if (r.pictureFilter != filter) {
            r.pictureFilter = filter;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        }
        r.runState.setBlending(false);
        glDrawElementsBaseVertex(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, offset);
    }
    SDL_GL_SwapWindow(window());
}

void present(const Renderer& r) {
    if (r.direct)
        SDL_GL_SwapWindow(window());
    else
        presentPicture();
}

// The window is exactly the picture's size: the picture is drawn straight into it.
bool windowIsPictureSize() {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window(), &width, &height);
    return width == kPictureWidth && height == kPictureHeight;
}

// The picture is kept top row first in the offscreen picture too, as the driver keeps a
// window's: a pixel on the very edge of a shape falls to the same side only when both are
// drawn the same way round. GL counts rows from the bottom, so the offscreen picture is
// drawn upside down by GL's count and turned over as it is shown or read.
// False when the offscreen picture is needed and cannot be made: nothing can be drawn.
bool beginDrawing(Renderer& r, bool direct) {
    if (!direct && !buildFramebuffer(r)) return false;
    r.direct = direct;
    r.down = direct ? 1.0f : -1.0f;
    glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : r.framebuffer);
    glViewport(0, 0, kPictureWidth, kPictureHeight);
    return true;
}

// Draws the last finished frame again into the offscreen picture; false when it was not
// kept whole.
bool redrawIntoPicture(Renderer& r) {
    if (!r.batch.frameKept() || !beginDrawing(r, false)) return false;
    for (const Step& step : r.steps) drawStep(r, step);
    fenceFrame(r);
    r.lastDirect = false;
    return true;
}

}  // namespace

bool rendererStartup() {
    Renderer& r = renderer();
    r = Renderer{};
    if (epoxy_gl_version() < 33) {
        logf("Renderer: OpenGL 3.3 is needed, the driver offers %d.%d", epoxy_gl_version() / 10,
             epoxy_gl_version() % 10);
        return false;
    }
    // The program of textured quads, which every frame of the game draws, is built now: a
    // driver that cannot run it ends the start here, with the reason in the log.
    if (!r.programs.use(Program::TextureTimesColour, r.down)) {
        rendererShutdown();
        return false;
    }
    r.runState.build();
    r.vertexArray.build(kRingVertices);
    r.steps.reserve(256);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    r.started = true;
    return true;
}

void rendererShutdown() {
    Renderer& r = renderer();
    for (const Renderer::FrameFence& f : r.frameFences)
        if (f.sync) glDeleteSync(f.sync);
    r.programs.release();
    r.runState.release();
    r.vertexArray.release();
    if (r.framebuffer) glDeleteFramebuffers(1, &r.framebuffer);
    if (r.colourBuffer) glDeleteTextures(1, &r.colourBuffer);
    r = Renderer{};
}

void rendererForget(HTexture texture) {
    Renderer& r = renderer();
    if (r.started) r.batch.forget(texture);
}

void rendererPresentAgain() {
    Renderer& r = renderer();
    if (!r.started || r.inScene) return;
    // A frame drawn straight into the window is drawn again into the offscreen picture, which
    // is then shown at the window's present size.
    if (r.lastDirect && !redrawIntoPicture(r)) return;
    if (buildFramebuffer(r)) presentPicture();
}

FrameStats lastFrameStats() { return renderer().last; }

}  // namespace desktop

using desktop::renderer;

bool Engine::Gfx_BeginScene(std::uint32_t target) {
    desktop::Renderer& r = renderer();
    if (!platform::mayBeginScene(r.started, r.inScene, target, desktop::logf)) return false;
    if (!desktop::beginDrawing(r, desktop::windowIsPictureSize())) return false;
    r.inScene = true;
    r.current = desktop::FrameStats{};
    r.steps.clear();
    r.batch.beginFrame();
    return true;
}

void Engine::Gfx_EndScene() {
    desktop::Renderer& r = renderer();
    if (!r.inScene) return;
    r.batch.flush();
    desktop::present(r);
    desktop::fenceFrame(r);
    r.last = r.current;
    r.lastDirect = r.direct;
    r.inScene = false;
}

void Engine::Gfx_Clear(std::uint32_t color) {
    desktop::Renderer& r = renderer();
    if (!r.inScene) return;
    r.batch.flush();
    desktop::keep(r, desktop::Step{{}, 0, 0, color});
    desktop::clearTo(color);
}

void Engine::Gfx_RenderQuad(const Quad* quad) {
    desktop::Renderer& r = renderer();
    if (!r.inScene || !quad) return;
    if (r.batch.addQuad(*quad)) ++r.current.quads;
}

void Engine::Gfx_RenderLine(float x1, float y1, float x2, float y2, std::uint32_t color, float z) {
    desktop::Renderer& r = renderer();
    if (!r.inScene) return;
    r.batch.addLine(x1, y1, x2, y2, color, z);
    ++r.current.lines;
}

bool Engine::System_Snapshot(const char* pngPath) {
    desktop::Renderer& r = renderer();
    if (!pngPath) return false;
    if (!r.started) {
        desktop::logf("System_Snapshot: the engine is not initiated");
        return false;
    }
    if (r.inScene) {
        desktop::logf("System_Snapshot: not while a scene is being drawn");
        return false;
    }
    // A frame drawn straight into the window is drawn again into the offscreen picture: what
    // a window holds after it has been shown is the driver's matter.
    if (r.lastDirect && !desktop::redrawIntoPicture(r)) {
        desktop::logf("System_Snapshot: the last frame was too large to keep");
        return false;
    }
    if (!desktop::buildFramebuffer(r)) return false;
    constexpr int w = desktop::kPictureWidth, h = desktop::kPictureHeight;
    constexpr std::size_t row = static_cast<std::size_t>(w) * 3;
    // The offscreen picture holds its top row first, as a PNG does.
    std::vector<unsigned char> pixels(row * h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    if (!stbi_write_png(pngPath, w, h, 3, pixels.data(), static_cast<int>(row))) {
        desktop::logf("System_Snapshot: cannot write %s", pngPath);
        return false;
    }
    return true;
}
