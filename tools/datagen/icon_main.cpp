// velkaro_icon: draws the program's icon in the sizes desktop menus ask for, laid out as an
// icon theme folder, or the set a web app installs with.
//
//   velkaro_icon OUTDIR SIZE...   writes OUTDIR/<SIZE>x<SIZE>/apps/velkaro.png
//   velkaro_icon --web OUTDIR     writes icon-192.png, icon-512.png, icon-maskable-512.png,
//                                 apple-touch-icon.png (180, filled) and favicon.ico (16, 32)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "icon.h"

namespace {

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::fprintf(stderr, "velkaro_icon: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An ICO file holding each size as a PNG, which every browser reads.
std::string icoOf(const std::vector<int>& sizes) {
    std::vector<std::string> pictures;
    for (int size : sizes) pictures.push_back(datagen::encodePngFiltered(datagen::appIcon(size)));
    std::string out;
    putLittleEndian(out, 0, 2);
    putLittleEndian(out, 1, 2);  // an icon
    putLittleEndian(out, static_cast<std::uint32_t>(sizes.size()), 2);
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        out.push_back(static_cast<char>(sizes[i] & 0xFF));  // 256 is written as 0
        out.push_back(static_cast<char>(sizes[i] & 0xFF));
        putLittleEndian(out, 0, 2);   // no palette, reserved
        putLittleEndian(out, 1, 2);   // planes
        putLittleEndian(out, 32, 2);  // bits per pixel
        putLittleEndian(out, static_cast<std::uint32_t>(pictures[i].size()), 4);
        putLittleEndian(out, offset, 4);
        offset += static_cast<std::uint32_t>(pictures[i].size());
    }
    for (const std::string& picture : pictures) out += picture;
    return out;
}

int webIcons(const std::filesystem::path& folder) {
    const struct {
        const char* name;
        int size;
        bool maskable;
    } icons[] = {{"icon-192.png", 192, false},
                 {"icon-512.png", 512, false},
                 {"icon-maskable-512.png", 512, true},
                 // iOS rounds the corners itself and shows transparency as black.
                 {"apple-touch-icon.png", 180, true}};
    for (const auto& icon : icons)
        if (!writeFile(folder / icon.name,
                       datagen::encodePngFiltered(datagen::appIcon(icon.size, icon.maskable))))
            return 1;
    return writeFile(folder / "favicon.ico", icoOf({16, 32})) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--web") return webIcons(argv[2]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: velkaro_icon OUTDIR SIZE...  or  velkaro_icon --web OUTDIR\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "velkaro_icon: size %s is not within 16..1024\n", argv[i]);
            return 2;
        }
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        if (!writeFile(std::filesystem::path(argv[1]) / name / "apps" / "velkaro.png",
                       datagen::encodePng(datagen::appIcon(size))))
            return 1;
    }
    return 0;
}
