// What the player sees, kept as pictures: the main menu, the instructions page and a moment
// of play with a selected planet, drawn by the desktop engine offscreen from the game's own
// data and read from its window. The game runs through the engine's frame loop with the program's callbacks, a fixed
// frame time, fixed random seeds and scripted keys and mouse, so every run draws the same
// frames. A picture passes when at most 0.5 % of its pixels differ from the kept one by more
// than 8 levels in a channel: room for rounding in another build of the software rasteriser,
// none for a layer, a colour or a filter that changed.
//
// A failing picture is written beside the test as NAME.actual.png, with NAME.difference.png
// marking the pixels that differ. VELKARO_LOOK_UPDATE=1 writes this build's pictures into the
// source folder instead, for a change of look that is meant.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/backdrop.h"
#include "bodies/body.h"
#include "common/events.h"
#include "engine.h"
#include "game/game.h"
#include "services.h"

namespace {

constexpr int kTolerance = 8;
constexpr double kAllowedShare = 0.005;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

Picture readPng(const std::string& path) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) return Picture{};
    p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
    stbi_image_free(data);
    return p;
}

bool writePng(const std::string& path, const Picture& p) {
    return stbi_write_png(path.c_str(), p.width, p.height, 3, p.rgb.data(), p.width * 3) != 0;
}

// Pixels of `actual` with a channel more than `tolerance` levels away from `expected`.
struct Comparison {
    bool sameSize = false;
    long differing = 0;
    long pixels = 0;
    Picture marked;  // the expected picture dimmed, differing pixels in full red
};

Comparison compare(const Picture& actual, const Picture& expected, int tolerance) {
    Comparison c;
    c.sameSize = actual.width == expected.width && actual.height == expected.height &&
                 actual.rgb.size() == expected.rgb.size() && !expected.rgb.empty();
    if (!c.sameSize) return c;
    c.pixels = static_cast<long>(expected.rgb.size() / 3);
    c.marked = expected;
    for (std::size_t i = 0; i < expected.rgb.size(); i += 3) {
        bool differs = false;
        for (std::size_t k = 0; k < 3; ++k)
            differs |= std::abs(actual.rgb[i + k] - expected.rgb[i + k]) > tolerance;
        c.differing += differs;
        const unsigned char dim[3] = {static_cast<unsigned char>(expected.rgb[i] / 4),
                                      static_cast<unsigned char>(expected.rgb[i + 1] / 4),
                                      static_cast<unsigned char>(expected.rgb[i + 2] / 4)};
        c.marked.rgb[i] = differs ? 255 : dim[0];
        c.marked.rgb[i + 1] = differs ? 0 : dim[1];
        c.marked.rgb[i + 2] = differs ? 0 : dim[2];
    }
    return c;
}

bool withinTolerance(const Comparison& c) {
    return c.sameSize && static_cast<double>(c.differing) <= kAllowedShare * static_cast<double>(c.pixels);
}

// ---- The comparison itself ----------------------------------------------------------------

Picture flat(int width, int height, unsigned char level) {
    return Picture{width, height,
                   std::vector<unsigned char>(static_cast<std::size_t>(width * height * 3), level)};
}

TEST(LookComparison, CountsOnlyPixelsBeyondTheTolerance) {
    struct Case {
        const char* what;
        int changedPixels;  // of a 100 x 100 picture, each changed in its green channel
        int by;
        bool passes;
    };
    const Case cases[] = {
        {"identical", 0, 0, true},
        {"every pixel off by the tolerance", 10000, 8, true},
        {"every pixel one level beyond it", 10000, 9, false},
        {"0.5 % of the pixels far off", 50, 200, true},
        {"0.51 % of the pixels far off", 51, 200, false},
        {"one pixel far off", 1, 215, true},
    };
    for (const Case& c : cases) {
        const Picture expected = flat(100, 100, 40);
        Picture actual = expected;
        for (int i = 0; i < c.changedPixels; ++i)
            actual.rgb[static_cast<std::size_t>(i) * 3 + 1] = static_cast<unsigned char>(40 + c.by);
        const Comparison result = compare(actual, expected, kTolerance);
        EXPECT_EQ(result.differing, c.by > kTolerance ? c.changedPixels : 0) << c.what;
        EXPECT_EQ(withinTolerance(result), c.passes) << c.what;
    }
}

TEST(LookComparison, APictureOfAnotherSizeOrNoneFails) {
    EXPECT_FALSE(withinTolerance(compare(flat(100, 99, 0), flat(100, 100, 0), kTolerance)));
    EXPECT_FALSE(withinTolerance(compare(flat(100, 100, 0), Picture{}, kTolerance)));
}

// ---- The game, scripted -------------------------------------------------------------------

constexpr float kFrameTime = 0.01f;
constexpr std::uint32_t kSeed = 1977;

// Frames at which the pictures are taken and input is given. Each screen change fades out
// and in for a second each (100 frames).
constexpr int kMenuFrame = 150;
constexpr int kInstructionsFrame = 400;
constexpr int kPlayFrame = 1700;

struct Run {
    Engine* engine = nullptr;
    std::unique_ptr<Game> game;
    Backdrop backdrop;
    int frame = 0;
    int stopAt = 0;
    std::map<int, std::vector<std::function<void()>>> script;
    bool selected = false;  // the scripted click selected a planet
};
Run* run = nullptr;

void pushKey(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
}

using events::pushMotion;

void pushButton(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// A key held for one frame. Events pushed in a frame callback are read at the start of the
// next frame, and the game sees them in that frame's update.
void tap(int frame, SDL_Scancode code) {
    run->script[frame].push_back([code] { pushKey(code, true); });
    run->script[frame + 1].push_back([code] { pushKey(code, false); });
}

// The mouse moves onto the first grown planet, then clicks it.
void clickPlanet(int frame) {
    static int x = 0, y = 0;
    run->script[frame].push_back([] {
        for (int i = 0; i < Body::ChildSlots; ++i) {
            const Body& planet = run->game->sun->children[i];
            if (planet.alive && !planet.exploded && planet.age > 1.0f) {
                x = planet.x;
                y = planet.y;
                break;
            }
        }
        pushMotion(x, y);
    });

    run->script[frame + 1].push_back([] { pushButton(true, x, y); });
    run->script[frame + 2].push_back([] { pushButton(false, x, y); });
    run->script[frame + 3].push_back([] { run->selected = run->game->playState == AdjustOrbit; });
}

// The program's callbacks, with the fixed frame time instead of the measured one.
bool frameCallback() {
    if (auto it = run->script.find(run->frame); it != run->script.end())
        for (const auto& action : it->second) action();
    ++run->frame;
    if (!run->game->update(kFrameTime)) return true;
    run->backdrop.scroll(kFrameTime);
    return run->frame >= run->stopAt;
}

bool renderCallback() {
    run->engine->Gfx_BeginScene(0);
    run->engine->Gfx_Clear(0);
    run->backdrop.render(*run->engine);
    run->game->render();
    run->engine->Gfx_EndScene();
    return false;
}

// What the window shows: the offscreen driver's window keeps its pixels after they are shown,
// so they are read from it as the player would see them.
void saveWindow(const std::string& path) {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &width, &height);
    if (width != 800 || height != 600) return;
    Picture p{800, 600, std::vector<unsigned char>(800 * 600 * 3)};
    std::vector<unsigned char> rows(p.rgb.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    // GL counts rows from the bottom.
    for (std::size_t y = 0; y < 600; ++y) std::memcpy(&p.rgb[y * 2400], &rows[(599 - y) * 2400], 2400);
    writePng(path, p);
}

std::string picturePath(const std::string& name) {
    return std::string(VELKARO_LOOK_FOLDER) + "/" + name + ".png";
}

// One run of the game for all three pictures, each taken where the script stops the loop.
class ScriptedGame : public ::testing::Environment {
public:
    void SetUp() override {
        run = new Run;
        run->engine = engineCreate(ENGINE_VERSION);
        Engine& e = *run->engine;
        e.System_SetState(STATE_FRAMEFUNC, frameCallback);
        e.System_SetState(STATE_RENDERFUNC, renderCallback);
        e.System_SetState(STATE_TITLE, "Velkaro look test");
        e.System_SetState(STATE_SCREENWIDTH, 800);
        e.System_SetState(STATE_SCREENHEIGHT, 600);
        e.System_SetState(STATE_SCREENBPP, 32);
        e.System_SetState(STATE_HIDEMOUSE, true);
        e.System_SetState(STATE_WINDOWED, true);
        if (!e.System_Initiate()) return;
        if (!e.Resource_AttachPack(VELKARO_DATA_PACK)) return;
        e.Random_Seed(static_cast<int>(kSeed));
        run->game = std::make_unique<Game>();
        platform::srand(kSeed);
        run->backdrop.build(e);
        run->game->reset();

        // Menu; Down and Enter to the instructions; Escape back to the menu (a new game);
        // Enter on Start Game; a planet clicked and its orbit pulled wider.
        tap(kMenuFrame + 10, SDL_SCANCODE_DOWN);
        tap(kMenuFrame + 20, SDL_SCANCODE_RETURN);
        tap(kInstructionsFrame + 10, SDL_SCANCODE_ESCAPE);
        tap(kInstructionsFrame + 250, SDL_SCANCODE_RETURN);
        clickPlanet(kPlayFrame - 200);
        run->script[kPlayFrame - 100].push_back([] { pushMotion(520, 420); });

        for (const auto& [name, frame] :
             {std::pair{"menu", kMenuFrame}, std::pair{"instructions", kInstructionsFrame},
              std::pair{"play", kPlayFrame}}) {
            run->stopAt = frame;
            e.System_Start();
            if (run->frame != frame) break;
            saveWindow(std::string(name) + ".png");
        }
    }

    void TearDown() override {
        run->game.reset();
        run->engine->Release();
        delete run;
        run = nullptr;
    }
};
[[maybe_unused]] const auto* const scriptedGame = ::testing::AddGlobalTestEnvironment(new ScriptedGame);

TEST(LookScript, ReachesEveryMomentWithAPlanetSelected) {
    ASSERT_TRUE(run->game) << "the desktop engine did not start, or the pack " VELKARO_DATA_PACK
                              " is missing";
    EXPECT_EQ(run->frame, kPlayFrame) << "the script stopped early: the game ended";
    EXPECT_TRUE(run->selected) << "the scripted click did not select a planet";
    EXPECT_EQ(run->game->screen, Play);
    EXPECT_EQ(run->game->playState, AdjustOrbit);
}

class Look : public ::testing::TestWithParam<const char*> {};

TEST_P(Look, MatchesTheKeptPicture) {
    const std::string name = GetParam();
    const Picture actual = readPng(name + ".png");
    ASSERT_EQ(actual.width, 800) << name << ": no snapshot was taken";
    if (const char* update = std::getenv("VELKARO_LOOK_UPDATE"); update && *update == '1') {
        ASSERT_TRUE(writePng(picturePath(name), actual));
        GTEST_SKIP() << "wrote " << picturePath(name);
    }
    const Picture expected = readPng(picturePath(name));
    ASSERT_FALSE(expected.rgb.empty()) << "no kept picture " << picturePath(name);
    const Comparison c = compare(actual, expected, kTolerance);
    const bool passes = withinTolerance(c);
    if (!passes) {
        writePng(name + ".actual.png", actual);
        if (c.sameSize) writePng(name + ".difference.png", c.marked);
    }
    EXPECT_TRUE(passes) << name << ": " << c.differing << " of " << c.pixels << " pixels ("
                        << 100.0 * static_cast<double>(c.differing) /
                               static_cast<double>(c.pixels ? c.pixels : 1)
                        << " %) differ by more than " << kTolerance << " levels; allowed "
                        << kAllowedShare * 100.0 << " %. See " << name << ".actual.png and " << name
                        << ".difference.png beside the test.";
}

INSTANTIATE_TEST_SUITE_P(Screens, Look, ::testing::Values("menu", "instructions", "play"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
