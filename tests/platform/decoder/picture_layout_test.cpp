// Uncompressed TGA and BMP pictures must hold the pixels their headers describe: the decoder
// would read zeros past the end of a short file and hand back a picture as large as the
// header claims, however few bytes came with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/picture_decoder.h"

namespace {

using Bytes = std::vector<unsigned char>;

void putLittleEndian(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A TGA of the given type and size: `map` colour-map entries of 24 bits, then `pixels`.
Bytes tga(unsigned char type, int width, int height, int bits, int mapEntries, const Bytes& pixels) {
    Bytes out = {0, static_cast<unsigned char>(mapEntries ? 1 : 0), type};
    putLittleEndian(out, 0, 2);                                    // first map entry
    putLittleEndian(out, static_cast<std::uint32_t>(mapEntries), 2);
    out.push_back(mapEntries ? 24 : 0);
    putLittleEndian(out, 0, 4);                                    // origin
    putLittleEndian(out, static_cast<std::uint32_t>(width), 2);
    putLittleEndian(out, static_cast<std::uint32_t>(height), 2);
    out.push_back(static_cast<unsigned char>(bits));
    out.push_back(0x20);  // top row first
    for (int i = 0; i < mapEntries; ++i) out.insert(out.end(), {0, 0, static_cast<unsigned char>(200 + i)});
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// A 24-bit BMP with a 40-byte header; rows are padded to four bytes.
Bytes bmp(int width, int height, const Bytes& pixels) {
    Bytes out = {'B', 'M'};
    putLittleEndian(out, static_cast<std::uint32_t>(54 + pixels.size()), 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 54, 4);  // the pixels' offset
    putLittleEndian(out, 40, 4);
    putLittleEndian(out, static_cast<std::uint32_t>(width), 4);
    putLittleEndian(out, static_cast<std::uint32_t>(height), 4);  // negative: top row first
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, 24, 2);
    putLittleEndian(out, 0, 4);  // uncompressed
    putLittleEndian(out, static_cast<std::uint32_t>(pixels.size()), 4);
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 0, 4);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes cut(Bytes bytes, std::size_t by) {
    bytes.resize(bytes.size() - by);
    return bytes;
}

TEST(PictureLayout, ShortUncompressedPicturesAreRefusedAndWholeOnesDecode) {
    // 2 x 2 pixels; the first one's red channel is what the decoded picture is checked by.
    const Bytes rgb = {1, 2, 210, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Bytes rgbRows = {1, 2, 210, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    const Bytes rle = {0x81, 1, 2, 210, 0x81, 7, 8, 9};  // two runs of two pixels
    const std::uint32_t minusTwo = static_cast<std::uint32_t>(-2);
    struct Case {
        const char* what;
        Bytes bytes;
        int red;  // of the top-left pixel; 0 where the picture is refused
    } cases[] = {
        {"TGA, whole", tga(2, 2, 2, 24, 0, rgb), 210},
        {"TGA, a byte short", cut(tga(2, 2, 2, 24, 0, rgb), 1), 0},
        {"TGA header claiming 1535 x 2048", tga(2, 1535, 2048, 32, 0, {0, 0}), 0},
        {"colour-mapped TGA, whole", tga(1, 2, 2, 8, 2, {1, 0, 0, 1}), 201},
        {"colour-mapped TGA, cut in its map", cut(tga(1, 2, 2, 8, 2, {}), 1), 0},
        {"RLE TGA, whole (left to the decoder)", tga(10, 2, 2, 24, 0, rle), 210},
        {"BMP stored top row first, whole", bmp(2, static_cast<int>(minusTwo), rgbRows), 210},
        {"BMP stored bottom row first, whole", bmp(2, 2, rgbRows), 9},
        {"BMP, a byte short", cut(bmp(2, 2, rgbRows), 1), 0},
        {"BMP header claiming 4096 x 4096", bmp(4096, 4096, {}), 0},
    };
    for (const Case& c : cases) {
        platform::Picture picture;
        int width = 0, height = 0;
        const bool decoded = platform::decodePicture(c.bytes.data(), c.bytes.size(), picture);
        EXPECT_EQ(decoded, c.red != 0) << c.what;
        EXPECT_EQ(platform::pictureSize(c.bytes.data(), c.bytes.size(), width, height), c.red != 0) << c.what;
        if (decoded) {
            EXPECT_EQ(picture.width, 2) << c.what;
            EXPECT_EQ(picture.pixels[0], c.red) << c.what;
        } else {
            EXPECT_EQ(std::string(platform::pictureFailure()), "the file is shorter than the pixels it describes")
                << c.what;
        }
        platform::freePicture(picture);
    }
}

}  // namespace
