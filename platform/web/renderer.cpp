// The renderer and textures on WebGL 2. The picture is drawn into an 800 x 600 offscreen
// colour buffer, as on the desktop, and copied to the canvas at the end of each frame; the
// page scales the canvas. Quads and lines go through the vertex batch and are drawn with the
// shader programs the desktop renderer uses, each run with the least filtering and blending
// the batch found it needs (a browser without a GPU rasterises in software, as llvmpipe
// does). WebGL has no base-vertex draws and no buffer mapping: each run is uploaded to the
// start of the vertex buffer and drawn from there, with the quad indices fixed once.
//
// Phones take a page's GL context away (app switches, memory pressure). The page keeps the
// loss, the loop stops until the context comes back, and then everything is made again:
// extensions, programs, buffers, the offscreen picture and every live texture, decoded once
// more from its file, under the same handle.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/gl_api.h"
#include "common/gl_programs.h"
#include "common/named_cache.h"
#include "common/picture_texture.h"
#include "common/vertex_batch.h"
#include "web.h"

namespace web {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

void drawRun(const platform::BatchRun& run);
bool textureForBatch(HTexture texture, platform::BatchTexture& picture);

struct Renderer {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    bool inScene = false;
    bool lost = false;
    platform::GlPrograms programs{logf};
    platform::GlRunState runState;
    platform::GlVertexArray vertexArray;
    GLuint framebuffer = 0;
    GLuint colourBuffer = 0;
    platform::VertexBatch batch{drawRun, textureForBatch};
};

Renderer& renderer() {
    static Renderer& r = *new Renderer;
    return r;
}

// A texture and what it was made from, so a lost context can make it again: the file, or
// for a picture handed over in memory its encoded bytes (small next to its pixels).
struct Texture : platform::DescribedTexture {
    std::string file;
    std::string bytes;
    bool mipmap = false;
};

using Textures = platform::NamedCache<Texture>;

Textures& textures() {
    static Textures& t = *new Textures;
    return t;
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

bool textureForBatch(HTexture texture, platform::BatchTexture& picture) {
    const Texture* t = textures().get(texture);
    if (!t) return false;
    picture = t->picture;
    return true;
}

void drawRun(const platform::BatchRun& run) {
    Renderer& r = renderer();
    // The picture is drawn top row first at the top of the offscreen buffer, which is copied
    // to the canvas as it is.
    if (!r.programs.use(platform::programFor(run.kind), 1.0f)) return;
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(run.count * sizeof(Vertex)), run.vertices);
    const Texture* t = run.kind.textured ? textures().get(run.kind.texture) : nullptr;
    r.runState.apply(run.kind, t ? t->name : 0);
    if (run.kind.primitive == platform::Primitive::Quads)
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    else
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(run.count));
}

void present() {
    Renderer& r = renderer();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, r.framebuffer);
}

HTexture create(const unsigned char* bytes, std::size_t size, bool mipmap, const std::string& name) {
    const HTexture handle = platform::createTexture(textures(), bytes, size, mipmap, mipmap, name, logf);
    if (Texture* t = textures().get(handle)) {
        t->file = name;
        if (name.empty()) t->bytes.assign(reinterpret_cast<const char*>(bytes), size);
        t->mipmap = mipmap;
    }
    return handle;
}

// Everything the renderer makes in its context, short of the textures.
bool buildDeviceObjects(Renderer& r) {
    if (!r.programs.use(platform::Program::TextureTimesColour, 1.0f)) return false;
    r.vertexArray.build(platform::VertexBatch::kVertices);
    if (!buildFramebuffer(r)) return false;
    r.runState.build();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

// Forgets the GL names of a lost context; deleting them is harmless then, and frees their
// slots in emscripten's tables.
void releaseDeviceObjects(Renderer& r) {
    r.programs.release();
    r.runState.release();
    r.vertexArray.release();
    if (r.framebuffer) glDeleteFramebuffers(1, &r.framebuffer);
    if (r.colourBuffer) glDeleteRenderbuffers(1, &r.colourBuffer);
    r.framebuffer = r.colourBuffer = 0;
    textures().forEach([](HTexture, Texture& t) {
        if (t.name) glDeleteTextures(1, &t.name);
        t.name = 0;
    });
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

// Each live texture from its file or kept bytes, one at a time, so no more than one
// picture's pixels are in memory at once.
void rebuildTextures() {
    textures().forEach([](HTexture, Texture& t) {
        std::string read;
        const std::string* bytes = &t.bytes;
        if (!t.file.empty()) {
            if (!readResource(t.file, read)) {
                logf("Renderer: cannot read %s again after the context came back", t.file.c_str());
                return;
            }
            bytes = &read;
        }
        platform::PictureTexture made;
        if (!platform::uploadPicture(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(),
                                     t.mipmap, t.file.empty() ? "a picture in memory" : t.file, logf, made))
            return;
        t.name = made.name;
    });
}

void tellPage(bool lost) {
    EM_ASM(
        {
            var hook = $0 ? Module.velkaroGraphicsLost : Module.velkaroGraphicsBack;
            if (hook) hook();
        },
        lost);
}

EM_BOOL onContextLost(int, const void*, void*) {
    Renderer& r = renderer();
    r.lost = true;
    r.batch.clear();
    releaseDeviceObjects(r);
    pageStateChanged(true);
    tellPage(true);
    // Taken, so the browser may give the context back.
    return EM_TRUE;
}

EM_BOOL onContextRestored(int, const void*, void*) {
    Renderer& r = renderer();
    if (!r.context || !r.lost) return EM_FALSE;
    emscripten_webgl_make_context_current(r.context);
    enableExtensions(r.context);
    if (!buildDeviceObjects(r)) {
        logf("Renderer: the GL context came back but cannot be drawn on");
        releaseDeviceObjects(r);
        return EM_FALSE;
    }
    rebuildTextures();
    r.lost = false;
    pageStateChanged(false);
    tellPage(false);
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
        EM_ASM({
            if (Module.velkaroCannotDraw) Module.velkaroCannotDraw();
        });
        r.context = 0;
        return false;
    }
    emscripten_webgl_make_context_current(r.context);
    emscripten_set_canvas_element_size(kCanvas, kWidth, kHeight);
    if (!buildDeviceObjects(r)) {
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
    r.batch.clear();
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    releaseDeviceObjects(r);
    textures().clear();
    emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(r.context);
    r.context = 0;
    r.inScene = false;
    r.lost = false;
}

}  // namespace web

using web::renderer;
using web::textures;

bool Engine::Gfx_BeginScene(std::uint32_t target) {
    web::Renderer& r = renderer();
    if (!platform::mayBeginScene(r.context != 0, r.inScene, target, web::logf)) return false;
    r.inScene = true;
    r.batch.beginFrame();
    return true;
}

void Engine::Gfx_EndScene() {
    web::Renderer& r = renderer();
    if (!r.inScene) return;
    r.batch.flush();
    web::present();
    r.inScene = false;
}

void Engine::Gfx_Clear(std::uint32_t color) {
    web::Renderer& r = renderer();
    if (!r.inScene) return;
    r.batch.flush();
    const auto channel = [color](int shift) { return static_cast<float>((color >> shift) & 0xFFu) / 255.0f; };
    glClearColor(channel(16), channel(8), channel(0), channel(24));
    glClear(GL_COLOR_BUFFER_BIT);
}

void Engine::Gfx_RenderQuad(const Quad* quad) {
    web::Renderer& r = renderer();
    if (!r.inScene || !quad) return;
    r.batch.addQuad(*quad);
}

void Engine::Gfx_RenderLine(float x1, float y1, float x2, float y2, std::uint32_t color, float z) {
    web::Renderer& r = renderer();
    if (!r.inScene) return;
    r.batch.addLine(x1, y1, x2, y2, color, z);
}

bool Engine::System_Snapshot(const char*) {
    // There is no file to write to in the browser; the page takes its own screenshots.
    web::logf("System_Snapshot: not available in the browser");
    return false;
}

HTexture Engine::Texture_Load(const char* filename, std::uint32_t size, bool mipmap) {
    if (!filename) return 0;
    if (!renderer().context) {
        web::logf("Texture_Load: the engine is not initiated");
        return 0;
    }
    if (size != 0) return web::create(reinterpret_cast<const unsigned char*>(filename), size, mipmap, "");
    const std::string name = platform::normaliseName(filename);
    if (textures().failed(name)) return 0;  // logged when it failed
    if (const HTexture cached = textures().take(name)) return cached;
    std::string bytes;
    if (!web::readResource(name, bytes)) {
        web::logf("Texture_Load: cannot find %s", filename);
        return 0;
    }
    return web::create(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mipmap, name);
}

void Engine::Texture_Free(HTexture texture) {
    textures().release(texture, [texture](web::Texture& t) {
        renderer().batch.forget(texture);
        glDeleteTextures(1, &t.name);
    });
}

int Engine::Texture_GetWidth(HTexture texture, bool) {
    const web::Texture* t = textures().get(texture);
    return t ? t->width : 0;
}

int Engine::Texture_GetHeight(HTexture texture, bool) {
    const web::Texture* t = textures().get(texture);
    return t ? t->height : 0;
}
