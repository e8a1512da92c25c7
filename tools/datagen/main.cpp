// velkaro_datagen: makes every picture, sound, music track, the font and the particle
// presets of the game and packs them into Data.dat.
//
//   velkaro_datagen --pack OUT.dat --font FACE.ttf [--loose DIR [--png]] [--music-kbps K]
//                   [--threads N]
//
// --loose also writes each file under DIR, for looking at them and for the browser's data;
// with --png the TGA pictures there are PNGs of the same pixels under the same names (the
// picture loader knows a file by its bytes), a fraction of the size to download, and the
// PNGs are packed smaller.
// --music-kbps encodes the music at another bit rate than the desktop's 128 kbit/s.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "assets.h"
#include "image.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: velkaro_datagen --pack OUT.dat --font FACE.ttf [--loose DIR [--png]] [--music-kbps "
                 "K] [--threads N]\n");
    return 2;
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::string packPath, looseDir, fontPath;
    bool loosePng = false;
    int musicKbps = datagen::kMusicKbps;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--png") {
            loosePng = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (arg == "--pack") {
            packPath = value;
        } else if (arg == "--font") {
            fontPath = value;
        } else if (arg == "--loose") {
            looseDir = value;
        } else if (arg == "--music-kbps") {
            musicKbps = std::atoi(value.c_str());
            if (musicKbps < 32 || musicKbps > 320) return usage();
        } else if (arg == "--threads") {
            threads = static_cast<unsigned>(std::max(1, std::atoi(value.c_str())));
        } else {
            return usage();
        }
    }
    if (packPath.empty() || fontPath.empty()) return usage();
    if (!std::filesystem::exists(fontPath)) {
        std::fprintf(stderr, "velkaro_datagen: font not found: %s\n", fontPath.c_str());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    const std::vector<datagen::DataFile> files = datagen::generateData(fontPath, threads, musicKbps);
    for (const datagen::DataFile& file : files)
        if (file.bytes.empty()) {
            std::fprintf(stderr, "velkaro_datagen: could not make %s\n", file.name.c_str());
            return 1;
        }
    if (!datagen::writePack(packPath, files)) return 1;
    if (!looseDir.empty())
        for (const datagen::DataFile& file : files) {
            std::string bytes = file.bytes;
            if (loosePng && file.name.ends_with(".tga")) bytes = datagen::tgaAsPng(file.bytes);
            if (loosePng && file.name.ends_with(".png")) bytes = datagen::pngRepacked(file.bytes);
            if (bytes.empty()) {
                std::fprintf(stderr, "velkaro_datagen: cannot store %s as PNG\n", file.name.c_str());
                return 1;
            }
            if (!writeFile(std::filesystem::path(looseDir) / file.name, bytes)) {
                std::fprintf(stderr, "velkaro_datagen: cannot write %s under %s\n", file.name.c_str(),
                             looseDir.c_str());
                return 1;
            }
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t total = 0;
    for (const datagen::DataFile& file : files) total += file.bytes.size();
    std::printf("velkaro_datagen: %zu files, %.1f MB, in %.2f s on %u threads\n", files.size(), total / 1e6,
                seconds, threads);
    return 0;
}
