// Recording a game: the cost of recording one frame as a share of the 10 ms frame, the
// size of the file a 30-minute game makes, and how long `--resume` takes to bring a game back
// (every frame played again without drawing or starting sounds, and written to the resumed
// game's file). The frames are those of the scripted game played on the recording engine:
// for 30 game minutes at the script's 0.04 s frames, and for 30 minutes at the frame-rate cap
// of 100 with frame times that vary from frame to frame, as a measured clock's do (the
// largest file: every frame stores its time). The scripted game is lost early; a kept-alive
// game (below) is resumed as well, with its cost a frame and that of 30 minutes of such frames.
// VELKARO_BENCH_CUT_FILE=PATH keeps the kept-alive game's cut recording there, for profiling
// the real program's `--resume` on it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "app/program.h"
#include "app/replays.h"
#include "bodies/body.h"
#include "replay/file.h"
#include "tests/common/scripted_frames.h"

namespace {

constexpr double kFrameBudget = 0.010;

class CountingSink : public replay::ByteSink {
public:
    bool write(std::span<const std::uint8_t> bytes) override {
        size += bytes.size();
        return true;
    }
    std::size_t size = 0;
};

const replay::Header& header() {
    static const replay::Header h{
        {"1.0.0", "bench", "linux"}, scripted::kGameSeed, scripted::kEngineSeed, {}};
    return h;
}

// The scripted game's frames: `frames` of them, at `dt` or, with `jitter`, at the cap of 100
// a second with up to 1.5 ms more in each frame.
std::vector<replay::Frame> scriptedFrames(long frames, float dt, bool jitter) {
    std::vector<replay::Frame> out;
    out.reserve(static_cast<std::size_t>(frames));
    std::mt19937 random(5);
    std::uniform_real_distribution<float> late(0.0f, 0.0015f);
    scripted::playFrames(
        frames,
        [&](replay::Frame f, const Game&) {
            if (jitter) f.seconds = dt + late(random);
            out.push_back(f);
        },
        dt);
    return out;
}

const std::vector<replay::Frame>& gameMinutes() {
    static const auto frames =
        scriptedFrames(30 * scripted::kFramesPerMinute + 200, scripted::kFrameSeconds, false);
    return frames;
}

const std::vector<replay::Frame>& atTheCap() {
    static const auto frames = scriptedFrames(30L * 60 * 100, 0.01f, true);
    return frames;
}

// A game that stays alive and crowded for 30 minutes at the cap, frame times varying as in
// atTheCap(), played through the program on the recording engine and recorded by it. A keeper
// plays it: it holds one planet or another picked nearly all the time (the system then turns
// at a quarter of its speed, so fewer planets meet), nudges the picked orbit a few pixels at a
// time, slows the planet with the wheel, lets it go for a moment every four seconds and picks
// the grown planet nearest the middle again, and plays on after the win. Its last frame
// presses P, as a resume's last frame does: the recording without that frame is the cut one.
struct LongGame {
    std::vector<std::uint8_t> file;  // the recording, ended with the program
    std::uint64_t hashAfterPause = 0;
    long lostAt = -1;  // the frame the game was found lost in, if it was
};

struct Keeper {
    Game* game;
    const std::vector<float>* times;  // each frame's time
    long last;                        // the frame that presses P
    long clickedAt = -10;
    long pickAt = -1;
    long lostAt = -1;  // the first frame that found the game lost
    bool enterDown = false;
};

// Whether letting the picked planet go in frame `f` makes the next frame spawn a planet: the
// spawner's counter grows by one a frame while an orbit is shaped and by a share of itself
// while the system runs, and a planet comes when it lands on a multiple of 500.
bool releaseSpawns(const Game& game, const std::vector<float>& times, long f) {
    const auto now = static_cast<double>(times[static_cast<std::size_t>(f)]);
    const auto next = static_cast<double>(times[static_cast<std::size_t>(f) + 1]);
    const auto counter = static_cast<float>(static_cast<double>(game.spawnCounter) + std::trunc(now * 100.0));
    const auto multiplier = static_cast<float>(static_cast<double>(game.timeMultiplier) + now / 1000.0);
    const auto gameDelta = static_cast<float>(static_cast<double>(multiplier) * next);
    const double step = std::trunc((static_cast<double>(counter) + 1000.0) * static_cast<double>(gameDelta));
    return static_cast<long long>(static_cast<double>(counter) + step) % 500 == 0;
}

// Each planet of the sun is given an orbit of its own, one ring inside the next, and each
// moon a ring of its own around its planet: the orbit a body is steered to.
struct Lane {
    const Body* body;
    float ellipseX, ellipseY;
};

void addLanes(const Body& parent, int depth, std::vector<Lane>& out) {
    if (!parent.children) return;
    for (int i = 0; i < Body::ChildSlots; ++i) {
        const Body& b = parent.children[i];
        if (!b.alive || b.exploded || b.flyingAway) continue;
        const float ring = static_cast<float>(i % 3);
        if (depth == 1)
            out.push_back({&b, 0.5f + 0.9f * ring, 0.5f + 0.6f * ring});
        else
            out.push_back({&b, 0.5f, 0.5f});
        addLanes(b, depth + 1, out);
    }
}

std::vector<Lane> lanes(const Body& sun) {
    std::vector<Lane> out;
    addLanes(sun, 1, out);
    return out;
}

bool onLane(const Lane& lane) {
    return lane.body->speed == 4.0f && std::fabs(lane.body->ellipseX - lane.ellipseX) < 0.01f &&
           std::fabs(lane.body->ellipseY - lane.ellipseY) < 0.01f;
}

void keep(long f, void* user) {
    Keeper& k = *static_cast<Keeper*>(user);
    const Game& game = *k.game;
    if (f == 60) rec::setKey(KEY_ENTER, true);  // Start Game
    if (f == 62) rec::setKey(KEY_ENTER, false);
    if (f < 200) return;
    if (game.playState == GameOver && k.lostAt < 0) k.lostAt = f;
    if (f == k.last) {
        rec::setKey(KEY_P, true);
        return;
    }
    const bool won = game.playState == Won;
    if (won != k.enterDown) rec::setKey(KEY_ENTER, won);  // play on
    k.enterDown = won;
    if (f == k.clickedAt + 1) rec::setKey(KEY_LBUTTON, false);
    if (f < k.clickedAt + 2) return;
    const auto click = [&] {
        rec::setKey(KEY_LBUTTON, true);
        k.clickedAt = f;
    };
    const std::vector<Lane> all = lanes(*game.sun);
    if (game.playState == Running) {
        // Point at a body off its ring (or any, to hold one), then pick it.
        if (f == k.pickAt) {
            click();
            return;
        }
        const Lane* next = nullptr;
        for (const Lane& lane : all)
            if (!next || (!onLane(lane) && onLane(*next))) next = &lane;
        if (next) {
            rec::setMouse(static_cast<float>(next->body->x), static_cast<float>(next->body->y));
            k.pickAt = f + 1;
        }
        return;
    }
    if (game.playState != AdjustOrbit) {
        rec::setWheel(0);
        return;
    }
    // The slowest a body turns, the same for all: bodies on one ring never meet.
    rec::setWheel(game.selectedBody->speed > 4.0f ? -1000 : 0);
    if (releaseSpawns(game, *k.times, f)) {
        click();
        return;
    }
    for (const Lane& lane : all) {
        if (lane.body != game.selectedBody) continue;
        if (!onLane(lane)) {
            rec::setMouse(std::round(lane.ellipseX * 320.0f), std::round(lane.ellipseY * 240.0f));
            return;
        }
    }
    // On its ring: let it go to pick one that is not, if any.
    for (const Lane& lane : all)
        if (!onLane(lane) && lane.body != game.selectedBody && lane.body->selected == false) {
            click();
            return;
        }
}

LongGame keptAlive(long frames) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velkaro-replay-bench-long";
    std::filesystem::remove_all(folder);
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
    rec::reset();
    rec::setRecording(false);
    fixtures::addGameAssets();
    LongGame out;
    {
        Game game;
        platform::srand(scripted::kGameSeed);
        game.engine->Random_Seed(scripted::kEngineSeed);
        // Recorded from the frame after Start Game, and one frame more that pauses.
        const long total = 61 + frames + 1;
        std::mt19937 random(5);
        std::uniform_real_distribution<float> late(0.0f, 0.0015f);
        std::vector<float> times(static_cast<std::size_t>(total));
        for (float& t : times) t = 0.01f + late(random);
        times.back() = times[times.size() - 2];  // the pausing frame repeats the last one's time
        rec::queueFrameTimes(times);
        Keeper keeper{&game, &times, total - 1};
        rec::setFrameHook(keep, &keeper);
        rec::setMaxFrames(total);
        app::run(game, app::WindowChoice::Windowed);
        rec::setFrameHook(nullptr, nullptr);
        out.hashAfterPause = scripted::stateHash(game, true);
        out.lostAt = game.playState == Paused ? -1 : keeper.lostAt;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder / "velkaro")) {
        std::ifstream in(entry.path(), std::ios::binary);
        out.file.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::remove_all(folder);
    return out;
}

// The keeper's game for 30 minutes at the cap or, when it is lost before, up to a second
// before it is lost: every frame of it alive.
const LongGame& longGame() {
    static const LongGame game = [] {
        LongGame whole = keptAlive(30L * 60 * 100);
        return whole.lostAt < 0 ? whole : keptAlive(whole.lostAt - 61 - 100);
    }();
    return game;
}

void recordFrames(benchmark::State& state, const std::vector<replay::Frame>& frames) {
    std::size_t at = 0;
    CountingSink sink;
    auto writer = std::make_unique<replay::RecordingWriter>(header(), sink);
    for (auto _ : state) {
        writer->frame(frames[at]);
        if (++at == frames.size()) {
            state.PauseTiming();
            at = 0;
            writer = std::make_unique<replay::RecordingWriter>(header(), sink);
            state.ResumeTiming();
        }
    }
}

void BM_RecordFrame_GameMinutes(benchmark::State& state) { recordFrames(state, gameMinutes()); }
void BM_RecordFrame_AtTheCap(benchmark::State& state) { recordFrames(state, atTheCap()); }

// The whole game written once; its size is the counter.
void sizeOf(benchmark::State& state, const std::vector<replay::Frame>& frames) {
    std::size_t size = 0;
    for (auto _ : state) {
        CountingSink sink;
        replay::RecordingWriter writer(header(), sink);
        for (const replay::Frame& f : frames) writer.frame(f);
        writer.finish();
        size = sink.size;
    }
    double seconds = 0.0;
    for (const replay::Frame& f : frames) seconds += static_cast<double>(f.seconds);
    state.counters["bytes"] = static_cast<double>(size);
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["minutes"] = seconds / 60.0;
}

void BM_Size_ThirtyGameMinutes(benchmark::State& state) { sizeOf(state, gameMinutes()); }
void BM_Size_ThirtyMinutesAtTheCap(benchmark::State& state) { sizeOf(state, atTheCap()); }

// A 30-minute game at the cap, cut short as a killed program leaves it, resumed through the
// program on the recording engine: the first loop frame plays every frame and pauses. Counters:
// the frames, the planets standing and needed at the end, and whether the resumed game's state
// is the one the game itself reached (1) or not (0), where that is known.
void resume(benchmark::State& state, const replay::Header& cutHeader,
            const std::vector<replay::Frame>& frames, const LongGame* known) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velkaro-replay-bench";
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
    class Memory : public replay::ByteSink {
    public:
        bool write(std::span<const std::uint8_t> b) override {
            bytes.insert(bytes.end(), b.begin(), b.end());
            return true;
        }
        std::vector<std::uint8_t> bytes;
    } memory;
    {
        replay::RecordingWriter writer(cutHeader, memory);
        for (const replay::Frame& f : frames) writer.frame(f);
        writer.flush();
    }
    // Kept for profiling the real program's --resume on it (its header names this build).
    if (const char* keep = std::getenv("VELKARO_BENCH_CUT_FILE"); keep && known)
        std::ofstream(keep, std::ios::binary)
            .write(reinterpret_cast<const char*>(memory.bytes.data()),
                   static_cast<std::streamsize>(memory.bytes.size()));
    app::Recording recording{folder / "cut.velkaro-replay", memory.bytes,
                             replay::check(memory.bytes, app::thisBuild())};
    if (recording.checked.state != replay::RecordingReader::State::Cut)
        state.SkipWithError("not a cut recording");
    std::uint64_t hash = 0;
    int planets = 0, needed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        rec::reset();
        rec::setRecording(false);
        fixtures::addGameAssets();
        rec::setMaxFrames(1);
        Game game;
        state.ResumeTiming();
        app::run(game, app::WindowChoice::Windowed, &recording, app::WithRecording::Resume);
        state.PauseTiming();
        if (game.playState != Paused && game.playState != GameOver) state.SkipWithError("not resumed");
        hash = scripted::stateHash(game, true);
        planets = game.sun->countPlanets();
        needed = game.planetsNeeded;
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
    state.counters["frames"] = static_cast<double>(recording.checked.frames);
    state.counters["planets"] = planets;
    state.counters["needed"] = needed;
    if (known) state.counters["same"] = hash == known->hashAfterPause ? 1 : 0;
}

// The scripted game is lost within its first minutes, so most of its frames show the
// game-over screen and cost little.
void BM_Resume_ThirtyMinutesAtTheCap(benchmark::State& state) {
    const replay::Header scripted{
        app::thisBuild(), scripted::kGameSeed, scripted::kEngineSeed, {0, 0, 0, 0, 0}};
    resume(state, scripted, atTheCap(), nullptr);
}

// The kept-alive game's recording cut before its pausing frame.
void BM_Resume_KeptAliveGame(benchmark::State& state) {
    const LongGame& game = longGame();
    if (game.lostAt >= 0) state.SkipWithError("the keeper's game was lost before its pause");
    replay::RecordingReader reader(game.file);
    std::vector<replay::Frame> frames;
    for (replay::Frame f; reader.next(f);) frames.push_back(f);
    if (reader.state() != replay::RecordingReader::State::Ended || frames.empty())
        state.SkipWithError("the long game's recording did not end whole");
    else
        frames.pop_back();
    resume(state, reader.header(), frames, &game);
}

}  // namespace

BENCHMARK(BM_Resume_ThirtyMinutesAtTheCap)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resume_KeptAliveGame)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordFrame_GameMinutes);
BENCHMARK(BM_RecordFrame_AtTheCap);
BENCHMARK(BM_Size_ThirtyGameMinutes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Size_ThirtyMinutesAtTheCap)->Iterations(1)->Unit(benchmark::kMillisecond);

// The usual table, then what each run is for: a frame's cost against the frame, or a game's
// size against a megabyte.
class ReplayReporter : public benchmark::ConsoleReporter {
public:
    ReplayReporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.counters.count("frames") && !run.counters.count("bytes")) {
                const auto same = run.counters.find("same");
                const double seconds =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                const double cpu = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                const double frames = run.counters.at("frames").value;
                GetOutputStream() << "  " << run.benchmark_name() << ": " << seconds << " s (" << cpu
                                  << " s of CPU) to resume " << frames << " frames (" << frames / 6000.0
                                  << " minutes at the cap), " << 1e6 * seconds / frames
                                  << " us a frame, 30 minutes of such frames " << seconds / frames * 180000.0
                                  << " s; it ends with " << run.counters.at("planets").value << " planets ("
                                  << run.counters.at("needed").value << " needed)"
                                  << (same == run.counters.end() ? ""
                                      : same->second.value == 1  ? ", the state the game reached"
                                                                 : ", NOT the state the game reached")
                                  << "\n";
                continue;
            }
            if (const auto bytes = run.counters.find("bytes"); bytes != run.counters.end()) {
                GetOutputStream() << "  " << run.benchmark_name() << ": " << run.counters.at("frames").value
                                  << " frames, " << run.counters.at("minutes").value
                                  << " minutes of play: " << bytes->second.value
                                  << " bytes = " << bytes->second.value / (1 << 20) << " MB\n";
                continue;
            }
            const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            GetOutputStream() << "  " << run.benchmark_name() << ": " << seconds * 1e6
                              << " us CPU a frame = " << 100.0 * seconds / kFrameBudget
                              << " % of the 10 ms frame\n";
        }
    }
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ReplayReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
