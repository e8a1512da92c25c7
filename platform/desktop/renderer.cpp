// The renderer: an orthographic 800 x 600 picture, origin top-left, drawn into an
// offscreen colour buffer and shown letterboxed in the window. Quads and lines collect in
// the vertex batch shared with the browser engine, which hands over a run whenever the
// texture, blend mode or primitive changes or the frame ends; runs stream through a ring in
// one vertex buffer.
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <cstring>
#include <vector>

#include "common/vertex_batch.h"
#include "core.h"
#include "stats.h"

namespace desktop {
namespace {

using platform::BatchRun;
using platform::Primitive;
using platform::VertexBatch;

constexpr std::size_t kBatchVertices = VertexBatch::kVertices;
// The vertex buffer is a ring of segments of one full batch each. A segment is written again
// only once the draws that read it last time are done (a fence each), so the buffer is never
// reallocated and the driver never copies it.
constexpr std::size_t kSegments = 4;
constexpr std::size_t kRingVertices = kBatchVertices * kSegments;

void drawRun(const BatchRun& run);

struct Renderer {
    bool started = false;
    bool inScene = false;
    GLuint program = 0;
    GLint texturedLocation = -1;
    GLint colourAddLocation = -1;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLuint framebuffer = 0;
    GLuint colourBuffer = 0;

    VertexBatch batch{drawRun};
    std::size_t segment = 0;
    std::size_t segmentUsed = 0;  // vertices written into the current segment
    GLsync fences[kSegments] = {};

    FrameStats current;
    FrameStats last;
};

Renderer& renderer() {
    static Renderer& r = *new Renderer;
    return r;
}

const char* const kVertexShader = R"(#version 330 core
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

const char* const kFragmentShader = R"(#version 330 core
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
        glDeleteShader(vs);
        glDeleteShader(fs);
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
    glBufferData(GL_ARRAY_BUFFER, kRingVertices * sizeof(Vertex), nullptr, GL_STREAM_DRAW);
    constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, col)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, tx)));

    const std::vector<std::uint16_t> indices = platform::quadIndices(VertexBatch::kQuads);
    glGenBuffers(1, &r.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                 indices.data(), GL_STATIC_DRAW);
}

bool buildFramebuffer(Renderer& r) {
    glGenRenderbuffers(1, &r.colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, r.colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kPictureWidth, kPictureHeight);
    glGenFramebuffers(1, &r.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, r.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, r.colourBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        logf("Renderer: the offscreen picture buffer is not usable");
        return false;
    }
    glViewport(0, 0, kPictureWidth, kPictureHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

void enterNextSegment(Renderer& r) {
    r.fences[r.segment] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    r.segment = (r.segment + 1) % kSegments;
    r.segmentUsed = 0;
    if (GLsync fence = r.fences[r.segment]) {
        // Written a whole ring ago: normally long done. A second is generous for a driver
        // that is still working; past that, drawing on beats hanging.
        glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000);
        glDeleteSync(fence);
        r.fences[r.segment] = nullptr;
    }
}

// Copies the run into the ring and draws it from there: quads through the fixed quad
// indices offset by a base vertex, lines straight from the buffer.
void drawRun(const BatchRun& run) {
    Renderer& r = renderer();
    if (r.segmentUsed + run.count > kBatchVertices) enterNextSegment(r);
    const std::size_t offset = r.segment * kBatchVertices + r.segmentUsed;
    const auto bytes = static_cast<GLsizeiptr>(run.count * sizeof(Vertex));
    void* target =
        glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset * sizeof(Vertex)), bytes,
                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (target) {
        std::memcpy(target, run.vertices, static_cast<std::size_t>(bytes));
        glUnmapBuffer(GL_ARRAY_BUFFER);

        const GLuint name = textureName(run.texture);
        glBindTexture(GL_TEXTURE_2D, name);
        glUniform1i(r.texturedLocation, name != 0);
        glUniform1i(r.colourAddLocation, (run.blend & BLEND_COLORADD) != 0);
        glBlendFunc(GL_SRC_ALPHA, (run.blend & BLEND_ALPHABLEND) ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
        const auto first = static_cast<GLint>(offset);
        if (run.primitive == Primitive::Quads)
            glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(run.count / 4 * 6), GL_UNSIGNED_SHORT,
                                     nullptr, first);
        else
            glDrawArrays(GL_LINES, first, static_cast<GLsizei>(run.count));
        ++r.current.drawCalls;
        r.segmentUsed += run.count;
    }
}

// Shows the picture letterboxed in the window's drawable: every pixel of it on a HiDPI
// screen, where the drawable has more pixels than the window has coordinates.
void present() {
    Renderer& r = renderer();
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
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (rect.x > 0 || rect.y > 0) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBlitFramebuffer(0, 0, kPictureWidth, kPictureHeight, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT,
                      whole ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window());
    glBindFramebuffer(GL_FRAMEBUFFER, r.framebuffer);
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
    if (!buildProgram(r)) {
        rendererShutdown();
        return false;
    }
    buildBuffers(r);
    if (!buildFramebuffer(r)) {
        rendererShutdown();
        return false;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    r.started = true;
    return true;
}

void rendererShutdown() {
    Renderer& r = renderer();
    for (GLsync fence : r.fences)
        if (fence) glDeleteSync(fence);
    if (r.program) glDeleteProgram(r.program);
    if (r.vertexBuffer) glDeleteBuffers(1, &r.vertexBuffer);
    if (r.indexBuffer) glDeleteBuffers(1, &r.indexBuffer);
    if (r.vertexArray) glDeleteVertexArrays(1, &r.vertexArray);
    if (r.framebuffer) glDeleteFramebuffers(1, &r.framebuffer);
    if (r.colourBuffer) glDeleteRenderbuffers(1, &r.colourBuffer);
    r = Renderer{};
}

void rendererForget(HTexture texture) {
    Renderer& r = renderer();
    if (r.started) r.batch.forget(texture);
}

void rendererPresentAgain() {
    const Renderer& r = renderer();
    if (r.started && !r.inScene) present();
}

FrameStats lastFrameStats() { return renderer().last; }

}  // namespace desktop

using desktop::renderer;

bool Engine::Gfx_BeginScene(std::uint32_t target) {
    desktop::Renderer& r = renderer();
    if (!r.started) return false;
    if (target != 0) {
        desktop::logf("Gfx_BeginScene: render targets are not supported");
        return false;
    }
    if (r.inScene) {
        desktop::logf("Gfx_BeginScene: a scene is already begun");
        return false;
    }
    r.inScene = true;
    r.current = desktop::FrameStats{};
    return true;
}

void Engine::Gfx_EndScene() {
    desktop::Renderer& r = renderer();
    if (!r.inScene) return;
    r.batch.flush();
    desktop::present();
    r.last = r.current;
    r.inScene = false;
}

void Engine::Gfx_Clear(std::uint32_t color) {
    desktop::Renderer& r = renderer();
    if (!r.inScene) return;
    r.batch.flush();
    const auto channel = [color](int shift) { return static_cast<float>((color >> shift) & 0xFFu) / 255.0f; };
    glClearColor(channel(16), channel(8), channel(0), channel(24));
    glClear(GL_COLOR_BUFFER_BIT);
}

void Engine::Gfx_RenderQuad(const Quad* quad) {
    desktop::Renderer& r = renderer();
    if (!r.inScene || !quad) return;
    // The game's fade overlay is fully transparent in most frames: the batch skips it
    // instead of blending the whole screen for nothing.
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
    constexpr int w = desktop::kPictureWidth, h = desktop::kPictureHeight;
    constexpr std::size_t row = static_cast<std::size_t>(w) * 3;
    std::vector<unsigned char> pixels(row * h), flipped(row * h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom-up, PNG rows top-down.
    for (std::size_t y = 0; y < h; ++y) std::memcpy(&flipped[y * row], &pixels[(h - 1 - y) * row], row);
    if (!stbi_write_png(pngPath, w, h, 3, flipped.data(), static_cast<int>(row))) {
        desktop::logf("System_Snapshot: cannot write %s", pngPath);
        return false;
    }
    return true;
}
