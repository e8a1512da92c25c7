// Textures: pictures decoded with stb_image and uploaded as RGBA. A file name loaded again
// returns the same handle with one more reference.
#include <string>

#include "common/named_cache.h"
#include "common/picture_texture.h"
#include "core.h"
#include "subsystems.h"

namespace desktop {
namespace {

using Texture = platform::PictureTexture;

using Textures = platform::NamedCache<Texture>;

Textures& textures() {
    static Textures& t = *new Textures;
    return t;
}

// Decodes and uploads a picture, filed under `name` unless that is empty; 0 with a log line
// when it is not a picture.
HTexture create(const unsigned char* bytes, std::size_t size, bool mipmap, const std::string& name) {
    const std::string label = name.empty() ? "a picture in memory" : name;
    Texture texture;
    if (!platform::uploadPicture(bytes, size, mipmap, label, logf, texture)) return 0;
    const HTexture handle = textures().add(texture, name);
    if (!handle) {
        logf("Texture_Load: too many textures for %s", label.c_str());
        glDeleteTextures(1, &texture.name);
    }
    return handle;
}

}  // namespace

void texturesShutdown() {
    Textures& t = textures();
    t.forEach([](HTexture, Texture& texture) { glDeleteTextures(1, &texture.name); });
    t.clear();
}

unsigned textureName(HTexture texture) {
    const Texture* t = textures().get(texture);
    return t ? t->name : 0;
}

}  // namespace desktop

using desktop::textures;

HTexture Engine::Texture_Load(const char* filename, std::uint32_t size, bool mipmap) {
    if (!filename) return 0;
    if (!desktop::window()) {
        desktop::logf("Texture_Load: the engine is not initiated");
        return 0;
    }
    if (size != 0) return desktop::create(reinterpret_cast<const unsigned char*>(filename), size, mipmap, "");
    const std::string name = platform::normaliseName(filename);
    if (const HTexture cached = textures().take(name)) return cached;
    std::string bytes;
    if (!desktop::readResource(name, bytes)) {
        desktop::logf("Texture_Load: cannot find %s", filename);
        return 0;
    }
    return desktop::create(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mipmap, name);
}

void Engine::Texture_Free(HTexture texture) {
    textures().release(texture, [texture](desktop::Texture& t) {
        desktop::rendererForget(texture);
        glDeleteTextures(1, &t.name);
    });
}

int Engine::Texture_GetWidth(HTexture texture, bool) {
    const desktop::Texture* t = textures().get(texture);
    return t ? t->width : 0;
}

int Engine::Texture_GetHeight(HTexture texture, bool) {
    const desktop::Texture* t = textures().get(texture);
    return t ? t->height : 0;
}
