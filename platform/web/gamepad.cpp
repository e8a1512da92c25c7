// Gamepads through the browser's Gamepad API, read once per frame. Only pads the browser maps
// to its standard layout are used; any other is left alone with one line in the log. The
// values are copied into a fixed block of numbers here rather than through emscripten's
// gamepad structure, whose fixed arrays a pad with many axes or buttons would overrun.
#include <emscripten.h>

#include <array>

#include "input/gamepad_map.h"
#include "web.h"

namespace web {
namespace {

// More pads than this at once are left out of the frame's combination.
constexpr int kMaxPads = 4;
// What is read of each pad, in this order: A, B, Start, D-pad up, D-pad down, left and
// right shoulder (pressed: 0 or 1), the left stick's x and y, the left and right trigger.
constexpr int kValuesPerPad = 11;

struct Gamepads {
    std::array<float, kMaxPads * kValuesPerPad> values{};
    std::array<platform::PadState, kMaxPads> states{};
    platform::GamepadMapping mapping;
};

Gamepads& pads() {
    static Gamepads& g = *new Gamepads;
    return g;
}

}  // namespace
}  // namespace web

// Fills `out` with the standard pads' values (kValuesPerPad each, at most maxPads pads) and
// returns how many pads it wrote. Pads that came, went or are not standard since the last
// call are queued for web_pad_news. Values that are not finite numbers read as 0.
EM_JS(int, web_read_pads, (float* out, int maxPads, int valuesPerPad), {
    var list = [];
    try {
        list = navigator.getGamepads ? navigator.getGamepads() : [];
    } catch (e) {
        list = [];
    }
    var seen = Module.velkaroPads || (Module.velkaroPads = {known : {}, news : []});
    var present = {};
    var number = function(v) {
        v = Number(v);
        return isFinite(v) ? v : 0;
    };
    var count = 0;
    for (var i = 0; list && i < list.length; ++i) {
        var pad = list[i];
        if (!pad || pad.connected == false) continue;
        var name = String(pad.id);
        var key = i + ":" + name;
        var standard = pad.mapping == "standard";
        present[key] = true;
        if (!seen.known[key]) {
            seen.known[key] = standard ? 1 : 2;
            seen.news.push([ standard ? 1 : 2, name ]);
        }
        if (!standard || count >= maxPads) continue;
        var buttons = pad.buttons || [];
        var axes = pad.axes || [];
        var pressed = function(k) {
            var b = buttons[k];
            if (b == null) return 0;
            return (typeof b == "object" ? b.pressed : number(b) > 0.5) ? 1 : 0;
        };
        var value = function(k) {
            var b = buttons[k];
            if (b == null) return 0;
            return number(typeof b == "object" ? b.value : b);
        };
        var base = (out >> 2) + count * valuesPerPad;
        var v = [
            pressed(0), pressed(1), pressed(9), pressed(12), pressed(13), pressed(4), pressed(5),
            number(axes[0]), number(axes[1]), value(6), value(7)
        ];
        for (var j = 0; j < valuesPerPad && j < v.length; ++j) HEAPF32[base + j] = v[j];
        ++count;
    }
    for (var k in seen.known) {
        if (present[k]) continue;
        if (seen.known[k] == 1) seen.news.push([ 3, k.substring(k.indexOf(":") + 1) ]);
        delete seen.known[k];
    }
    return count;
});

// The oldest queued news of the pads: 1 a standard pad came, 2 a pad of another layout came
// (ignored), 3 a standard pad went; 0 when there is none. The pad's name goes to `name`.
EM_JS(int, web_pad_news, (char* name, int size), {
    var seen = Module.velkaroPads;
    if (!seen || !seen.news.length) return 0;
    var news = seen.news.shift();
    stringToUTF8(news[1], name, size);
    return news[0];
});

namespace web {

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
        platform::PadState& s = g.states[static_cast<std::size_t>(i)];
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
    g.mapping.update(std::span(g.states.data(), static_cast<std::size_t>(count)), dt);
    if (g.mapping.pointerStepX() != 0.0f || g.mapping.pointerStepY() != 0.0f)
        inputMovePointer(g.mapping.pointerStepX(), g.mapping.pointerStepY());
}

bool gamepadKeyDown(int key) { return pads().mapping.keyDown(key); }

}  // namespace web
