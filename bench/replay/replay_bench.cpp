// Recording a game: the cost of recording one frame as a share of the 10 ms frame, the
// size of the file a 30-minute game makes, and how long `--resume` takes to bring such a game
// back (every frame played again without drawing, and written to the resumed game's file). The frames are
// those of the scripted game played on the recording engine: for 30 game minutes at the script's 0.04 s
// frames, and for 30 minutes at the frame-rate cap of 100 with frame times that vary from frame to frame, as
// a measured clock's do (the largest file: every frame stores its time).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "app/program.h"
#include "app/replays.h"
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
// program on the recording engine: the first loop frame plays every frame and pauses. The
// scripted game is lost within its first minutes, so most of these frames show the game-over
// screen and cost little: a game that lasts 30 minutes with many planets costs more.
void BM_Resume_ThirtyMinutesAtTheCap(benchmark::State& state) {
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
    const replay::Header cutHeader{
        app::thisBuild(), scripted::kGameSeed, scripted::kEngineSeed, {0, 0, 0, 0, 0}};
    {
        replay::RecordingWriter writer(cutHeader, memory);
        for (const replay::Frame& f : atTheCap()) writer.frame(f);
        writer.flush();
    }
    app::Recording recording{folder / "cut.velkaro-replay", memory.bytes,
                             replay::check(memory.bytes, app::thisBuild())};
    if (recording.checked.state != replay::RecordingReader::State::Cut)
        state.SkipWithError("not a cut recording");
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
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
    state.counters["frames"] = static_cast<double>(recording.checked.frames);
}

}  // namespace

BENCHMARK(BM_Resume_ThirtyMinutesAtTheCap)->Iterations(2)->Unit(benchmark::kMillisecond);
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
                GetOutputStream()
                    << "  " << run.benchmark_name() << ": "
                    << run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit)
                    << " s to resume " << run.counters.at("frames").value
                    << " frames of the scripted game (lost early: mostly the game-over screen)\n";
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
