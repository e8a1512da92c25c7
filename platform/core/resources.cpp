// Resource_* once for every platform: the argument checks, the name checks and the block
// handed to the game. Where the bytes come from is the backend's (backend_resources.h).
#include "core/resources.h"

#include <cstdlib>

#include "common/engine_io.h"
#include "common/named_cache.h"
#include "core/backend_resources.h"
#include "core/log.h"
#include "engine.h"

namespace core {

bool readResource(const std::string& name, std::string& bytes) {
    const std::string path = platform::normaliseName(name);
    return platform::staysInsideDataFolders(path) && backend::readFile(path, bytes);
}

}  // namespace core

bool Engine::Resource_AttachPack(const char* filename, const char* password) {
    if (!filename || !*filename) return false;
    if (password) {
        core::logf("Pack %s: passwords are not supported", filename);
        return false;
    }
    return backend::attachPack(platform::normaliseName(filename));
}

void* Engine::Resource_Load(const char* filename, std::uint32_t* size) {
    if (size) *size = 0;
    if (!filename) return nullptr;
    std::string bytes;
    if (!core::readResource(filename, bytes)) {
        core::logf("Can't find %s", filename);
        return nullptr;
    }
    void* block = platform::resourceBlock(bytes, size);
    if (!block) core::logf("Out of memory loading %s", filename);
    return block;
}

void Engine::Resource_Free(void* resource) { std::free(resource); }
