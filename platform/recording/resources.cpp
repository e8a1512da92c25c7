// The recording engine's files and textures: fixtures or real files, pictures measured but
// never uploaded. Names are filed as the real engines file them, but the textures are its
// own table: its handles count up from 1 across every kind of object, and tests compare the
// recorded calls that show them.
#include <stb/stb_image.h>

#include <cstdlib>

#include "common/engine_io.h"
#include "state.h"

using namespace recording;

bool Engine::Resource_AttachPack(const char* filename, const char* password) {
    record("Resource_AttachPack(%s)", filename ? filename : "");
    if (!filename || password) return false;
    std::vector<std::uint8_t> bytes;
    if (!readFile(filename, bytes)) return false;
    state().packs.emplace_back(filename);
    return true;
}

void* Engine::Resource_Load(const char* filename, std::uint32_t* size) {
    State& s = state();
    if (size) *size = 0;
    if (!filename) return nullptr;
    std::vector<std::uint8_t> bytes;
    if (!readFile(filename, bytes)) return nullptr;
    // The block as the real engines hand it over, with its NUL after the bytes.
    void* block = platform::resourceBlock(std::string(bytes.begin(), bytes.end()), size);
    if (!block) return nullptr;
    ++s.fileReads;
    ++s.liveBlocks;
    return block;
}

void Engine::Resource_Free(void* resource) {
    if (!resource) return;
    --state().liveBlocks;
    std::free(resource);
}

HTexture Engine::Texture_Load(const char* filename, std::uint32_t size, bool mipmap) {
    State& s = state();
    HTexture result = 0;
    // As on the real engines, a texture needs the renderer that System_Initiate starts.
    if (filename && !s.initiated) {
        if (s.recording) s.logs.emplace_back("Texture_Load: the engine is not initiated");
        record("Texture_Load(%s, %u, %d) = 0", size != 0 ? "<memory>" : filename, size, mipmap ? 1 : 0);
        return 0;
    }
    if (filename && size != 0) {
        int w = 0, h = 0, n = 0;
        if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(filename), static_cast<int>(size), &w, &h,
                                  &n)) {
            result = newHandle();
            s.textures[result] = TextureEntry{"<memory>", w, h, 1};
        }
        record("Texture_Load(<memory>, %u, %d) = %u", size, mipmap ? 1 : 0, result);
        return result;
    }
    if (!filename) return 0;
    const std::string key = normalise(filename);
    for (auto& [h, e] : s.textures) {
        if (e.name == key) {
            ++e.refs;
            result = h;
        }
    }
    if (!result) {
        int w = 0, h = 0;
        bool ok = false;
        if (auto it = s.fakeTextures.find(key); it != s.fakeTextures.end()) {
            w = it->second.first;
            h = it->second.second;
            ok = true;
        } else {
            std::vector<std::uint8_t> bytes;
            int n = 0;
            if (readFile(key, bytes)) {
                ++s.fileReads;
                ok = stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n) != 0;
            }
        }
        if (ok) {
            result = newHandle();
            s.textures[result] = TextureEntry{key, w, h, 1};
        }
    }
    record("Texture_Load(%s, %u, %d) = %u", filename, size, mipmap ? 1 : 0, result);
    return result;
}

void Engine::Texture_Free(HTexture texture) {
    State& s = state();
    auto it = s.textures.find(texture);
    if (it == s.textures.end()) return;
    if (--it->second.refs <= 0) s.textures.erase(it);
}

int Engine::Texture_GetWidth(HTexture texture, bool) {
    auto it = state().textures.find(texture);
    return it == state().textures.end() ? 0 : it->second.width;
}

int Engine::Texture_GetHeight(HTexture texture, bool) {
    auto it = state().textures.find(texture);
    return it == state().textures.end() ? 0 : it->second.height;
}
