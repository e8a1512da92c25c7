// The same seeds, frame times and input play the same game on the real desktop engine,
// offscreen: the scripted game (menu, picks, orbits reshaped, the wheel, a pause,
// explosions) fed as SDL events and played twice gives the same state at every game minute.
// The frame time is the script's, not the measured one: what is fed in must be what repeats.
// The recording engine, fed the same script, must give the same hashes: the game does not
// play differently on the engine the unit tests use.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "../../common/scripted_game.h"
#include "engine.h"
#include "services.h"

namespace {

struct Session {
    Game* game = nullptr;
    Engine* engine = nullptr;
    long frame = 0;
    int pointerX = 0, pointerY = 0;
    std::vector<std::uint64_t> minutes;
};

Session* session = nullptr;

void push(SDL_Event event) {
    event.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
}

void pushKey(int key, bool down, void* user) {
    auto& s = *static_cast<Session*>(user);
    SDL_Event e{};
    if (key == KEY_LBUTTON) {
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = s.pointerX;
        e.button.y = s.pointerY;
        e.button.clicks = 1;
    } else {
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = key == KEY_ENTER ? SDL_SCANCODE_RETURN : SDL_SCANCODE_P;
    }
    push(e);
}

void pushPointer(float x, float y, void* user) {
    auto& s = *static_cast<Session*>(user);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = static_cast<int>(x) - s.pointerX;
    e.motion.yrel = static_cast<int>(y) - s.pointerY;
    s.pointerX = e.motion.x = static_cast<int>(x);
    s.pointerY = e.motion.y = static_cast<int>(y);
    push(e);
}

void pushWheel(int notches, void*) {
    if (notches == 0) return;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(e);
}

// Events pushed in a frame reach the game in the next one, so each frame's input is pushed
// one frame ahead of the update it belongs to.
bool frame() {
    Session& s = *session;
    if (s.frame + 1 < scripted::kFrames)
        scripted::input(s.frame + 1, *s.game, scripted::Input{pushKey, pushPointer, pushWheel, &s});
    s.game->update(scripted::kFrameSeconds);
    if (scripted::endsMinute(s.frame)) s.minutes.push_back(scripted::stateHash(*s.game));
    return ++s.frame >= scripted::kFrames;
}

bool render() {
    Engine* engine = session->engine;
    engine->Gfx_BeginScene(0);
    engine->Gfx_Clear(0);
    session->game->render();
    engine->Gfx_EndScene();
    return false;
}

std::vector<std::uint64_t> play() {
    Session s;
    session = &s;
    Game game;
    Engine* engine = engineCreate(ENGINE_VERSION);
    s.game = &game;
    s.engine = engine;
    engine->System_SetState(STATE_WINDOWED, true);
    engine->System_SetState(STATE_TITLE, "Velkaro determinism test");
    engine->System_SetState(STATE_FPS, 0);
    engine->System_SetState(STATE_FRAMEFUNC, frame);
    engine->System_SetState(STATE_RENDERFUNC, render);
    EXPECT_TRUE(engine->System_Initiate());
    EXPECT_TRUE(engine->Resource_AttachPack("Data.dat"));
    platform::srand(scripted::kGameSeed);
    engine->Random_Seed(scripted::kEngineSeed);
    game.reset();
    // The first frame's input goes ahead of the loop.
    scripted::input(0, game, scripted::Input{pushKey, pushPointer, pushWheel, &s});
    engine->System_Start();
    engine->System_Shutdown();
    engine->Release();
    session = nullptr;
    EXPECT_EQ(s.frame, scripted::kFrames) << "the window closed or went away before the script ended";
    return s.minutes;
}

// The hashes scripted_minutes prints: the same script on the recording engine.
std::vector<std::uint64_t> minutesOnRecording() {
    std::vector<std::uint64_t> minutes;
    std::FILE* out = popen(VELKARO_SCRIPTED_MINUTES, "r");
    if (!out) return minutes;
    std::uint64_t minute = 0;
    while (std::fscanf(out, "%" SCNx64, &minute) == 1) minutes.push_back(minute);
    EXPECT_EQ(pclose(out), 0);
    return minutes;
}

TEST(DesktopDeterminism, TheSameInputPlaysTheSameGameTwiceAndAsOnTheRecordingEngine) {
    const std::vector<std::uint64_t> first = play();
    const std::vector<std::uint64_t> second = play();
    ASSERT_EQ(first.size(), static_cast<std::size_t>(scripted::kMinutes));
    EXPECT_EQ(first, second);
    for (std::size_t i = 1; i < first.size(); ++i) EXPECT_NE(first[i], first[i - 1]);
    EXPECT_EQ(minutesOnRecording(), first);
}

}  // namespace
