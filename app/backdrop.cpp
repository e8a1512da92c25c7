/*
 * Draws the backdrop as two quads. build fills both once, scroll moves only the star quad's
 * texture coordinates each frame, and render draws the stars first so the overlay, drawn second,
 * lies on top of them.
 */
#include "app/backdrop.h"

namespace {

// The corners run from the top-left at the origin, with UVs matching their corners, so the texture
// spans the quad exactly once; every vertex colour is white.
void fillQuad(Quad& quad, float width, float height, HTexture texture) {
    constexpr std::uint32_t white = 0xFFFFFFFF;
    quad.v[0] = Vertex{0.0f, 0.0f, 0.0f, white, 0.0f, 0.0f};
    quad.v[1] = Vertex{width, 0.0f, 0.0f, white, 1.0f, 0.0f};
    quad.v[2] = Vertex{width, height, 0.0f, white, 1.0f, 1.0f};
    quad.v[3] = Vertex{0.0f, height, 0.0f, white, 0.0f, 1.0f};
    quad.tex = texture;
    quad.blend = BLEND_DEFAULT;
}

}  // namespace

void Backdrop::build(Engine& engine) {
    fillQuad(overlayQuad, 800.0f, 600.0f, engine.Texture_Load("Black.tga", 0, true));
    fillQuad(starsQuad, 1024.0f, 1024.0f, engine.Texture_Load("Stars.tga", 0, true));
}

// At speed 5 the field drifts left by 0.05 and down by 0.04 of its size per second.
void Backdrop::scroll(float dt) {
    const double dx = static_cast<double>(dt) * 0.01 * starScrollSpeed;
    const double dy = static_cast<double>(dt) * 0.008 * starScrollSpeed;
    for (Vertex& v : starsQuad.v) {
        v.tx = static_cast<float>(v.tx + dx);
        v.ty = static_cast<float>(v.ty - dy);
    }
}

void Backdrop::render(Engine& engine) const {
    engine.Gfx_RenderQuad(&starsQuad);
    engine.Gfx_RenderQuad(&overlayQuad);
}
