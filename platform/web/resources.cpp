// Files in the browser: the page downloads the game's data bundle and emscripten unpacks it
// into its in-memory file system before the game starts, so reading a file is a plain read
// of the working folder ("/"). Every read is bounded like on the desktop.
#include "common/engine_io.h"
#include "core/backend_resources.h"
#include "web.h"

bool backend::readFile(const std::string& path, std::string& bytes) {
    return platform::readPlainFile(path, bytes, web::logf);
}

// The page bundles the game's files loose; a ZIP pack is not read in the browser.
bool backend::attachPack(const std::string& path) {
    web::logf("Pack %s: the browser version reads the files the page loaded, not packs", path.c_str());
    return false;
}
