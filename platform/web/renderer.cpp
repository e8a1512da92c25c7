// The renderer and textures on WebGL 2. The picture is drawn into an 800 x 600 offscreen
// colour buffer, as on the desktop, and copied to the canvas at the end of each frame; the
// page scales the canvas. Quads and lines go through the vertex batch and are drawn with the
// shader programs the desktop renderer uses, each run with the least filtering and blending
// the batch found it needs (a browser without a GPU rasterises in software, as llvmpipe
// does). WebGL has no base-vertex draws and no buffer mapping: each run is uploaded to the
// start of the vertex buffer and drawn from there, with the quad indices fixed once.
#include <emscripten/html5.h>

#include <cstddef>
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

using Texture = platform::DescribedTexture;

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

void deleteTextures() {
    Textures& t = textures();
    t.forEach([](HTexture, Texture& texture) { glDeleteTextures(1, &texture.name); });
    t.clear();
}

HTexture create(const unsigned char* bytes, std::size_t size, bool mipmap, const std::string& name) {
    return platform::createTexture(textures(), bytes, size, mipmap, mipmap, name, logf);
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
        r.context = 0;
        return false;
    }
    emscripten_webgl_make_context_current(r.context);
    emscripten_set_canvas_element_size(kCanvas, kWidth, kHeight);
    if (!r.programs.use(platform::Program::TextureTimesColour, 1.0f) ||
        (r.vertexArray.build(platform::VertexBatch::kVertices), !buildFramebuffer(r))) {
        rendererShutdown();
        return false;
    }
    r.runState.build();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

void rendererShutdown() {
    Renderer& r = renderer();
    if (!r.context) return;
    r.batch.clear();
    deleteTextures();
    r.programs.release();
    r.runState.release();
    r.vertexArray.release();
    if (r.framebuffer) glDeleteFramebuffers(1, &r.framebuffer);
    if (r.colourBuffer) glDeleteRenderbuffers(1, &r.colourBuffer);
    emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(r.context);
    r.context = 0;
    r.inScene = false;
    r.framebuffer = r.colourBuffer = 0;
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
