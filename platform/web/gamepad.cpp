// Gamepads through the browser's Gamepad API, read once per frame. Only pads the browser maps
// to its standard layout are used; any other is left alone with one line in the log. The
// values are copied into a fixed block of numbers here rather than through emscripten's
// gamepad structure, whose fixed arrays a pad with many axes or buttons would overrun. What
// the pads hold is handed to the input room, which maps their buttons and stick.
#include <array>

#include "core/input.h"
#include "web.h"

// The page's side (js/gamepad.js). web_read_pads fills `out` with the standard pads' values
// (kValuesPerPad each, at most maxPads pads) and returns how many pads it wrote; pads that
// came, went or are not standard since the last call are queued for web_pad_news, which
// gives the oldest news (1 a standard pad came, 2 a pad of another layout came, 3 a standard
// pad went; 0 none) and writes the pad's name to `name`.
extern "C" int web_read_pads(float* out, int maxPads, int valuesPerPad);
extern "C" int web_pad_news(char* name, int size);

namespace web {
namespace {

// More pads than this at once are left out of the frame's combination.
constexpr int kMaxPads = 4;
// What is read of each pad, in this order: A, B, Start, D-pad up, D-pad down, left and
// right shoulder (pressed: 0 or 1), the left stick's x and y, the left and right trigger.
constexpr int kValuesPerPad = 11;

struct Gamepads {
    std::array<float, kMaxPads * kValuesPerPad> values{};
    std::array<input::PadState, kMaxPads> states{};
};

Gamepads& pads() {
    static Gamepads& g = *new Gamepads;
    return g;
}

}  // namespace

void gamepadFrame(float dt) {
    Gamepads& g = pads();
    const int count = web_read_pads(g.values.data(), kMaxPads, kValuesPerPad);
    std::array<char, 256> name{};
    while (const int news = web_pad_news(name.data(), static_cast<int>(name.size()))) {
        if (news == 1) logf("Gamepad connected: %s", name.data());
        if (news == 2) logf("Gamepad ignored, its buttons are not known: %s", name.data());
        if (news == 3) logf("Gamepad disconnected: %s", name.data());
    }
    for (int i = 0; i < count; ++i) {
        const float* v = &g.values[static_cast<std::size_t>(i * kValuesPerPad)];
        input::PadState& s = g.states[static_cast<std::size_t>(i)];
        s.south = v[0] != 0.0f;
        s.east = v[1] != 0.0f;
        s.start = v[2] != 0.0f;
        s.dpadUp = v[3] != 0.0f;
        s.dpadDown = v[4] != 0.0f;
        s.leftShoulder = v[5] != 0.0f;
        s.rightShoulder = v[6] != 0.0f;
        s.leftX = v[7];
        s.leftY = v[8];
        s.leftTrigger = v[9];
        s.rightTrigger = v[10];
    }
    core::inputRoom().padsRead(std::span(g.states.data(), static_cast<std::size_t>(count)), dt);
}

}  // namespace web
