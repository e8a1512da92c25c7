// Textures: pictures decoded with stb_image and uploaded as RGBA. A file name loaded again
// returns the same handle with one more reference. Mipmaps are made when a picture loaded
// with them is first drawn smaller than it is; the game's two such pictures never are.
#include <epoxy/gl.h>

#include <string>

#include "common/named_cache.h"
#include "common/picture_texture.h"
#include "core.h"
#include "subsystems.h"

namespace desktop {
namespace {

struct Texture : platform::DescribedTexture {
    bool mipmapsMade = false;
};

using Textures = platform::NamedCache<Texture>;

Textures& textures() {
    static Textures& t = *new Textures;
    return t;
}

// Uploaded without mipmaps: they wait until the picture is first drawn smaller.
HTexture create(const unsigned char* bytes, std::size_t size, bool mipmap, const std::string& name) {
    return platform::createTexture(textures(), bytes, size, false, mipmap, name, logf);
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

bool textureForBatch(HTexture texture, platform::BatchTexture& picture) {
    const Texture* t = textures().get(texture);
    if (!t) return false;
    picture = t->picture;
    return true;
}

void textureDrawnSmaller(HTexture texture) {
    Texture* t = textures().get(texture);
    if (!t || !t->picture.mipmapped || t->mipmapsMade) return;
    t->mipmapsMade = true;
    glBindTexture(GL_TEXTURE_2D, t->name);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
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
    if (textures().failed(name)) return 0;  // logged when it failed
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
