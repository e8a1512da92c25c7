// The shader programs and GL state both real renderers draw runs with: one small program per way of colouring
// rather than one with switches, since a software rasteriser runs both sides of a branch
// for every pixel. The sources are written once; each renderer's GL dialect is put in front
// of them (GLSL 3.30 core on the desktop, GLSL ES 3.00 in the browser). Header-only, as it
// needs the engine's GL context and GL library. Programs are built when first used: the
// first frames of the game need only one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/gl_api.h"
#include "common/vertex_batch.h"

namespace platform {

enum class Program { PlainColour, TextureTimesColour, TexturePlusColour, Copy, Count };

// The program that draws a run.
inline Program programFor(const RunKind& kind) {
    if (!kind.textured) return Program::PlainColour;
    return (kind.blend & BLEND_COLORADD) != 0 ? Program::TexturePlusColour : Program::TextureTimesColour;
}

// What goes in front of every shader: the version line, and how colours and texture
// coordinates are interpolated. The picture is flat (w is 1 everywhere), so interpolation
// without perspective gives the same values, and spares a software rasteriser a division and
// a product per value and pixel; GLSL ES has no such qualifier. The copy keeps the usual
// interpolation, with which llvmpipe copies and scales an axis-aligned picture on a fast path.
struct GlDialect {
    const char* header;
    const char* flatInterpolation;  // put before the colour and texture coordinate varyings
};
#if defined(__EMSCRIPTEN__)
inline constexpr GlDialect kGlDialect{"#version 300 es\nprecision highp float;\n", ""};
#else
inline constexpr GlDialect kGlDialect{"#version 330 core\n", "noperspective"};
#endif

namespace shaders {

// `down` is +1 where the picture's top row is drawn at the top of the target and -1 where it
// is drawn upside down by GL's count (the desktop's offscreen picture).
inline constexpr const char* kVertex = R"(
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 colour;  // the bytes of 0xAARRGGBB in memory: B, G, R, A
layout(location = 2) in vec2 uv;
uniform float down;
INTERPOLATION out vec4 vColour;
INTERPOLATION out vec2 vUv;
void main() {
    gl_Position = vec4(position.x / 400.0 - 1.0, down * (1.0 - position.y / 300.0), 0.0, 1.0);
    vColour = colour.bgra;
    vUv = uv;
}
)";

inline constexpr const char* kFragment[] = {
    // PlainColour
    R"(
INTERPOLATION in vec4 vColour;
out vec4 fragColour;
void main() {
    fragColour = vColour;
}
)",
    // TextureTimesColour
    R"(
INTERPOLATION in vec4 vColour;
INTERPOLATION in vec2 vUv;
uniform sampler2D picture;
out vec4 fragColour;
void main() {
    fragColour = texture(picture, vUv) * vColour;
}
)",
    // TexturePlusColour
    R"(
INTERPOLATION in vec4 vColour;
INTERPOLATION in vec2 vUv;
uniform sampler2D picture;
out vec4 fragColour;
void main() {
    vec4 t = texture(picture, vUv);
    fragColour = vec4(t.rgb + vColour.rgb, t.a * vColour.a);
}
)",
    // Copy
    R"(
INTERPOLATION in vec2 vUv;
uniform sampler2D picture;
out vec4 fragColour;
void main() {
    fragColour = texture(picture, vUv);
}
)",
};

}  // namespace shaders

class GlPrograms {
public:
    explicit GlPrograms(LogFunction log) : log_(log) {}

    // Makes the program current with `down` set, building it first if need be; false when
    // it does not build (it is not tried again).
    bool use(Program p, float down) {
        const auto i = static_cast<int>(p);
        if (!names_[i]) {
            if (failed_[i]) return false;
            names_[i] = build(p);
            failed_[i] = !names_[i];
            if (!names_[i]) return false;
            downLocations_[i] = glGetUniformLocation(names_[i], "down");
            downValues_[i] = 0.0f;
            // Building may have made it current, or not.
            current_ = 0;
        }
        if (current_ != names_[i]) {
            current_ = names_[i];
            glUseProgram(current_);
        }
        if (downValues_[i] != down) {
            downValues_[i] = down;
            glUniform1f(downLocations_[i], down);
        }
        return true;
    }

    // Deletes every program built; they are built again when next used.
    void release() {
        for (GLuint& name : names_)
            if (name) glDeleteProgram(name);
        *this = GlPrograms(log_);
    }

private:
    static constexpr int kCount = static_cast<int>(Program::Count);

    GLuint compile(GLenum type, const char* body, bool flat) {
        const char* interpolation = flat ? "#define INTERPOLATION " : "#define INTERPOLATION\n";
        const char* parts[] = {kGlDialect.header, interpolation, flat ? kGlDialect.flatInterpolation : "",
                               "\n", body};
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 5, parts, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char text[1024] = {};
            glGetShaderInfoLog(shader, sizeof text, nullptr, text);
            log_("Renderer: shader does not compile: %s", text);
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    GLuint build(Program p) {
        const bool flat = p != Program::Copy;
        const GLuint vs = compile(GL_VERTEX_SHADER, shaders::kVertex, flat);
        const GLuint fs = compile(GL_FRAGMENT_SHADER, shaders::kFragment[static_cast<int>(p)], flat);
        if (!vs || !fs) {
            if (vs) glDeleteShader(vs);
            if (fs) glDeleteShader(fs);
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
            log_("Renderer: shaders do not link: %s", text);
            glDeleteProgram(program);
            return 0;
        }
        if (const GLint picture = glGetUniformLocation(program, "picture"); picture >= 0) {
            glUseProgram(program);
            glUniform1i(picture, 0);
        }
        return program;
    }

    LogFunction log_;
    GLuint names_[kCount] = {};
    GLint downLocations_[kCount] = {};
    float downValues_[kCount] = {};
    bool failed_[kCount] = {};
    GLuint current_ = 0;
};

// The vertex array both renderers draw from: a vertex buffer of `vertices` Vertex records
// (position, colour as four normalised bytes, texture coordinates) and an index buffer of the
// quads of a full batch, left bound.
struct GlVertexArray {
    GLuint array = 0;
    GLuint vertices = 0;
    GLuint indices = 0;

    void build(std::size_t count) {
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
        glGenBuffers(1, &vertices);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Vertex)), nullptr,
                     GL_STREAM_DRAW);
        constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, col)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, tx)));
        const std::vector<std::uint16_t> quads = quadIndices(VertexBatch::kQuads);
        glGenBuffers(1, &indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(std::uint16_t)),
                     quads.data(), GL_STATIC_DRAW);
    }
    void release() {
        if (vertices) glDeleteBuffers(1, &vertices);
        if (indices) glDeleteBuffers(1, &indices);
        if (array) glDeleteVertexArrays(1, &array);
        *this = GlVertexArray{};
    }
};

// The texture, sampler and blending a run is drawn with. Sampler objects override a
// texture's own filtering for a run that needs less; blending is off for a run that
// replaces every pixel it covers.
class GlRunState {
public:
    // Made once the GL context is current.
    void build() {
        nearest_ = sampler(GL_NEAREST);
        linear_ = sampler(GL_LINEAR);
        glEnable(GL_BLEND);
        blending_ = true;
    }
    void release() {
        if (nearest_) glDeleteSamplers(1, &nearest_);
        if (linear_) glDeleteSamplers(1, &linear_);
        *this = GlRunState{};
    }

    // `texture` is the run's GL texture, 0 when it draws plain colours.
    void apply(const RunKind& kind, GLuint texture) {
        if (texture) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glBindSampler(0, kind.filtering == Filtering::Nearest  ? nearest_
                             : kind.filtering == Filtering::Linear ? linear_
                                                                   : 0);
        }
        setBlending(!kind.opaque);
        glBlendFunc(GL_SRC_ALPHA, (kind.blend & BLEND_ALPHABLEND) ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
    }

    void setBlending(bool on) {
        if (blending_ == on) return;
        blending_ = on;
        if (on)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    }

private:
    static GLuint sampler(GLint filter) {
        GLuint name = 0;
        glGenSamplers(1, &name);
        glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GL_REPEAT);
        return name;
    }

    GLuint nearest_ = 0;
    GLuint linear_ = 0;
    bool blending_ = true;
};

}  // namespace platform
