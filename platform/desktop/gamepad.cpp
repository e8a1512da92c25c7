// Gamepads through SDL's game controller interface: every pad SDL knows a button layout for
// is opened when it is plugged in, read once per frame and closed when it is pulled out.
// What they hold is handed to the input room, which maps their buttons and stick.
#include <algorithm>
#include <array>
#include <vector>

#include "core/input.h"
#include "desktop.h"

namespace desktop {
namespace {

// More pads than this at once are left out of the frame's combination.
constexpr std::size_t kMaxPads = 8;

struct Gamepads {
    bool started = false;
    std::vector<SDL_GameController*> open;
    std::array<input::PadState, kMaxPads> states{};
};

Gamepads& pads() {
    static Gamepads& g = *new Gamepads;
    return g;
}

const char* nameOf(const char* name) { return name ? name : "unnamed"; }

float stick(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    return std::max(SDL_GameControllerGetAxis(pad, axis) / 32767.0f, -1.0f);
}

bool button(SDL_GameController* pad, SDL_GameControllerButton b) {
    return SDL_GameControllerGetButton(pad, b) != 0;
}

input::PadState read(SDL_GameController* pad) {
    input::PadState s;
    s.south = button(pad, SDL_CONTROLLER_BUTTON_A);
    s.east = button(pad, SDL_CONTROLLER_BUTTON_B);
    s.start = button(pad, SDL_CONTROLLER_BUTTON_START);
    s.dpadUp = button(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
    s.dpadDown = button(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    s.leftShoulder = button(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    s.rightShoulder = button(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    s.leftX = stick(pad, SDL_CONTROLLER_AXIS_LEFTX);
    s.leftY = stick(pad, SDL_CONTROLLER_AXIS_LEFTY);
    s.leftTrigger = stick(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    s.rightTrigger = stick(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    return s;
}

void openPad(int deviceIndex) {
    Gamepads& g = pads();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* pad : g.open)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) {
        logf("Gamepad %d cannot be opened: %s", deviceIndex, SDL_GetError());
        return;
    }
    g.open.push_back(pad);
    logf("Gamepad connected: %s", nameOf(SDL_GameControllerName(pad)));
}

void closePad(SDL_JoystickID id) {
    Gamepads& g = pads();
    const auto it = std::find_if(g.open.begin(), g.open.end(), [id](SDL_GameController* pad) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id;
    });
    if (it == g.open.end()) return;
    logf("Gamepad disconnected: %s", nameOf(SDL_GameControllerName(*it)));
    SDL_GameControllerClose(*it);
    g.open.erase(it);
}

}  // namespace

void gamepadStartup() {
    Gamepads& g = pads();
    if (g.started) return;
    // The game reads its pads also while another window has the focus (or, with the
    // offscreen driver, while no window ever has it); frames stop while the player is away.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        logf("No gamepads: %s", SDL_GetError());
        return;
    }
    g.started = true;
}

void gamepadShutdown() {
    Gamepads& g = pads();
    for (SDL_GameController* pad : g.open) SDL_GameControllerClose(pad);
    g.open.clear();
    core::inputRoom().padsRead({}, 0.0f);
    if (g.started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g.started = false;
}

void gamepadHandleEvent(const SDL_Event& event) {
    if (!pads().started) return;
    switch (event.type) {
        case SDL_JOYDEVICEADDED:
            // Pads with a known layout come again as a game controller; others are not used.
            if (!SDL_IsGameController(event.jdevice.which))
                logf("Gamepad ignored, its buttons are not known: %s",
                     nameOf(SDL_JoystickNameForIndex(event.jdevice.which)));
            break;
        case SDL_CONTROLLERDEVICEADDED:
            openPad(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            closePad(event.cdevice.which);
            break;
        default:
            break;
    }
}

void gamepadFrame(float dt) {
    Gamepads& g = pads();
    const std::size_t count = std::min(g.open.size(), kMaxPads);
    for (std::size_t i = 0; i < count; ++i) g.states[i] = read(g.open[i]);
    core::inputRoom().padsRead(std::span(g.states.data(), count), dt);
}

}  // namespace desktop
