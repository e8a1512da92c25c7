// The renderer: an orthographic 800 x 600 picture, origin top-left. In a window of exactly
// that size it is drawn straight into the window; otherwise into an offscreen picture that
// is shown letterboxed, which costs a full-screen pass more. Quads and lines collect in one
// vertex batch that is drawn only when the texture, blend mode or primitive changes, or the
// frame ends; the batch streams through a ring in one vertex buffer. Each batch is drawn
// with the cheapest texture filtering that gives its quads the same pixels as full
// filtering: on a software rasteriser the big backdrop quads cost most of a frame.
//
// The frame's batches and clears are kept until the next frame begins, so a frame drawn
// straight into the window can be drawn again into the offscreen picture: for a snapshot,
// and to show the picture again while no frames run.
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/quad_filtering.h"
#include "core.h"
#include "stats.h"

namespace desktop {
namespace {

// A batch is drawn in one call; 16-bit indices reach every vertex of a full one. The game's
// largest batch, the crowded system's 40 rings, is some 7,200 lines (14,500 vertices).
constexpr std::size_t kBatchQuads = 4096;
constexpr std::size_t kBatchVertices = kBatchQuads * 4;
// The vertex buffer is a ring of segments of one full batch each. A segment is written again
// only once the frame that wrote it last is done, so the buffer is never reallocated and the
// driver never copies it. Frames are fenced as they end: a fence in the middle of a frame
// makes a software rasteriser draw the frame in two parts and wait for the first, which
// costs more than the frame's own drawing.
constexpr std::size_t kSegments = 4;
constexpr std::size_t kRingVertices = kBatchVertices * kSegments;
// The most vertices of a frame kept for drawing it again: a frame of more (ten times the
// game's busiest) is drawn but not kept.
constexpr std::size_t kKeptVertices = 262144;
// Frames the driver may still be working on; an older frame is waited for.
constexpr std::size_t kFramesInFlight = 3;
// A second is generous for a driver that is still working; past that, drawing on beats
// hanging.
constexpr GLuint64 kFenceWaitNanoseconds = 1000000000;

enum class Primitive { Quads, Lines };

using platform::Filtering;

// One small program per way of colouring rather than one with switches: a software
// rasteriser runs both sides of a branch for every pixel.
// Copy shows the offscreen picture in the window.
enum Program { PlainColour, TextureTimesColour, TexturePlusColour, Copy, ProgramCount };

// What a batch is drawn with, besides its vertices.
struct BatchKind {
    Primitive primitive = Primitive::Quads;
    HTexture texture = 0;
    std::int32_t blend = BLEND_DEFAULT;
    Filtering filtering = Filtering::Nearest;  // the fullest any quad of the batch needs
    // Drawn over by alpha, in colours of full alpha and with a texture of full alpha if any:
    // every pixel is replaced, so the batch is drawn without blending, which spares a
    // software rasteriser reading and mixing the picture beneath (the star field).
    bool opaque = false;
};

// One step of a frame: a batch of `count` vertices from `first` in the frame's vertices,
// or, with no vertices, a clear.
struct Step {
    BatchKind kind;
    std::size_t first = 0;
    std::size_t count = 0;
    std::uint32_t clearColour = 0;
};

struct Renderer {
    bool started = false;
    bool inScene = false;
    bool direct = false;      // the frame is drawn straight into the window
    bool lastDirect = false;  // so was the last finished one
    // Built when first needed: the first frames of the game need only one of them.
    GLuint programs[ProgramCount] = {};
    GLint downLocations[ProgramCount] = {};
    float programDown[ProgramCount] = {};   // the value each program's `down` holds
    bool programFailed[ProgramCount] = {};  // does not build: not tried again
    float down = 1.0f;  // +1 draws rows top first into a window, -1 into the offscreen picture
    GLuint currentProgram = 0;
    // Sampler objects that override a texture's own filtering for a batch that needs less.
    GLuint nearestSampler = 0;
    GLuint linearSampler = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLuint framebuffer = 0;
    GLuint colourBuffer = 0;  // the offscreen picture's texture
    GLint pictureFilter = 0;  // its filtering as last shown
    bool blending = true;     // GL_BLEND is on

    // The frame's vertices: the kept batches, then the open one from batchStart.
    std::vector<Vertex> vertices;
    std::size_t batchStart = 0;
    std::size_t count = 0;  // vertices in the open batch
    BatchKind batch;
    bool textured = false;  // the open batch's texture is live; drawing holds its size
    TextureForDrawing drawing{};
    std::vector<Step> steps;  // the frame so far, while it is whole
    bool kept = false;        // steps hold the whole frame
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

// The picture is flat (w is 1 everywhere): colours and texture coordinates interpolated
// without perspective are the same values, and a software rasteriser spares a division
// and a product per value and pixel.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 colour;  // the bytes of 0xAARRGGBB in memory: B, G, R, A
layout(location = 2) in vec2 uv;
uniform float down;
noperspective out vec4 vColour;
noperspective out vec2 vUv;
void main() {
    gl_Position = vec4(position.x / 400.0 - 1.0, down * (1.0 - position.y / 300.0), 0.0, 1.0);
    vColour = colour.bgra;
    vUv = uv;
}
)";

// The copy's varyings are left to the usual interpolation: with them, a software rasteriser
// copies and scales an axis-aligned picture on a fast path of its own.
const char* const kCopyVertexShader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 2) in vec2 uv;
uniform float down;
out vec2 vUv;
void main() {
    gl_Position = vec4(position.x / 400.0 - 1.0, down * (1.0 - position.y / 300.0), 0.0, 1.0);
    vUv = uv;
}
)";

const char* const kFragmentShaders[ProgramCount] = {
    R"(#version 330 core
noperspective in vec4 vColour;
out vec4 fragColour;
void main() {
    fragColour = vColour;
}
)",
    R"(#version 330 core
noperspective in vec4 vColour;
noperspective in vec2 vUv;
uniform sampler2D picture;
out vec4 fragColour;
void main() {
    fragColour = texture(picture, vUv) * vColour;
}
)",
    R"(#version 330 core
noperspective in vec4 vColour;
noperspective in vec2 vUv;
uniform sampler2D picture;
out vec4 fragColour;
void main() {
    vec4 t = texture(picture, vUv);
    fragColour = vec4(t.rgb + vColour.rgb, t.a * vColour.a);
}
)",
    R"(#version 330 core
in vec2 vUv;
uniform sampler2D picture;
out vec4 fragColour;
void main() {
    fragColour = texture(picture, vUv);
}
)",
};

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

GLuint buildProgram(const char* vertexShader, const char* fragmentShader) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentShader);
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetProgramInfoLog(program, sizeof text, nullptr, text);
        logf("Renderer: shaders do not link: %s", text);
        glDeleteProgram(program);
        return 0;
    }
    if (const GLint picture = glGetUniformLocation(program, "picture"); picture >= 0) {
        glUseProgram(program);
        glUniform1i(picture, 0);
    }
    return program;
}

// Makes the program current, building it first if need be; false when it does not build.
bool useProgram(Renderer& r, Program p) {
    if (!r.programs[p]) {
        if (r.programFailed[p]) return false;
        r.programs[p] = buildProgram(p == Copy ? kCopyVertexShader : kVertexShader, kFragmentShaders[p]);
        r.programFailed[p] = !r.programs[p];
        if (!r.programs[p]) return false;
        r.downLocations[p] = glGetUniformLocation(r.programs[p], "down");
        r.programDown[p] = 0.0f;
        // Building may have made it current, or not.
        r.currentProgram = 0;
    }
    if (r.currentProgram != r.programs[p]) {
        r.currentProgram = r.programs[p];
        glUseProgram(r.currentProgram);
    }
    if (r.programDown[p] != r.down) {
        r.programDown[p] = r.down;
        glUniform1f(r.downLocations[p], r.down);
    }
    return true;
}

GLuint buildSampler(GLint filter) {
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return sampler;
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

    // Every quad is two triangles over its corners in the order TL, TR, BR, BL.
    std::vector<GLushort> indices(kBatchQuads * 6);
    for (std::size_t q = 0; q < kBatchQuads; ++q) {
        const auto base = static_cast<GLushort>(q * 4);
        const GLushort corners[6] = {0, 1, 2, 2, 3, 0};
        for (std::size_t i = 0; i < 6; ++i) indices[q * 6 + i] = static_cast<GLushort>(base + corners[i]);
    }
    glGenBuffers(1, &r.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                 indices.data(), GL_STATIC_DRAW);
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

void setBlending(Renderer& r, bool on) {
    if (r.blending == on) return;
    r.blending = on;
    if (on)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

// Writes `count` vertices into the ring; `offset` is where the first one went.
bool upload(Renderer& r, const Vertex* vertices, std::size_t count, GLint& offset) {
    if (r.segmentUsed + count > kBatchVertices) enterNextSegment(r);
    r.segmentFrame[r.segment] = r.frame;
    const std::size_t first = r.segment * kBatchVertices + r.segmentUsed;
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

// Only alpha blending can replace the picture beneath; every corner at full alpha.
bool fullAlpha(const Vertex* v, std::size_t count) {
    std::uint32_t alpha = 0xFFu;
    for (std::size_t i = 0; i < count; ++i) alpha &= v[i].col >> 24;
    return alpha == 0xFFu;
}

void drawStep(Renderer& r, const Step& step) {
    if (step.count == 0) {
        clearTo(step.clearColour);
        return;
    }
    const BatchKind& kind = step.kind;
    // A texture freed since the step was kept draws as none.
    TextureForDrawing texture{};
    const bool textured = kind.texture != 0 && textureForDrawing(kind.texture, texture);
    const Program program = !textured                            ? PlainColour
                            : (kind.blend & BLEND_COLORADD) != 0 ? TexturePlusColour
                                                                 : TextureTimesColour;
    if (!useProgram(r, program)) return;
    GLint offset = 0;
    if (!upload(r, &r.vertices[step.first], step.count, offset)) return;

    if (textured) {
        if (kind.filtering == Filtering::Full) textureDrawnSmaller(kind.texture);
        glBindTexture(GL_TEXTURE_2D, texture.name);
        glBindSampler(0, kind.filtering == Filtering::Nearest  ? r.nearestSampler
                         : kind.filtering == Filtering::Linear ? r.linearSampler
                                                               : 0);
    }
    setBlending(r, !kind.opaque);
    glBlendFunc(GL_SRC_ALPHA, (kind.blend & BLEND_ALPHABLEND) ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
    if (kind.primitive == Primitive::Quads)
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(step.count / 4 * 6), GL_UNSIGNED_SHORT,
                                 nullptr, offset);
    else
        glDrawArrays(GL_LINES, offset, static_cast<GLsizei>(step.count));
    ++r.current.drawCalls;
}

// Keeps a step while the frame is whole, and draws it.
void takeStep(Renderer& r, const Step& step) {
    if (r.kept) r.steps.push_back(step);
    drawStep(r, step);
}

void flush() {
    Renderer& r = renderer();
    if (r.count == 0) return;
    takeStep(r, Step{r.batch, r.batchStart, r.count, 0});
    r.batchStart += r.count;
    r.count = 0;
}

// Room for `more` vertices after the open batch. Past what a frame may keep, the frame
// is no longer kept and its vertices are written over from the start.
void makeRoom(Renderer& r, std::size_t more) {
    const std::size_t needed = r.batchStart + r.count + more;
    if (needed <= r.vertices.size()) return;
    if (needed <= kKeptVertices) {
        r.vertices.resize(std::min(kKeptVertices, std::max(needed, r.vertices.size() * 2)));
        return;
    }
    flush();
    r.kept = false;
    r.steps.clear();
    r.batchStart = 0;
}

// Makes the open batch one of the given kind with room for `vertices` more, drawing the
// batch so far when the kind changes or it is full.
void openBatch(Primitive primitive, HTexture texture, std::int32_t blend, std::size_t vertices) {
    Renderer& r = renderer();
    blend &= BLEND_COLORADD | BLEND_ALPHABLEND;
    if (primitive != r.batch.primitive || texture != r.batch.texture || blend != r.batch.blend ||
        r.count + vertices > kBatchVertices) {
        flush();
        r.textured = texture != 0 && textureForDrawing(texture, r.drawing);
        const bool opaque =
            (blend & BLEND_ALPHABLEND) != 0 && (texture == 0 || (r.textured && r.drawing.opaque));
        r.batch = BatchKind{primitive, texture, blend, Filtering::Nearest, opaque};
    }
}

Vertex* reserve(Primitive primitive, HTexture texture, std::int32_t blend, std::size_t vertices) {
    Renderer& r = renderer();
    openBatch(primitive, texture, blend, vertices);
    makeRoom(r, vertices);
    Vertex* v = &r.vertices[r.batchStart + r.count];
    r.count += vertices;
    return v;
}

// Adds vertices to the open batch, which stays opaque only while all of them are.
void put(Primitive primitive, HTexture texture, std::int32_t blend, const Vertex* vertices,
         std::size_t count) {
    Renderer& r = renderer();
    std::memcpy(reserve(primitive, texture, blend, count), vertices, count * sizeof(Vertex));
    if (r.batch.opaque && !fullAlpha(vertices, count)) r.batch.opaque = false;
}

// Adds one quad's corners to a batch of the quad's kind, filtered at least as `filtering`.
void putQuad(const Quad& quad, const Vertex (&corners)[4], Filtering filtering) {
    Renderer& r = renderer();
    put(Primitive::Quads, quad.tex, quad.blend, corners, 4);
    r.batch.filtering = std::max(r.batch.filtering, filtering);
}

// Trimming a quad draws three: worth it where the pixels saved outweigh the corners added.
constexpr float kSmallestTrimmedArea = 48.0f * 48.0f;

bool worthTrimming(const Vertex (&v)[4]) {
    const float area =
        std::fabs((v[1].x - v[0].x) * (v[3].y - v[0].y) - (v[1].y - v[0].y) * (v[3].x - v[0].x));
    return area >= kSmallestTrimmedArea;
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
    if (useProgram(r, Copy) && upload(r, corners, 4, offset)) {
        glViewport(x0, y0, x1 - x0, y1 - y0);
        glBindTexture(GL_TEXTURE_2D, r.colourBuffer);
        glBindSampler(0, 0);
        const GLint filter = whole ? GL_NEAREST : GL_LINEAR;
        if (r.pictureFilter != filter) {
            r.pictureFilter = filter;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        }
        setBlending(r, false);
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
    if (!r.kept || !beginDrawing(r, false)) return false;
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
    if (!useProgram(r, TextureTimesColour)) {
        rendererShutdown();
        return false;
    }
    r.nearestSampler = buildSampler(GL_NEAREST);
    r.linearSampler = buildSampler(GL_LINEAR);
    buildBuffers(r);
    r.vertices.resize(kBatchVertices);
    r.steps.reserve(256);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    r.started = true;
    return true;
}

void rendererShutdown() {
    Renderer& r = renderer();
    for (const Renderer::FrameFence& f : r.frameFences)
        if (f.sync) glDeleteSync(f.sync);
    for (GLuint program : r.programs)
        if (program) glDeleteProgram(program);
    if (r.nearestSampler) glDeleteSamplers(1, &r.nearestSampler);
    if (r.linearSampler) glDeleteSamplers(1, &r.linearSampler);
    if (r.vertexBuffer) glDeleteBuffers(1, &r.vertexBuffer);
    if (r.indexBuffer) glDeleteBuffers(1, &r.indexBuffer);
    if (r.vertexArray) glDeleteVertexArrays(1, &r.vertexArray);
    if (r.framebuffer) glDeleteFramebuffers(1, &r.framebuffer);
    if (r.colourBuffer) glDeleteTextures(1, &r.colourBuffer);
    r = Renderer{};
}

void rendererForget(HTexture texture) {
    Renderer& r = renderer();
    if (!r.started || r.batch.texture != texture) return;
    flush();
    // Later quads of the freed handle in this batch draw as plain colours.
    r.textured = false;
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
    if (!r.started) return false;
    if (target != 0) {
        desktop::logf("Gfx_BeginScene: render targets are not supported");
        return false;
    }
    if (r.inScene) {
        desktop::logf("Gfx_BeginScene: a scene is already begun");
        return false;
    }
    if (!desktop::beginDrawing(r, desktop::windowIsPictureSize())) return false;
    r.inScene = true;
    r.current = desktop::FrameStats{};
    r.steps.clear();
    r.kept = true;
    r.batchStart = 0;
    r.count = 0;
    return true;
}

void Engine::Gfx_EndScene() {
    desktop::Renderer& r = renderer();
    if (!r.inScene) return;
    desktop::flush();
    desktop::present(r);
    desktop::fenceFrame(r);
    r.last = r.current;
    r.lastDirect = r.direct;
    r.inScene = false;
}

void Engine::Gfx_Clear(std::uint32_t color) {
    desktop::Renderer& r = renderer();
    if (!r.inScene) return;
    desktop::flush();
    desktop::takeStep(r, desktop::Step{{}, 0, 0, color});
}

void Engine::Gfx_RenderQuad(const Quad* quad) {
    desktop::Renderer& r = renderer();
    if (!r.inScene || !quad) return;
    // With all four corners at alpha 0 every fragment has alpha 0, which leaves the picture
    // as it was in every blend mode. The game's fade overlay is such a quad in most frames:
    // drawing it would blend the whole screen for nothing.
    if ((quad->v[0].col | quad->v[1].col | quad->v[2].col | quad->v[3].col) >> 24 == 0) return;
    desktop::openBatch(desktop::Primitive::Quads, quad->tex, quad->blend, 4);
    if (!r.textured) {
        ++r.current.quads;
        desktop::putQuad(*quad, quad->v, platform::Filtering::Nearest);
        return;
    }
    const desktop::TextureForDrawing& t = r.drawing;
    platform::PictureOutline outline;
    platform::Trim trim = platform::Trim::Whole;
    if (t.hasOutline) {
        const std::uint32_t alpha = std::max(
            {quad->v[0].col >> 24, quad->v[1].col >> 24, quad->v[2].col >> 24, quad->v[3].col >> 24});
        trim = platform::trimFor(t.outlines, alpha, outline);
        // Too faint for any pixel of it to show.
        if (trim == platform::Trim::Nothing) return;
    }
    ++r.current.quads;
    const bool mayTrim = trim == platform::Trim::Outline && desktop::worthTrimming(quad->v);
    // Once a batch needs full filtering, its quads only need to know for trimming: mipmaps
    // blend texels from further away than the outline allows for.
    const platform::Filtering filtering =
        r.batch.filtering != platform::Filtering::Full || (mayTrim && t.mipmapped)
            ? platform::filteringFor(quad->v, t.width, t.height)
            : platform::Filtering::Full;
    Vertex pieces[3][4];
    int count = 0;
    if (mayTrim && !(t.mipmapped && filtering == platform::Filtering::Full))
        count = platform::trimToOutline(quad->v, outline, t.width, t.height, pieces);
    if (count == 0) {
        desktop::putQuad(*quad, quad->v, filtering);
        return;
    }
    for (int i = 0; i < count; ++i) desktop::putQuad(*quad, pieces[i], filtering);
}

void Engine::Gfx_RenderLine(float x1, float y1, float x2, float y2, std::uint32_t color, float z) {
    desktop::Renderer& r = renderer();
    if (!r.inScene) return;
    // Through pixel centres, so a line at whole coordinates covers exactly one row or column.
    const Vertex v[2] = {Vertex{x1 + 0.5f, y1 + 0.5f, z, color, 0.0f, 0.0f},
                         Vertex{x2 + 0.5f, y2 + 0.5f, z, color, 0.0f, 0.0f}};
    desktop::put(desktop::Primitive::Lines, 0, BLEND_DEFAULT, v, 2);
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
