// What volumes above 100 sound like: SDL's disk output (raw 16-bit stereo) records what a
// sound card would be sent, and the test measures the peaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine.h"
#include "fixtures.h"

namespace fs = std::filesystem;

namespace {

// Raw 16-bit little-endian samples, scaled to -1..1.
std::vector<float> readPcm16(const std::string& file) {
    std::vector<float> samples;
    for (std::size_t i = 0; i + 1 < file.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(file[i]);
        const auto hi = static_cast<unsigned char>(file[i + 1]);
        const auto u = static_cast<std::uint16_t>(lo | hi << 8);
        samples.push_back(static_cast<float>(static_cast<std::int16_t>(u)) / 32768.0f);
    }
    return samples;
}

struct Burst {
    float peak = 0;
    std::size_t samples = 0;
    std::size_t atFullScale = 0;  // |sample| >= 0.998
};

// The sounding stretches, split at silences of at least `gap` samples.
std::vector<Burst> bursts(const std::vector<float>& samples, std::size_t gap) {
    std::vector<Burst> found;
    std::size_t quiet = gap;
    for (float s : samples) {
        const float level = std::fabs(s);
        if (level < 0.001f) {
            ++quiet;
            continue;
        }
        if (quiet >= gap) found.emplace_back();
        quiet = 0;
        Burst& b = found.back();
        b.peak = std::max(b.peak, level);
        ++b.samples;
        if (level >= 0.998f) ++b.atFullScale;
    }
    return found;
}

TEST(Loudness, VolumeAbove100PlaysLouderWithinFullScale) {
    const fs::path root = fixtures::makeTempFolder();
    const fs::path output = root / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    fixtures::writeTone(root / "half.wav", 44100, 1, 0.2, 441, 0.5);
    fixtures::writeTone(root / "loud.wav", 44100, 1, 0.2, 441, 0.9);

    Engine* engine = engineCreate(ENGINE_VERSION);
    engine->System_SetState(STATE_WINDOWED, true);
    ASSERT_TRUE(engine->System_Initiate());
    // Data names are relative to the game's folders: an absolute one is refused.
    const fs::path previous = fs::current_path();
    fs::current_path(root);
    const HEffect half = engine->Effect_Load("half.wav");
    const HEffect loud = engine->Effect_Load("loud.wav");
    fs::current_path(previous);
    ASSERT_NE(half, 0u);
    ASSERT_NE(loud, 0u);
    // The output opens beside the game; its file appears when it does.
    for (int i = 0; i < 500 && !fs::exists(output); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(output)) << "no output within 5 s";
    const std::pair<HEffect, int> plays[] = {{half, 100}, {half, 130}, {loud, 100}, {loud, 200}};
    for (const auto& [effect, volume] : plays) {
        engine->Effect_PlayEx(effect, volume);
        std::this_thread::sleep_for(std::chrono::milliseconds(450));
    }
    engine->System_Shutdown();
    engine->Release();

    const std::vector<Burst> b = bursts(readPcm16(fixtures::readFile(output)), 4410);
    ASSERT_EQ(b.size(), 4u);
    for (std::size_t i = 0; i < b.size(); ++i)
        std::printf("burst %zu, volume %d: peak %.4f, %zu of %zu samples at full scale\n", i, plays[i].second,
                    b[i].peak, b[i].atFullScale, b[i].samples);
    // Half scale at 130 comes out 1.3 times as loud as at 100.
    EXPECT_NEAR(b[1].peak / b[0].peak, 1.3f, 0.03f);
    // A centred sound reaches each of the two speakers at 0.6 of its level, so 0.9 at 200
    // would reach 1.07: it is not quieter than at 100, and it is held within full scale
    // rather than clipped (a clipped sine would sit at full scale a good part of the time).
    EXPECT_GE(b[3].peak, b[2].peak);
    EXPECT_LT(b[3].atFullScale, b[3].samples / 100);
    fs::remove_all(root);
}

}  // namespace
