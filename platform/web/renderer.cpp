// The browser's side of drawing (the drawing itself is the core's): a WebGL 2 context on the
// canvas. The picture is drawn into an 800 x 600 offscreen colour buffer, as on the desktop,
// and copied to the canvas at the end of each frame, scaled to the canvas's pixels: the page
// gives the canvas as many pixels as the screen shows it on (site/layout.js). WebGL has
// no base-vertex draws and no buffer mapping: each run is uploaded to the start of the
// vertex buffer and drawn from there, with the quad indices fixed once.
//
// Phones take a page's GL context away (app switches, memory pressure). The page keeps the
// loss, the loop stops until the context comes back, and then everything is made again:
// extensions, programs, buffers, the offscreen picture and every live texture, decoded once
// more from its file, under the same handle.
#include "core/renderer.h"

#include <emscripten/html5.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "common/gl_api.h"
#include "common/vertex_batch.h"
#include "core/backend_renderer.h"
#include "core/textures.h"
#include "web.h"

extern "C" {
// The page hears that the GL context was lost (true) or is back (false): js/renderer.js.
void web_graphics_changed(bool lost);
// The page hears that the browser offers no WebGL 2 at all.
void web_cannot_draw();
}

namespace web {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Each run is written to the start of the buffer: it holds one full batch.
constexpr std::size_t kBufferVertices = platform::VertexBatch::kVertices;

struct Renderer {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    bool lost = false;
    GLuint framebuffer = 0;
    GLuint colourBuffer = 0;
};

Renderer& renderer() {
    static Renderer& r = *new Renderer;
    return r;
}

bool buildFramebuffer(Renderer& r) {
    glGenRenderbuffers(1, &r.colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, r.colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glGenFramebuffers(1, &r.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, r.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, r.colourBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        logf("Renderer: the offscreen picture buffer is not usable");
        return false;
    }
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

// Deleting the names of a lost context is harmless, and frees their slots in emscripten's
// tables.
void releaseFramebuffer(Renderer& r) {
    if (r.framebuffer) glDeleteFramebuffers(1, &r.framebuffer);
    if (r.colourBuffer) glDeleteRenderbuffers(1, &r.colourBuffer);
    r.framebuffer = r.colourBuffer = 0;
}

// The extensions emscripten turns on when it makes a context; a restored context has none.
void enableExtensions(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context) {
    char* list = emscripten_webgl_get_supported_extensions();
    if (!list) return;
    const std::string all(list);
    std::free(list);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find(' ', start);
        if (end == std::string::npos) end = all.size();
        const std::string name = all.substr(start, end - start);
        if (!name.empty() && name.find("lose_context") == std::string::npos &&
            name.find("debug") == std::string::npos)
            emscripten_webgl_enable_extension(context, name.c_str());
        start = end + 1;
    }
}

EM_BOOL onContextLost(int, const void*, void*) {
    Renderer& r = renderer();
    r.lost = true;
    core::rendererLost();
    releaseFramebuffer(r);
    pageStateChanged(true);
    web_graphics_changed(true);
    // Taken, so the browser may give the context back.
    return EM_TRUE;
}

EM_BOOL onContextRestored(int, const void*, void*) {
    Renderer& r = renderer();
    if (!r.context || !r.lost) return EM_FALSE;
    emscripten_webgl_make_context_current(r.context);
    enableExtensions(r.context);
    if (!core::rendererRestored(kBufferVertices) || !buildFramebuffer(r)) {
        logf("Renderer: the GL context came back but cannot be drawn on");
        core::rendererLost();
        releaseFramebuffer(r);
        return EM_FALSE;
    }
    core::texturesRestore();
    r.lost = false;
    pageStateChanged(false);
    web_graphics_changed(false);
    return EM_TRUE;
}

}  // namespace

bool rendererStartup() {
    Renderer& r = renderer();
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    r.context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (r.context <= 0) {
        logf("Cannot draw: this browser offers no WebGL 2 (error %d)", static_cast<int>(r.context));
        web_cannot_draw();
        r.context = 0;
        return false;
    }
    emscripten_webgl_make_context_current(r.context);
    if (!core::rendererStartup(kBufferVertices) || !buildFramebuffer(r)) {
        rendererShutdown();
        return false;
    }
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, onContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, onContextRestored);
    return true;
}

bool rendererLost() { return renderer().lost; }

void rendererShutdown() {
    Renderer& r = renderer();
    if (!r.context) return;
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    core::texturesShutdown();
    core::rendererShutdown();
    releaseFramebuffer(r);
    emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(r.context);
    r = Renderer{};
}

}  // namespace web

// The picture is drawn top row first at the top of the offscreen buffer, which is copied to
// the canvas as it is.
bool backend::beginFrame(float& down) {
    down = 1.0f;
    return true;
}

void backend::endFrame() {
    int width = web::kWidth, height = web::kHeight;
    emscripten_get_canvas_element_size(web::kCanvas, &width, &height);
    // At a whole-number scale (1 to 1, 2 to 1 on a HiDPI screen) each picture pixel becomes a
    // square of screen pixels and stays sharp; other scales are smoothed.
    const bool whole = width % web::kWidth == 0 && height % web::kHeight == 0 &&
                       width / web::kWidth == height / web::kHeight;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, web::kWidth, web::kHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      whole ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, web::renderer().framebuffer);
}

bool backend::drawVertices(platform::Primitive primitive, const Vertex* vertices, std::size_t count) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(Vertex)), vertices);
    if (primitive == platform::Primitive::Quads)
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    else
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(count));
    return true;
}

bool Engine::System_Snapshot(const char*) {
    // There is no file to write to in the browser; the page takes its own screenshots.
    web::logf("System_Snapshot: not available in the browser");
    return false;
}
