// The recording engine's drawing: every scene, clear, line and quad recorded in order.
#include "state.h"

using namespace recording;

// The scene argument is ignored and the call always returns true, so a scene begins in the record
// even before System_Initiate.
bool Engine::Gfx_BeginScene(std::uint32_t) {
    rec::Draw d{};
    d.kind = rec::Draw::BeginScene;
    recordDraw(d);
    return true;
}

void Engine::Gfx_EndScene() {
    rec::Draw d{};
    d.kind = rec::Draw::EndScene;
    recordDraw(d);
}

void Engine::Gfx_Clear(std::uint32_t color) {
    rec::Draw d{};
    d.kind = rec::Draw::Clear;
    d.color = color;
    recordDraw(d);
}

void Engine::Gfx_RenderLine(float x1, float y1, float x2, float y2, std::uint32_t color, float z) {
    rec::Draw d{};
    d.kind = rec::Draw::LineDraw;
    d.line = rec::Line{x1, y1, x2, y2, color, z};
    recordDraw(d);
}

// A null quad records nothing; otherwise the quad's value is copied into the draw, kept in order
// with the other draws.
void Engine::Gfx_RenderQuad(const Quad* quad) {
    if (!quad) return;
    rec::Draw d{};
    d.kind = rec::Draw::QuadDraw;
    d.quad = *quad;
    recordDraw(d);
}
