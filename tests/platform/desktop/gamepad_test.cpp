// The real game on the desktop engine, offscreen, played with SDL's virtual game controller:
// the menu, a game, a planet picked with the stick and A, its orbit reshaped by the stick and
// its speed changed by the triggers, the mouse and the stick taking turns with the pointer,
// the pad pulled out and plugged in again mid-game, and A held through a loss and a win.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bodies/body.h"
#include "common/events.h"
#include "engine.h"
#include "game/game.h"

namespace {

// A test pad: plugged in, its buttons and axes set as a player would move them.
class VirtualPad {
public:
    bool plugIn() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Velkaro test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) return false;
        joystick_ = SDL_JoystickOpen(index);
        return joystick_ != nullptr;
    }
    void pullOut() {
        if (!joystick_) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    void button(SDL_GameControllerButton b, bool down) {
        if (joystick_) SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
    }
    // -1..1 for the stick, 0..1 for the triggers.
    void axis(SDL_GameControllerAxis a, float value) {
        const float v = std::fmax(-1.0f, std::fmin(1.0f, value));
        if (joystick_)
            SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(std::lround(v * 32767.0f)));
    }
    void stick(float x, float y) {
        axis(SDL_CONTROLLER_AXIS_LEFTX, x);
        axis(SDL_CONTROLLER_AXIS_LEFTY, y);
    }
    void letGo() {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            button(static_cast<SDL_GameControllerButton>(b), false);
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) axis(static_cast<SDL_GameControllerAxis>(a), 0.0f);
    }

private:
    SDL_Joystick* joystick_ = nullptr;
};

// One step of the session: called every frame with the seconds since it began until it
// says it is done; a step that takes longer than its budget fails the session.
struct Step {
    std::string name;
    float budget;
    std::function<bool(float)> run;
};

Game* theGame = nullptr;
Engine* theEngine = nullptr;
std::vector<Step> steps;
std::size_t current = 0;
float stepTime = 0.0f;
bool stepStarted = false;

bool frame() {
    const float dt = theEngine->Timer_GetDelta();
    if (theGame && !theGame->update(dt)) return true;
    if (current >= steps.size()) return true;
    Step& s = steps[current];
    if (!stepStarted) {
        stepStarted = true;
        stepTime = 0.0f;
    } else {
        stepTime += dt;
    }
    if (s.run(stepTime)) {
        ++current;
        stepStarted = false;
    } else if (stepTime > s.budget) {
        ADD_FAILURE() << "step '" << s.name << "' did not finish in " << s.budget << " s (screen "
                      << theGame->screen << ", play state " << theGame->playState << ")";
        return true;
    }
    return current >= steps.size();
}

bool render() {
    theEngine->Gfx_BeginScene(0);
    theEngine->Gfx_Clear(0);
    theGame->render();
    theEngine->Gfx_EndScene();
    return false;
}

// A live planet of the system (the sun's children and their moons); null when none lives.
Body* aPlanet(Body& body) {
    if (!body.children) return nullptr;
    for (int i = 0; i < 5; ++i) {
        Body* child = &body.children[i];
        if (child->alive && !child->exploded) return child;
    }
    return nullptr;
}

// Steers the pointer onto `target` with the stick, slowing near it; true once it is on it.
bool steerOnto(VirtualPad& pad, const Game& game, const Body& target) {
    const float dx = static_cast<float>(target.x) - game.mouseX;
    const float dy = static_cast<float>(target.y) - game.mouseY;
    const float near = std::fmax(4.0f, target.discRadius() * 0.4f);
    if (std::hypot(dx, dy) < near) {
        pad.stick(0.0f, 0.0f);
        return true;
    }
    // Full tilt far away, a gentle tilt close by (the curve makes small tilts slow).
    const auto tilt = [](float d) {
        return d == 0.0f ? 0.0f : std::copysign(std::fmin(1.0f, 0.3f + std::fabs(d) / 150.0f), d);
    };
    pad.stick(tilt(dx), tilt(dy));
    return false;
}

// The mouse at a point of the window, which is the picture's own size.
using events::pushMotion;

class GamepadSession : public ::testing::Test {
protected:
    void TearDown() override {
        steps.clear();
        current = 0;
        stepStarted = false;
        theGame = nullptr;
        theEngine = nullptr;
    }
};

TEST_F(GamepadSession, PlaysTheGameFromMenuToWinWithAPad) {
    Game game;
    Engine* engine = engineCreate(ENGINE_VERSION);
    theGame = &game;
    theEngine = engine;
    engine->System_SetState(STATE_WINDOWED, true);
    engine->System_SetState(STATE_TITLE, "Velkaro gamepad test");
    engine->System_SetState(STATE_FPS, 100);
    engine->System_SetState(STATE_FRAMEFUNC, frame);
    engine->System_SetState(STATE_RENDERFUNC, render);
    ASSERT_TRUE(engine->System_Initiate());
    ASSERT_TRUE(engine->Resource_AttachPack("Data.dat"));
    game.reset();

    VirtualPad pad;
    ASSERT_TRUE(pad.plugIn()) << SDL_GetError();

    int menuMoves = 0;
    int lastIndex = 0;
    Body* picked = nullptr;
    float before = 0.0f;
    float mouseBefore = 0.0f;
    int framesOverAPlanet = 0;
    bool pickedWhileAHeld = false;
    bool leftMenuWhileAHeld = false;
    float menuSince = -1.0f;

    steps = {
        {"the menu shows", 10.0f, [&](float) { return game.screen == MainMenu && game.fadeLevel <= 0.0f; }},
        // D-pad down held for a second moves more than once, one item per press.
        {"D-pad down held", 5.0f,
         [&](float t) {
             pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
             if (game.menuIndex != lastIndex) ++menuMoves;
             lastIndex = game.menuIndex;
             return t >= 1.0f;
         }},
        {"D-pad let go", 5.0f,
         [&](float t) {
             pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
             EXPECT_GE(menuMoves, 3) << "the menu moved " << menuMoves << " times in a second";
             EXPECT_LE(menuMoves, 7);
             return t >= 0.1f;
         }},
        // The stick past half tilt walks up to Play.
        {"stick up to Play", 10.0f,
         [&](float) {
             pad.stick(0.0f, game.menuIndex == 0 ? 0.0f : -0.8f);
             return game.menuIndex == 0;
         }},
        {"stick centred", 5.0f,
         [&](float t) {
             pad.stick(0.0f, 0.0f);
             return t >= 0.5f && game.menuIndex == 0;
         }},
        // A is held through the fade into the game and some seconds of play.
        {"A starts a game", 10.0f,
         [&](float t) {
             pad.button(SDL_CONTROLLER_BUTTON_A, true);
             if (game.screen == Play && game.playState == AdjustOrbit) pickedWhileAHeld = true;
             return game.screen == Play && game.fadeLevel <= 0.0f && t >= 2.0f;
         }},
        {"A let go", 5.0f,
         [&](float t) {
             EXPECT_FALSE(pickedWhileAHeld);
             pad.button(SDL_CONTROLLER_BUTTON_A, false);
             return t >= 0.1f;
         }},
        // The stick takes the pointer onto a planet; A picks it.
        {"stick onto a planet", 15.0f,
         [&](float) {
             Body* planet = aPlanet(*game.sun);
             if (!planet || !steerOnto(pad, game, *planet)) return false;
             pad.button(SDL_CONTROLLER_BUTTON_A, true);
             picked = planet;
             return true;
         }},
        {"A picks it", 2.0f,
         [&](float) {
             if (game.playState != AdjustOrbit) {
                 // It moved on in the meantime: aim again.
                 pad.button(SDL_CONTROLLER_BUTTON_A, false);
                 if (!steerOnto(pad, game, *picked)) return false;
                 pad.button(SDL_CONTROLLER_BUTTON_A, true);
                 return false;
             }
             EXPECT_EQ(game.selectedBody, picked);
             before = picked->ellipseX;
             pad.button(SDL_CONTROLLER_BUTTON_A, false);
             return true;
         }},
        // The stick reshapes its orbit: the pointer sets the ellipse.
        {"stick reshapes the orbit", 5.0f,
         [&](float t) {
             pad.stick(before < 1.4f ? 1.0f : -1.0f, 0.0f);
             return t >= 0.4f;
         }},
        {"the orbit changed", 2.0f,
         [&](float) {
             pad.stick(0.0f, 0.0f);
             EXPECT_EQ(game.playState, AdjustOrbit);
             EXPECT_GT(std::fabs(picked->ellipseX - before), 0.4f) << before << " -> " << picked->ellipseX;
             before = picked->speed;
             return true;
         }},
        // The mouse moved takes the pointer back from the stick.
        {"the mouse takes the pointer back", 2.0f,
         [&](float t) {
             if (t == 0.0f) {
                 pushMotion(200, 150);
                 return false;
             }
             EXPECT_FLOAT_EQ(game.mouseX, 200.0f);
             EXPECT_FLOAT_EQ(game.mouseY, 150.0f);
             return true;
         }},
        // Mouse and stick take turns: the stick moves the pointer on from where the mouse put
        // it, the mouse at rest does not take it back, the mouse's next motion does.
        {"the stick moves it on from there", 2.0f,
         [&](float t) {
             pad.stick(t < 0.2f ? 1.0f : 0.0f, 0.0f);
             if (t < 0.3f) return false;
             EXPECT_GT(game.mouseX, 250.0f) << "from 200";
             EXPECT_FLOAT_EQ(game.mouseY, 150.0f);
             mouseBefore = game.mouseX;
             return true;
         }},
        {"the mouse at rest does not take it back", 2.0f,
         [&](float t) {
             if (t == 0.0f) {
                 pushMotion(200, 150);
                 return false;
             }
             EXPECT_FLOAT_EQ(game.mouseX, mouseBefore);
             EXPECT_FLOAT_EQ(game.mouseY, 150.0f);
             return true;
         }},
        {"the mouse moved takes it again", 2.0f,
         [&](float t) {
             if (t == 0.0f) {
                 pushMotion(210, 160);
                 return false;
             }
             EXPECT_FLOAT_EQ(game.mouseX, 210.0f);
             EXPECT_FLOAT_EQ(game.mouseY, 160.0f);
             return true;
         }},
        {"right trigger speeds it up", 5.0f,
         [&](float t) {
             pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
             return t >= 0.5f;
         }},
        {"left shoulder slows it down", 5.0f,
         [&](float t) {
             pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f);
             if (t == 0.0f) {
                 EXPECT_GT(picked->speed, before + 2.0f) << "from " << before;
                 before = picked->speed;
             }
             pad.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
             return t >= 0.5f;
         }},
        // Pulled out with the trigger, the stick and a shoulder held and the planet picked.
        {"pulled out mid-game", 5.0f,
         [&](float t) {
             if (t == 0.0f) {
                 EXPECT_LT(picked->speed, before - 2.0f) << "from " << before;
                 pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
                 pad.stick(1.0f, 1.0f);
                 pad.button(SDL_CONTROLLER_BUTTON_B, true);
                 return false;
             }
             pad.pullOut();
             before = picked->speed;
             mouseBefore = game.mouseX;
             return true;
         }},
        {"nothing stays held", 5.0f,
         [&](float t) {
             EXPECT_EQ(picked->speed, before);
             EXPECT_EQ(game.mouseX, mouseBefore);
             EXPECT_EQ(game.playState, AdjustOrbit);
             EXPECT_EQ(game.pendingScreen, NoScreen) << "B was not let go";
             return t >= 0.5f;
         }},
        // Plugged in again: A lets the planet go; Start pauses and goes on.
        {"plugged in again", 5.0f,
         [&](float t) {
             if (t == 0.0f) {
                 EXPECT_TRUE(pad.plugIn()) << SDL_GetError();
                 return false;
             }
             pad.button(SDL_CONTROLLER_BUTTON_A, t < 0.3f);
             return t >= 0.4f && game.playState == Running;
         }},
        {"Start pauses", 5.0f,
         [&](float t) {
             pad.button(SDL_CONTROLLER_BUTTON_START, t < 0.2f);
             return t >= 0.3f && game.playState == Paused;
         }},
        {"Start goes on", 5.0f,
         [&](float t) {
             pad.button(SDL_CONTROLLER_BUTTON_START, t < 0.2f);
             return t >= 0.3f && game.playState == Running;
         }},
        // A loss with A held: A leaves Game Over; held on, it does not start the next game.
        {"a loss", 5.0f,
         [&](float) {
             game.sun->killPlanets();
             return game.playState == GameOver;
         }},
        {"A held through the menu", 15.0f,
         [&](float t) {
             pad.button(SDL_CONTROLLER_BUTTON_A, true);
             if (game.screen == MainMenu && game.pendingScreen == NoScreen && menuSince < 0.0f) menuSince = t;
             if (game.screen == MainMenu && game.pendingScreen != NoScreen) leftMenuWhileAHeld = true;
             return menuSince >= 0.0f && t - menuSince >= 1.5f;
         }},
        {"A let go on the menu", 5.0f,
         [&](float t) {
             EXPECT_FALSE(leftMenuWhileAHeld);
             pad.button(SDL_CONTROLLER_BUTTON_A, false);
             return t >= 0.1f;
         }},
        {"A starts a new game", 10.0f,
         [&](float t) {
             pad.button(SDL_CONTROLLER_BUTTON_A, t < 0.1f);
             return game.screen == Play && game.fadeLevel <= 0.0f;
         }},
        // A win with A held: A goes on playing; held on, it picks no planet under the pointer.
        {"a win", 5.0f,
         [&](float) {
             game.days = 1.0e9f;
             return game.playState == Won;
         }},
        {"A held in play again", 15.0f,
         [&](float t) {
             pad.button(SDL_CONTROLLER_BUTTON_A, true);
             if (game.playState == AdjustOrbit) pickedWhileAHeld = true;
             Body* planet = aPlanet(*game.sun);
             if (game.playState == Running && planet && steerOnto(pad, game, *planet)) ++framesOverAPlanet;
             return t >= 2.0f && framesOverAPlanet >= 10;
         }},
        {"B leaves for the menu", 10.0f,
         [&](float t) {
             EXPECT_FALSE(pickedWhileAHeld);
             pad.button(SDL_CONTROLLER_BUTTON_A, false);
             pad.stick(0.0f, 0.0f);
             pad.button(SDL_CONTROLLER_BUTTON_B, t < 0.2f);
             return game.screen == MainMenu;
         }},
    };

    EXPECT_TRUE(engine->System_Start());
    EXPECT_EQ(current, steps.size()) << "stopped at step " << current;
    pad.pullOut();
    engine->System_Shutdown();
    engine->Release();
}

// A device SDL knows no button layout for is left alone, with one line in the log however
// long it stays.
TEST_F(GamepadSession, ADeviceWithoutALayoutIsIgnoredWithOneLogLine) {
    Engine* engine = engineCreate(ENGINE_VERSION);
    theEngine = engine;
    engine->System_SetState(STATE_WINDOWED, true);
    engine->System_SetState(STATE_FPS, 100);
    engine->System_SetState(STATE_FRAMEFUNC, frame);
    ASSERT_TRUE(engine->System_Initiate());

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_THROTTLE;
    desc.naxes = 1;
    desc.nbuttons = 1;
    desc.name = "Velkaro test throttle";
    testing::internal::CaptureStderr();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* throttle = SDL_JoystickOpen(index);
    int frames = 0;
    steps = {{"frames with the device held", 10.0f, [&](float t) {
                  SDL_JoystickSetVirtualButton(throttle, 0, frames++ % 2);
                  return t >= 0.5f && frames >= 20;
              }}};
    EXPECT_TRUE(engine->System_Start());
    SDL_JoystickClose(throttle);
    SDL_JoystickDetachVirtual(index);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(current, steps.size());
    const auto count = [&log](const std::string& what) {
        int n = 0;
        for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Gamepad ignored, its buttons are not known: Velkaro test throttle"), 1) << log;
    EXPECT_EQ(count("Gamepad connected"), 0) << log;
    engine->System_Shutdown();
    engine->Release();
}

}  // namespace
