// The renderer and textures on WebGL 2. The picture is drawn into an 800 x 600 offscreen
// colour buffer, as on the desktop, and copied to the canvas at the end of each frame; the
// page scales the canvas. Quads and lines go through the shared vertex batch. WebGL has no
// base-vertex draws and no buffer mapping: each run is uploaded to the start of the vertex
// buffer and drawn from there, with the quad indices fixed once.
#include <emscripten/html5.h>

#include <cstddef>
#include <string>
#include <vector>

#include "common/gl_api.h"
#include "common/named_cache.h"
#include "common/picture_texture.h"
#include "common/vertex_batch.h"
#include "web.h"

namespace web {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

void drawRun(const platform::BatchRun& run);

struct Renderer {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    bool inScene = false;
    GLuint program = 0;
    GLint texturedLocation = -1;
    GLint colourAddLocation = -1;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLuint framebuffer = 0;
    GLuint colourBuffer = 0;
    platform::VertexBatch batch{drawRun};
};

Renderer& renderer() {
    static Renderer& r = *new Renderer;
    return r;
}

using Texture = platform::PictureTexture;

using Textures = platform::NamedCache<Texture>;

Textures& textures() {
    static Textures& t = *new Textures;
    return t;
}

const char* const kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 colour;  // the bytes of 0xAARRGGBB in memory: B, G, R, A
layout(location = 2) in vec2 uv;
out vec4 vColour;
out vec2 vUv;
void main() {
    gl_Position = vec4(position.x / 400.0 - 1.0, 1.0 - position.y / 300.0, 0.0, 1.0);
    vColour = colour.bgra;
    vUv = uv;
}
)";

const char* const kFragmentShader = R"(#version 300 es
precision mediump float;
in vec4 vColour;
in vec2 vUv;
uniform sampler2D picture;
uniform bool textured;
uniform bool colourAdd;
out vec4 fragColour;
void main() {
    if (!textured) {
        fragColour = vColour;
        return;
    }
    vec4 t = texture(picture, vUv);
    fragColour = colourAdd ? vec4(t.rgb + vColour.rgb, t.a * vColour.a) : t * vColour;
}
)";

GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetShaderInfoLog(shader, sizeof text, nullptr, text);
        logf("Renderer: shader does not compile: %s", text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool buildProgram(Renderer& r) {
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    r.program = glCreateProgram();
    glAttachShader(r.program, vs);
    glAttachShader(r.program, fs);
    glLinkProgram(r.program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(r.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetProgramInfoLog(r.program, sizeof text, nullptr, text);
        logf("Renderer: shaders do not link: %s", text);
        return false;
    }
    r.texturedLocation = glGetUniformLocation(r.program, "textured");
    r.colourAddLocation = glGetUniformLocation(r.program, "colourAdd");
    glUseProgram(r.program);
    glUniform1i(glGetUniformLocation(r.program, "picture"), 0);
    return true;
}

void buildBuffers(Renderer& r) {
    glGenVertexArrays(1, &r.vertexArray);
    glBindVertexArray(r.vertexArray);
    glGenBuffers(1, &r.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, r.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, platform::VertexBatch::kVertices * sizeof(Vertex), nullptr, GL_STREAM_DRAW);
    constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, col)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, tx)));
    const std::vector<std::uint16_t> indices = platform::quadIndices(platform::VertexBatch::kQuads);
    glGenBuffers(1, &r.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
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

GLuint textureName(HTexture texture) {
    const Texture* t = textures().get(texture);
    return t ? t->name : 0;
}

void drawRun(const platform::BatchRun& run) {
    Renderer& r = renderer();
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(run.count * sizeof(Vertex)), run.vertices);
    const GLuint name = textureName(run.texture);
    glBindTexture(GL_TEXTURE_2D, name);
    glUniform1i(r.texturedLocation, name != 0);
    glUniform1i(r.colourAddLocation, (run.blend & BLEND_COLORADD) != 0);
    glBlendFunc(GL_SRC_ALPHA, (run.blend & BLEND_ALPHABLEND) ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
    if (run.primitive == platform::Primitive::Quads)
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

// Decodes and uploads a picture, filed under `name` unless that is empty; 0 with a log line
// when it is not a picture.
HTexture create(const unsigned char* bytes, std::size_t size, bool mipmap, const std::string& name) {
    const std::string label = name.empty() ? "a picture in memory" : name;
    Texture texture;
    if (!platform::uploadPicture(bytes, size, mipmap, label, logf, texture)) return 0;
    const HTexture handle = textures().add(texture, name);
    if (!handle) {
        logf("Texture_Load: too many textures for %s", label.c_str());
        glDeleteTextures(1, &texture.name);
    }
    return handle;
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
    if (!buildProgram(r) || (buildBuffers(r), !buildFramebuffer(r))) {
        rendererShutdown();
        return false;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

void rendererShutdown() {
    Renderer& r = renderer();
    if (!r.context) return;
    r.batch.clear();
    deleteTextures();
    if (r.program) glDeleteProgram(r.program);
    if (r.vertexBuffer) glDeleteBuffers(1, &r.vertexBuffer);
    if (r.indexBuffer) glDeleteBuffers(1, &r.indexBuffer);
    if (r.vertexArray) glDeleteVertexArrays(1, &r.vertexArray);
    if (r.framebuffer) glDeleteFramebuffers(1, &r.framebuffer);
    if (r.colourBuffer) glDeleteRenderbuffers(1, &r.colourBuffer);
    emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(r.context);
    r.context = 0;
    r.inScene = false;
    r.program = r.vertexBuffer = r.indexBuffer = r.vertexArray = r.framebuffer = r.colourBuffer = 0;
}

}  // namespace web

using web::renderer;
using web::textures;

bool Engine::Gfx_BeginScene(std::uint32_t target) {
    web::Renderer& r = renderer();
    if (!r.context) return false;
    if (target != 0) {
        web::logf("Gfx_BeginScene: render targets are not supported");
        return false;
    }
    if (r.inScene) {
        web::logf("Gfx_BeginScene: a scene is already begun");
        return false;
    }
    r.inScene = true;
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
