#include "app/program.h"

#include <cstdlib>
#include <optional>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

#include "game/trunc.h"
#endif

#include "app/backdrop.h"
#include "engine.h"
#include "game/game.h"
#include "game/state_hash.h"
#if VELKARO_REPLAYS
#include "app/replays.h"
#endif

namespace app {
namespace {

// The callbacks take no arguments, so what they work on lives here while run() runs.
Game* theGame = nullptr;
Engine* theEngine = nullptr;
Backdrop theBackdrop;
// With VELKARO_STATE_LOG set, the log gives the game's state hash at every game minute of
// play (when the number of planets needed rises): a recorded game and its replay give the
// same lines, which is how a developer checks that a replay repeats its game.
bool stateLog = false;
std::int32_t lastNeeded = 0;

void logStateEachMinute() {
    const Game& game = *theGame;
    if (game.planetsNeeded == lastNeeded) return;
    if (game.planetsNeeded > lastNeeded && game.screen == Play)
        theEngine->System_Log("Game minute %d: state %016llx", game.planetsNeeded - 1,
                              static_cast<unsigned long long>(gamestate::stateHash(game, true)));
    lastNeeded = game.planetsNeeded;
}
#if VELKARO_REPLAYS
GameRecorder* theRecorder = nullptr;
#endif

bool frameCallback() {
    const float dt = theEngine->Timer_GetDelta();
#if VELKARO_REPLAYS
    if (theRecorder) theRecorder->beforeUpdate(*theGame);
    if (!theGame->update(dt)) return true;
    if (theRecorder) theRecorder->afterUpdate(*theGame);
#else
    if (!theGame->update(dt)) return true;
#endif
    if (stateLog) logStateEachMinute();
    theBackdrop.scroll(dt);
    return false;
}

bool renderCallback() {
    theEngine->Gfx_BeginScene(0);
    theEngine->Gfx_Clear(0);
    theBackdrop.render(*theEngine);
    theGame->render();
    theEngine->Gfx_EndScene();
    return false;
}

}  // namespace

#if VELKARO_REPLAYS && defined(__EMSCRIPTEN__)
// The page keeps the recordings (site/replays.js): before it reads them, the game being
// recorded reaches its file. The recorded file's name, or null when no game is recorded.
extern "C" EMSCRIPTEN_KEEPALIVE const char* velkaro_recording_keep() {
    return theRecorder && theRecorder->flush() ? theRecorder->file().c_str() : nullptr;
}

// The game's calendar as the HUD shows it: years of 365 days in months of 31, as
// year * 12 + month.
extern "C" EMSCRIPTEN_KEEPALIVE int velkaro_calendar() {
    const std::int32_t d = theGame ? truncToInt(theGame->days) : 0;
    return d / 365 * 12 + (d % 365) / 31;
}

// How many bytes the header of a recording's file takes, 0 when the bytes hold none: the
// page inflates what follows.
extern "C" EMSCRIPTEN_KEEPALIVE int velkaro_replay_header_size(const std::uint8_t* bytes, int size) {
    replay::Header header;
    std::string problem;
    return static_cast<int>(replay::readHeader({bytes, static_cast<std::size_t>(size)}, header, problem));
}
#endif

int run(Game& game, WindowChoice window, [[maybe_unused]] const Recording* recording,
        [[maybe_unused]] WithRecording with) {
    Engine* engine = engineCreate(ENGINE_VERSION);
    theGame = &game;
    theEngine = engine;
    stateLog = std::getenv("VELKARO_STATE_LOG") != nullptr;
    lastNeeded = 1;

    engine->System_SetState(STATE_FRAMEFUNC, frameCallback);
    engine->System_SetState(STATE_RENDERFUNC, renderCallback);
    engine->System_SetState(STATE_TITLE, "Velkaro");
    engine->System_SetState(STATE_FPS, 100);
    engine->System_SetState(STATE_SCREENWIDTH, 800);
    engine->System_SetState(STATE_SCREENHEIGHT, 600);
    engine->System_SetState(STATE_SCREENBPP, 32);
    engine->System_SetState(STATE_HIDEMOUSE, true);
    // Space is read only when the command line left the choice open: on Wayland desktops the
    // key cannot be read before the window exists, so the options are the way there.
    const bool windowed = window == WindowChoice::SpaceHeld ? engine->Input_GetKeyState(KEY_SPACE)
                                                            : window == WindowChoice::Windowed;
    engine->System_SetState(STATE_WINDOWED, windowed);

    if (engine->System_Initiate()) {
        engine->Resource_AttachPack("Data.dat");
        theBackdrop = Backdrop{};
        theBackdrop.build(*engine);
#if VELKARO_REPLAYS
        std::optional<GameRecorder> recorder;
        std::optional<ReplayPlayer> player;
        std::optional<GameResumer> resumer;
        if (recording && with == WithRecording::Replay) {
            player.emplace(*engine, *recording);
            startRecordedGame(game, recording->checked.header);
            core::setFrameFeed(&*player);
        } else {
            recorder.emplace(*engine, recordingsFolder());
            theRecorder = &*recorder;
            if (recording) {
                startRecordedGame(game, recording->checked.header);
                recorder->resumeGame(*recording);
                resumer.emplace(*engine, *recording, *recorder, game);
                core::setFrameFeed(&*resumer);
            } else {
                recorder->beforeReset();
                game.reset();
                core::setFrameFeed(&*recorder);
            }
        }
        engine->System_Start();
        core::setFrameFeed(nullptr);
        theRecorder = nullptr;
#else
        game.reset();
        engine->System_Start();
#endif
    }

    engine->System_Shutdown();
    engine->Release();
    theGame = nullptr;
    theEngine = nullptr;
    return 0;
}

const Backdrop& backdrop() { return theBackdrop; }

}  // namespace app
