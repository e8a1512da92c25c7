/*
 * Builds the content of every game data file by running a fixed list of jobs, each of which
 * returns the bytes of one or more files. The jobs are shared out over a thread pool that pulls
 * job indices from an atomic counter. Each job's output is stored in the slot for its own index,
 * so the final list follows the job order and the file names whatever the thread count. The font
 * job is the only one that yields two files.
 */
#include "assets.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "font.h"
#include "image.h"
#include "mp3.h"
#include "pictures.h"
#include "presets.h"
#include "sounds.h"

namespace datagen {

namespace {

// Sound effects are encoded at this fixed rate, whatever musicKbps the caller passes for the
// music.
constexpr int EffectKbps = 96;

// The vector returned by make must have one entry per name: entry k becomes the file names[k].
struct Job {
    std::vector<std::string> names;  // the files this job writes, in pack order
    std::function<std::vector<std::string>()> make;
};

}  // namespace

std::vector<DataFile> generateData(const std::string& fontPath, unsigned threads, int musicKbps) {
    // Wraps a maker of one file's content as a job with a single name.
    auto one = [](std::string name, std::function<std::string()> make) {
        return Job{{std::move(name)}, [make] { return std::vector<std::string>{make()}; }};
    };
    // Longest jobs first so the threads finish together.
    std::vector<Job> jobs;
    jobs.push_back(one("Media/VelkaroPlay.mp3", [musicKbps] { return encodeMp3(playMusic(), musicKbps); }));
    jobs.push_back(
        one("Media/Instruct.mp3", [musicKbps] { return encodeMp3(instructionsMusic(), musicKbps); }));
    jobs.push_back(one("Media/Menu.mp3", [musicKbps] { return encodeMp3(menuMusic(), musicKbps); }));
    jobs.push_back(one("Stars.tga", [] { return encodeTga(starField(), false); }));
    // fontPath is captured by reference, which works because every job finishes before the pool is
    // joined and the function returns.
    jobs.push_back(
        one("Texture/MenuBG.tga", [&fontPath] { return encodeTga(menuBackground(fontPath), true); }));
    jobs.push_back(one("Black.tga", [] { return encodeTga(backdropOverlay(), true); }));
    jobs.push_back(one("Texture/InstructBG.tga", [] { return encodeTga(instructionsBackground(), true); }));
    jobs.push_back(Job{{"myFont.fnt", "myFont.png"}, [&fontPath] {
                           BitmapFontFiles font = buildBitmapFont(fontPath, "myFont.png");
                           return std::vector<std::string>{font.description, encodePng(font.texture)};
                       }});
    jobs.push_back(one("Media/Explode.mp3", [] { return encodeMp3(explodeSound(), EffectKbps); }));
    jobs.push_back(one("Media/Move.mp3", [] { return encodeMp3(moveSound(), EffectKbps); }));
    jobs.push_back(one("Media/Increase.mp3", [] { return encodeMp3(increaseSound(), EffectKbps); }));
    jobs.push_back(one("Media/MenuSelect.mp3", [] { return encodeMp3(menuSelectSound(), EffectKbps); }));
    jobs.push_back(one("Media/Navigate.mp3", [] { return encodeMp3(navigateSound(), EffectKbps); }));
    jobs.push_back(one("Media/Select.mp3", [] { return encodeMp3(selectSound(), EffectKbps); }));
    jobs.push_back(one("Media/Deselect.mp3", [] { return encodeMp3(deselectSound(), EffectKbps); }));
    jobs.push_back(one("Texture/Planet.png", [] { return encodePng(planetFrames()); }));
    jobs.push_back(one("particles.png", [] { return encodePng(glow()); }));
    jobs.push_back(one("Ouch.png", [] { return encodePng(flareFrames()); }));
    jobs.push_back(one("Texture/Cursor.png", [] { return encodePng(cursor()); }));
    jobs.push_back(one("particle1.psi", [] { return encodePreset(sunCorona()); }));
    jobs.push_back(one("Boom3.psi", [] { return encodePreset(explosionBurst()); }));

    std::vector<std::vector<std::string>> results(jobs.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // Each increment claims one index, so every job runs exactly once and only one thread
        // writes each results slot.
        for (size_t i = next++; i < jobs.size(); i = next++) results[i] = jobs[i].make();
    };
    std::vector<std::thread> pool;
    // The calling thread also works, so pool threads start at 1. For example, threads=4 gives
    // three pool threads plus the caller, and threads=0 is treated as 1.
    for (unsigned t = 1; t < std::max(1u, threads); ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();

    std::vector<DataFile> files;
    // The results are moved out in job order, with names matched to contents by position.
    for (size_t i = 0; i < jobs.size(); ++i)
        for (size_t k = 0; k < jobs[i].names.size(); ++k)
            files.push_back({jobs[i].names[k], std::move(results[i][k])});
    return files;
}

}  // namespace datagen
