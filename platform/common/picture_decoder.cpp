// stb_image built into the engine with only the formats the game's pictures come in. The
// other decoders of the system's build (JPEG above all) misbehave on hostile files: a
// damaged JPEG Huffman table writes past its array.
#include "common/picture_decoder.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// The decoder grows its buffers to whatever a file's compressed data inflates to: a 1 x 1 PNG
// can inflate to gigabytes. Its memory goes through these functions instead, which keep the
// blocks of one decode together within this limit. The largest picture we accept, 2048 a side
// at 8 bits a channel, needs at most about 50 MB at once (the inflated rows and the RGBA
// pixels); a 16-bit picture that large is refused.
constexpr std::size_t kDecoderMemoryLimit = 64u << 20;
std::size_t decoderBytes = 0;  // live blocks of the decoder; the engines decode on their one thread
bool decoderRefused = false;   // the last decode asked for more than the limit

// Each block carries its size in front, so that realloc and free know what they give back.
struct alignas(std::max_align_t) BlockHeader {
    std::size_t size;
};

void* decoderAllocate(std::size_t size) {
    if (size > kDecoderMemoryLimit - decoderBytes) {
        decoderRefused = true;
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!header) return nullptr;
    header->size = size;
    decoderBytes += size;
    return header + 1;
}

void decoderFree(void* block) {
    if (!block) return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    decoderBytes -= header->size;
    std::free(header);
}

void* decoderReallocate(void* block, std::size_t size) {
    if (!block) return decoderAllocate(size);
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    const std::size_t old = header->size;
    if (size > old && size - old > kDecoderMemoryLimit - decoderBytes) {
        decoderRefused = true;
        return nullptr;
    }
    auto* grown = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
    if (!grown) return nullptr;
    grown->size = size;
    decoderBytes = decoderBytes - old + size;
    return grown + 1;
}

}  // namespace
}  // namespace platform

#define STBI_MALLOC(size) platform::decoderAllocate(size)
#define STBI_REALLOC(block, size) platform::decoderReallocate(block, size)
#define STBI_FREE(block) platform::decoderFree(block)
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb_image.h>

namespace platform {

namespace {

const char* ownFailure = nullptr;  // set when a check of ours refused the bytes, not stb

// A PNG is its signature followed by chunks: a big-endian length, a four-letter type, the
// data and a CRC. The decoder grows its buffer to whatever length a data chunk claims before
// it finds out the file is shorter, so a damaged file of a few bytes could cost a gigabyte.
// The chunks are walked first and a file whose chunk runs past its end is refused.
bool pngChunksFit(const unsigned char* bytes, std::size_t size) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < sizeof signature || std::memcmp(bytes, signature, sizeof signature) != 0) return true;
    std::size_t at = sizeof signature;
    while (size - at >= 8) {
        const std::uint32_t length = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                                     (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
        const bool end = std::memcmp(bytes + at + 4, "IEND", 4) == 0;
        if (size - at - 8 < std::size_t{length}) return false;
        at += 8 + std::size_t{length};
        if (end) return true;
        if (size - at < 4) return false;  // the CRC is missing
        at += 4;
    }
    return true;  // what is left is too short for a chunk; the decoder reports it
}

std::uint32_t littleEndian(const unsigned char* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

// Uncompressed TGA and BMP pictures hold their pixels as they are, so a whole file is at least
// as long as its header says the pixels need. The decoder reads zeros past the end of a short
// one: a 20-byte file claiming 2048 x 2048 pixels would be decoded and drawn as a 16 MB black
// picture. Compressed ones (RLE) are left to the decoder, which stops at the end of the file.
bool pixelsFit(const unsigned char* bytes, std::size_t size) {
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        if (size < 30) return true;  // too short for the header; the decoder reports it
        const std::uint64_t offset = littleEndian(bytes + 10, 4);
        const std::uint32_t header = littleEndian(bytes + 14, 4);
        std::uint64_t width = 0, height = 0, bits = 0, compression = 0;
        if (header == 12) {  // the old OS/2 header: 16-bit sizes, never compressed
            width = littleEndian(bytes + 18, 2);
            height = littleEndian(bytes + 20, 2);
            bits = littleEndian(bytes + 24, 2);
        } else {
            if (size < 34) return true;
            const auto signedSize = [](std::uint32_t v) {
                return v & 0x80000000u ? std::uint64_t{~v} + 1 : std::uint64_t{v};
            };
            width = signedSize(littleEndian(bytes + 18, 4));
            height = signedSize(littleEndian(bytes + 22, 4));  // negative when stored top row first
            bits = littleEndian(bytes + 28, 2);
            compression = littleEndian(bytes + 30, 4);
        }
        if (compression != 0 && compression != 3) return true;  // RLE (and what the decoder refuses)
        // Larger sides are the decoder's to refuse; below them the sums cannot overflow.
        if (width > (1u << 24) || height > (1u << 24)) return true;
        const std::uint64_t row = (width * bits + 31) / 32 * 4;
        return offset + row * height <= size;
    }
    if (size < 18) return true;
    const unsigned type = bytes[2];
    if (type != 1 && type != 2 && type != 3) return true;  // RLE, or not a TGA at all
    const std::uint64_t mapEntries = bytes[1] == 1 ? littleEndian(bytes + 5, 2) : 0;
    const std::uint64_t mapEntryBytes = (std::uint64_t{bytes[7]} + 7) / 8;
    const std::uint64_t width = littleEndian(bytes + 12, 2);
    const std::uint64_t height = littleEndian(bytes + 14, 2);
    const std::uint64_t pixelBytes = (std::uint64_t{bytes[16]} + 7) / 8;
    return 18 + std::uint64_t{bytes[0]} + mapEntries * mapEntryBytes + width * height * pixelBytes <= size;
}

// Checks of our own that come before the decoder's: true, with the reason, when one refuses.
bool refuseBadLayout(const unsigned char* bytes, std::size_t size) {
    ownFailure = nullptr;
    decoderRefused = false;
    if (!pngChunksFit(bytes, size)) {
        ownFailure = "a PNG chunk runs past the end of the file";
        return true;
    }
    if (!pixelsFit(bytes, size)) {
        ownFailure = "the file is shorter than the pixels it describes";
        return true;
    }
    return false;
}

}  // namespace

bool pictureSize(const unsigned char* bytes, std::size_t size, int& width, int& height) {
    if (refuseBadLayout(bytes, size)) return false;
    if (size == 0 || size > static_cast<std::size_t>(INT_MAX)) return false;
    int channels = 0;
    return stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels) != 0;
}

bool decodePicture(const unsigned char* bytes, std::size_t size, Picture& picture) {
    picture = Picture{};
    if (refuseBadLayout(bytes, size)) return false;
    if (size == 0 || size > static_cast<std::size_t>(INT_MAX)) return false;
    int channels = 0;
    picture.pixels =
        stbi_load_from_memory(bytes, static_cast<int>(size), &picture.width, &picture.height, &channels, 4);
    return picture.pixels != nullptr;
}

void freePicture(Picture& picture) {
    stbi_image_free(picture.pixels);
    picture = Picture{};
}

const char* pictureFailure() {
    if (ownFailure) return ownFailure;
    if (decoderRefused) return "it needs more than 64 MB to decode";
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown";
}

}  // namespace platform
