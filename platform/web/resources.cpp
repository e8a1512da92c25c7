// Files in the browser: the page downloads the game's data bundle and emscripten unpacks it
// into its in-memory file system before the game starts, so reading a file is a plain read
// of the working folder ("/"). Every read is bounded like on the desktop.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/engine_io.h"
#include "web.h"

namespace web {
namespace {

// Larger files are refused: no asset of the game comes near it.
constexpr std::size_t kMaxResourceBytes = 64u << 20;

}  // namespace

bool readResource(const std::string& name, std::string& bytes) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty()) return false;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (static_cast<std::uint64_t>(info.st_size) > kMaxResourceBytes) {
        logf("%s is larger than %zu bytes; not loaded", path.c_str(), kMaxResourceBytes);
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bytes.assign(static_cast<std::size_t>(info.st_size), '\0');
    const std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got != bytes.size()) {
        logf("Can't read %s", path.c_str());
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace web

// The page bundles the game's files loose; a ZIP pack is not read in the browser.
bool Engine::Resource_AttachPack(const char* filename, const char* password) {
    if (!filename || !*filename || password) return false;
    web::logf("Pack %s: the browser version reads the files the page loaded, not packs", filename);
    return false;
}

void* Engine::Resource_Load(const char* filename, std::uint32_t* size) {
    if (size) *size = 0;
    if (!filename) return nullptr;
    std::string bytes;
    if (!web::readResource(filename, bytes)) {
        web::logf("Can't find %s", filename);
        return nullptr;
    }
    void* block = platform::resourceBlock(bytes, size);
    if (!block) web::logf("Out of memory loading %s", filename);
    return block;
}

void Engine::Resource_Free(void* resource) { std::free(resource); }
