// Textures: pictures decoded and uploaded as RGBA, kept by file name and counted (a name
// loaded again returns the same handle with one more reference). Mipmaps are made when a
// picture loaded with them is first drawn smaller than it is; the game's two such pictures
// never are. Each texture keeps what it was made from, its file or for a picture handed
// over in memory its encoded bytes (small next to its pixels), so that a GL context that is
// lost can have it made again.
#include "core/textures.h"

#include <string>

#include "common/gl_api.h"
#include "common/named_cache.h"
#include "common/picture_texture.h"
#include "core/log.h"
#include "core/renderer.h"
#include "core/resources.h"

namespace core {
namespace {

struct Texture : platform::DescribedTexture {
    std::string file;   // empty for a picture handed over in memory
    std::string bytes;  // the picture in memory
    bool mipmapsMade = false;
};

using Textures = platform::NamedCache<Texture>;

// Never destroyed: the game gives back textures from static destructors at exit, which may
// run after ours would.
Textures& textures() {
    static Textures& t = *new Textures;
    return t;
}

// Uploaded without mipmaps: they wait until the picture is first drawn smaller.
HTexture create(const unsigned char* bytes, std::size_t size, bool mipmap, const std::string& name) {
    const HTexture handle = platform::createTexture(textures(), bytes, size, false, mipmap, name, logf);
    if (Texture* t = textures().get(handle)) {
        t->file = name;
        if (name.empty()) t->bytes.assign(reinterpret_cast<const char*>(bytes), size);
    }
    return handle;
}

}  // namespace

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
    if (!t || !t->name || !t->picture.mipmapped || t->mipmapsMade) return;
    t->mipmapsMade = true;
    glBindTexture(GL_TEXTURE_2D, t->name);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

void texturesShutdown() {
    Textures& t = textures();
    t.forEach([](HTexture, Texture& texture) { glDeleteTextures(1, &texture.name); });
    t.clear();
}

// Deleting the names of a lost context is harmless, and frees their slots in the browser's
// tables.
void texturesLost() {
    textures().forEach([](HTexture, Texture& t) {
        glDeleteTextures(1, &t.name);
        t.name = 0;
        t.mipmapsMade = false;
    });
}

// One texture at a time, so no more than one picture's pixels are in memory at once.
void texturesRestore() {
    textures().forEach([](HTexture, Texture& t) {
        std::string read;
        const std::string* bytes = &t.bytes;
        if (!t.file.empty()) {
            if (!readResource(t.file, read)) {
                logf("Renderer: cannot read %s again after the context came back", t.file.c_str());
                return;
            }
            bytes = &read;
        }
        platform::PictureTexture made;
        if (!platform::uploadPicture(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(),
                                     false, t.file.empty() ? "a picture in memory" : t.file, logf, made))
            return;
        t.name = made.name;
    });
}

}  // namespace core

using core::textures;

HTexture Engine::Texture_Load(const char* filename, std::uint32_t size, bool mipmap) {
    if (!filename) return 0;
    if (!core::rendererStarted()) {
        core::logf("Texture_Load: the engine is not initiated");
        return 0;
    }
    if (size != 0) return core::create(reinterpret_cast<const unsigned char*>(filename), size, mipmap, "");
    const std::string name = platform::normaliseName(filename);
    if (HTexture known = 0; textures().settled(name, known)) return known;
    std::string bytes;
    if (!core::readResource(name, bytes)) {
        core::logf("Texture_Load: cannot find %s", filename);
        return 0;
    }
    return core::create(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mipmap, name);
}

void Engine::Texture_Free(HTexture texture) {
    textures().release(texture, [texture](core::Texture& t) {
        core::rendererForget(texture);
        glDeleteTextures(1, &t.name);
    });
}

int Engine::Texture_GetWidth(HTexture texture, bool) {
    const core::Texture* t = textures().get(texture);
    return t ? t->width : 0;
}

int Engine::Texture_GetHeight(HTexture texture, bool) {
    const core::Texture* t = textures().get(texture);
    return t ? t->height : 0;
}
