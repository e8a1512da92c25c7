// Pictures made into textures, the same way by both real engines: decoded to RGBA, checked
// against hostile sizes first, uploaded repeating in both directions, with mipmaps when
// asked for. Header-only, as it needs the engine's GL context and GL library.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <functional>
#include <string>

#include "common/gl_api.h"
#include "common/named_cache.h"
#include "common/picture_decoder.h"
#include "common/vertex_batch.h"

namespace platform {

struct PictureTexture {
    GLuint name = 0;
    int width = 0;
    int height = 0;
};

// Twice the largest picture of the game a side: a hostile header must not make the decoder
// fill hundreds of megabytes.
constexpr int kMaxPictureSide = 2048;

// Called with the decoded pixels before they are freed, for an engine that keeps something
// it finds in them.
using PixelsSeen = std::function<void(const Picture&)>;

// Decodes and uploads the picture; false, with a log line naming `label`, when it is not a
// picture the engine takes.
inline bool uploadPicture(const unsigned char* bytes, std::size_t size, bool mipmap, const std::string& label,
                          LogFunction log, PictureTexture& texture, const PixelsSeen& seen = {}) {
    if (size == 0 || size > static_cast<std::size_t>(INT_MAX)) {
        log("Texture_Load: %s is empty or too large", label.c_str());
        return false;
    }
    // The header is checked first, so a hostile one cannot make the decoder allocate
    // gigabytes for a picture the driver would refuse anyway.
    int width = 0, height = 0;
    if (!pictureSize(bytes, size, width, height)) {
        log("Texture_Load: cannot decode %s (%s)", label.c_str(), pictureFailure());
        return false;
    }
    // Some decoders accept a header of zero width or height; such a picture has no pixels.
    if (width <= 0 || height <= 0) {
        log("Texture_Load: %s is %d x %d pixels", label.c_str(), width, height);
        return false;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    maxSize = std::min<GLint>(maxSize, kMaxPictureSide);
    if (width > maxSize || height > maxSize) {
        log("Texture_Load: %s is %d x %d, larger than the %d pixels allowed", label.c_str(), width, height,
            maxSize);
        return false;
    }
    Picture picture;
    if (!decodePicture(bytes, size, picture)) {
        log("Texture_Load: cannot decode %s (%s)", label.c_str(), pictureFailure());
        return false;
    }
    if (picture.width != width || picture.height != height) {
        log("Texture_Load: %s decoded at another size than its header gives", label.c_str());
        freePicture(picture);
        return false;
    }
    texture.width = width;
    texture.height = height;
    if (seen) seen(picture);
    glGenTextures(1, &texture.name);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels);
    freePicture(picture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Linear filtering samples a texel's centre exactly when a quad sits on whole pixels at
    // scale 1, so such a picture shows each texel once; scaled or turned pictures stay smooth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmap) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// A texture as both engines keep it: its GL name and size, and what the vertex batch needs
// to know of its picture.
struct DescribedTexture : PictureTexture {
    BatchTexture picture;
};

// Decodes and uploads a picture into `textures`, filed under `name` unless that is empty;
// 0 with a log line when it is not a picture or there is no room. `uploadMipmaps`: made now;
// `mipmapped`: made now or when the engine first draws the picture smaller.
template <class Texture>
HTexture createTexture(NamedCache<Texture>& textures, const unsigned char* bytes, std::size_t size,
                       bool uploadMipmaps, bool mipmapped, const std::string& name, LogFunction log) {
    const std::string label = name.empty() ? "a picture in memory" : name;
    Texture texture;
    const auto lookAtPixels = [&texture, mipmapped](const Picture& picture) {
        describePicture(picture.pixels, picture.width, picture.height, mipmapped, texture.picture);
    };
    if (!uploadPicture(bytes, size, uploadMipmaps, label, log, texture, lookAtPixels)) return 0;
    const HTexture handle = textures.add(texture, name);
    if (!handle) {
        log("Texture_Load: too many textures for %s", label.c_str());
        glDeleteTextures(1, &texture.name);
    }
    return handle;
}

}  // namespace platform
