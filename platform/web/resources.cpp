// Files in the browser: the page downloads the game's data bundle and emscripten unpacks it
// into its in-memory file system before the game starts, so reading a file is a plain read
// of the working folder ("/"). Every read is bounded like on the desktop.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/engine_io.h"
#include "web.h"

namespace web {

bool readResource(const std::string& name, std::string& bytes) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return platform::staysInsideDataFolders(path) && platform::readPlainFile(path, bytes, logf);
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
