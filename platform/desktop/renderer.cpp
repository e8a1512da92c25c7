// The desktop's side of drawing (the drawing itself is the core's): an OpenGL 3.3 context
// in the window. In a window of exactly the picture's size the picture is drawn straight
// into it; otherwise into an offscreen picture that is shown letterboxed, which costs a
// full-screen pass more. Runs stream through a ring in one vertex buffer.
//
// The core keeps the frame's runs until the next frame begins, so a frame drawn straight
// into the window can be drawn again into the offscreen picture: for a snapshot, and to
// show the picture again while no frames run.
#include "core/renderer.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <cstring>
#include <vector>

#include "common/vertex_batch.h"
#include "core/backend_renderer.h"
#include "desktop.h"

namespace desktop {
namespace {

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

struct Renderer {
    bool direct = false;      // the frame is drawn straight into the window
    bool lastDirect = false;  // so was the last finished one
    GLuint framebuffer = 0;
    GLuint colourBuffer = 0;  // the offscreen picture's texture
    GLint pictureFilter = 0;  // its filtering as last shown

    std::size_t segment = 0;
    std::size_t segmentUsed = 0;                 // vertices written into the current segment
    std::uint64_t frame = 1;                     // counts the frames begun; 0 stands for none
    std::uint64_t segmentFrame[kSegments] = {};  // the frame that last wrote each segment
    struct FrameFence {
        GLsync sync = nullptr;
        std::uint64_t frame = 0;
    } frameFences[kFramesInFlight];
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

// Shows the offscreen picture letterboxed in the window's drawable: every pixel of it on a
// HiDPI screen, where the drawable has more pixels than the window has coordinates.
void presentPicture() {
    int width = kPictureWidth, height = kPictureHeight;
    SDL_GL_GetDrawableSize(window(), &width, &height);
    const PictureRect rect = pictureRect(width, height);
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
    // GL counts rows from the bottom; the bars above and below are equal but for rounding.
    glViewport(rect.x, height - rect.y - rect.height, rect.width, rect.height);
    glBindTexture(GL_TEXTURE_2D, r.colourBuffer);
    const GLint filter = whole ? GL_NEAREST : GL_LINEAR;
    if (r.pictureFilter != filter) {
        r.pictureFilter = filter;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    core::drawPicture(r.colourBuffer);
    SDL_GL_SwapWindow(window());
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
    glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : r.framebuffer);
    glViewport(0, 0, kPictureWidth, kPictureHeight);
    return true;
}

// Draws the last finished frame again into the offscreen picture; false when it was not
// kept whole.
bool redrawIntoPicture(Renderer& r) {
    if (!core::frameKept() || !beginDrawing(r, false)) return false;
    core::redrawFrame(-1.0f);
    fenceFrame(r);
    r.lastDirect = false;
    return true;
}

}  // namespace

bool rendererStartup() {
    renderer() = Renderer{};
    if (epoxy_gl_version() < 33) {
        logf("Renderer: OpenGL 3.3 is needed, the driver offers %d.%d", epoxy_gl_version() / 10,
             epoxy_gl_version() % 10);
        return false;
    }
    return core::rendererStartup(kRingVertices);
}

void rendererShutdown() {
    Renderer& r = renderer();
    for (const Renderer::FrameFence& f : r.frameFences)
        if (f.sync) glDeleteSync(f.sync);
    if (r.framebuffer) glDeleteFramebuffers(1, &r.framebuffer);
    if (r.colourBuffer) glDeleteTextures(1, &r.colourBuffer);
    r = Renderer{};
    core::rendererShutdown();
}

void rendererPresentAgain() {
    Renderer& r = renderer();
    if (!core::rendererStarted() || core::rendererInScene()) return;
    // A frame drawn straight into the window is drawn again into the offscreen picture, which
    // is then shown at the window's present size.
    if (r.lastDirect && !redrawIntoPicture(r)) return;
    if (buildFramebuffer(r)) presentPicture();
}

}  // namespace desktop

bool backend::beginFrame(float& down) {
    const bool direct = desktop::windowIsPictureSize();
    if (!desktop::beginDrawing(desktop::renderer(), direct)) return false;
    down = direct ? 1.0f : -1.0f;
    return true;
}

void backend::endFrame() {
    desktop::Renderer& r = desktop::renderer();
    if (r.direct)
        SDL_GL_SwapWindow(desktop::window());
    else
        desktop::presentPicture();
    desktop::fenceFrame(r);
    r.lastDirect = r.direct;
}

bool backend::drawVertices(platform::Primitive primitive, const Vertex* vertices, std::size_t count) {
    GLint offset = 0;
    if (!desktop::upload(desktop::renderer(), vertices, count, offset)) return false;
    if (primitive == platform::Primitive::Quads)
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(count / 4 * 6), GL_UNSIGNED_SHORT,
                                 nullptr, offset);
    else
        glDrawArrays(GL_LINES, offset, static_cast<GLsizei>(count));
    return true;
}

bool Engine::System_Snapshot(const char* pngPath) {
    desktop::Renderer& r = desktop::renderer();
    if (!pngPath) return false;
    if (!core::rendererStarted()) {
        desktop::logf("System_Snapshot: the engine is not initiated");
        return false;
    }
    if (core::rendererInScene()) {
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
