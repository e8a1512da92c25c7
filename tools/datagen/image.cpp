/*
 * Turns float RGBA pictures into bytes: pixel edits on Image, an uncompressed TGA writer, a quick
 * PNG writer that stores rows unfiltered, and a slower path that filters rows and keeps the
 * smallest of several zlib streams. tgaAsPng and pngRepacked both reduce their input to plain
 * 8-bit rows and hand them to pngOfRows, which does all the filtering and packing.
 * encodePngFiltered reaches it through a 32-bit TGA. Every writer quantises channels through
 * toByte, so the quick and filtered PNGs of one Image decode to the same bytes.
 */
#include "image.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace datagen {

// Clamps and then rounds to nearest, so 0.5 gives lround(127.5) = 128. Values outside 0..1, which
// addLight can leave behind, give 0 or 255.
std::uint8_t toByte(float v) {
    const float c = std::clamp(v, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(c * 255.0f));
}

void Image::fill(Color c) { std::fill(pixels_.begin(), pixels_.end(), c); }

void Image::blendOver(int x, int y, Color c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Color& d = at(x, y);
    // Coverage scales the source alpha, so half coverage of an opaque colour paints at alpha 0.5.
    // The product is clamped, so coverage above 1 cannot overshoot.
    const float sa = std::clamp(c.a * coverage, 0.0f, 1.0f);
    // Colours are weighted by their alphas and divided by the result alpha: opaque red at 0.5 over
    // opaque blue gives oa = 1 and a colour of half red, half blue. When both alphas are 0 the
    // pixel is left as it was rather than divided by zero.
    const float oa = sa + d.a * (1 - sa);
    if (oa <= 0) return;
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
}

void Image::addLight(int x, int y, Color c, float intensity) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Color& d = at(x, y);
    d.r += c.r * intensity;
    d.g += c.g * intensity;
    d.b += c.b * intensity;
    // Only alpha is capped; RGB can grow past 1 here and is clamped only when toByte writes it.
    d.a = std::min(1.0f, d.a + intensity);
}

void Image::paste(const Image& src, int x, int y) {
    for (int sy = 0; sy < src.height(); ++sy)
        for (int sx = 0; sx < src.width(); ++sx) {
            const int dx = x + sx, dy = y + sy;
            if (dx >= 0 && dy >= 0 && dx < width_ && dy < height_) at(dx, dy) = src.at(sx, sy);
        }
}

std::string encodeTga(const Image& image, bool withAlpha) {
    const int w = image.width(), h = image.height();
    std::string out(18, '\0');
    out[2] = 2;  // uncompressed true-colour
    out[12] = static_cast<char>(w & 0xFF);
    out[13] = static_cast<char>(w >> 8);
    out[14] = static_cast<char>(h & 0xFF);
    out[15] = static_cast<char>(h >> 8);
    out[16] = static_cast<char>(withAlpha ? 32 : 24);
    // 0x20 marks the first stored row as the top one, matching the loop below that writes row 0
    // first; the low bits give alpha bits per pixel.
    out[17] = static_cast<char>(0x20 | (withAlpha ? 8 : 0));  // top-left origin, alpha bits
    out.reserve(out.size() + static_cast<size_t>(w) * h * (withAlpha ? 4 : 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color& c = image.at(x, y);
            // TGA stores each pixel blue first, so the channels go out as B, G, R and then A.
            out.push_back(static_cast<char>(toByte(c.b)));
            out.push_back(static_cast<char>(toByte(c.g)));
            out.push_back(static_cast<char>(toByte(c.r)));
            if (withAlpha) out.push_back(static_cast<char>(toByte(c.a)));
        }
    return out;
}

namespace {

void putBigEndian32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A PNG chunk is its data length, the four-letter type, the data, then a CRC-32 over type and data
// but not the length.
void putChunk(std::string& out, const char* type, const std::string& data) {
    putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    putBigEndian32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                         static_cast<uInt>(body.size()))));
}

}  // namespace

std::string encodePng(const Image& image) {
    const int w = image.width(), h = image.height();
    std::string raw;
    // Each row is one filter byte plus four bytes per pixel, so a 32 x 32 picture is 32 * 129 =
    // 4128 bytes before packing.
    raw.reserve(static_cast<size_t>(h) * (1 + 4 * w));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < w; ++x) {
            const Color& c = image.at(x, y);
            raw.push_back(static_cast<char>(toByte(c.r)));
            raw.push_back(static_cast<char>(toByte(c.g)));
            raw.push_back(static_cast<char>(toByte(c.b)));
            raw.push_back(static_cast<char>(toByte(c.a)));
        }
    }
    // compressBound leaves room for the worst case; compress2 sets packedSize to the real length,
    // which the resize keeps. It writes the zlib-wrapped stream that IDAT holds.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);

    std::string header;
    putBigEndian32(header, static_cast<std::uint32_t>(w));
    putBigEndian32(header, static_cast<std::uint32_t>(h));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace

    std::string out("\x89PNG\r\n\x1a\n", 8);
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", "");
    return out;
}

namespace {

// This is the PNG Paeth predictor. It returns whichever of left (a), up (b) or upper-left (c) is
// closest to a + b - c, with ties going to a, then b. For a = 10, b = 20, c = 15: p = 15, pa = 5,
// pb = 5, pc = 0, so c wins.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Passing this as the filter tries all five PNG filter types 0..4 on each row; any other value
// fixes a single type.
constexpr int kAdaptive = -1;

// Appends the filter byte and the row filtered with `filter`, or with the filter that
// leaves the smallest sum of magnitudes (kAdaptive), the usual guess at what deflate packs
// best.
void putFilteredRow(std::string& out, const std::uint8_t* row, const std::uint8_t* above, std::size_t length,
                    std::size_t pixelBytes, int filter) {
    std::string best, candidate(length, '\0');
    long bestCost = -1;
    int bestFilter = 0;
    for (int f = filter == kAdaptive ? 0 : filter; f <= (filter == kAdaptive ? 4 : filter); ++f) {
        long cost = 0;
        for (std::size_t i = 0; i < length; ++i) {
            // Neighbours are the same channel of the previous pixel (pixelBytes back) and of the
            // row above. Off the left edge or above the first row they count as 0, as PNG decoders
            // assume.
            const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            const int up = above ? above[i] : 0;
            const int corner = above && i >= pixelBytes ? above[i - pixelBytes] : 0;
            const int predicted = f == 1   ? left
                                  : f == 2 ? up
                                  : f == 3 ? (left + up) / 2
                                  : f == 4 ? paeth(left, up, corner)
                                           : 0;
            // The byte wraps modulo 256, and the cost reads it as signed: 250 costs 6, the same as
            // -6, which favours rows of values near zero.
            const auto value = static_cast<std::uint8_t>(row[i] - predicted);
            candidate[i] = static_cast<char>(value);
            cost += value < 128 ? value : 256 - value;
        }
        // Only a strictly smaller cost wins, so on a tie the lower filter number stays.
        if (bestCost < 0 || cost < bestCost) {
            bestCost = cost;
            bestFilter = f;
            best.swap(candidate);
            // After the swap, candidate holds the old best, which is empty on the first pass. It
            // is sized again because the next filter writes into it by index.
            candidate.assign(length, '\0');
        }
    }
    out.push_back(static_cast<char>(bestFilter));
    out += best;
}

std::string deflated(const std::string& raw, int strategy) {
    z_stream stream{};
    // Level 9, window bits 15 for a zlib-wrapped stream, memory level 9 and the given strategy.
    // The result is empty if zlib cannot start.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15, 9, strategy) != Z_OK) return {};
    // deflateBound sizes the buffer so one deflate call with Z_FINISH can complete. Any status but
    // Z_STREAM_END yields an empty string.
    std::string packed(deflateBound(&stream, static_cast<uLong>(raw.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    const int status = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return status == Z_STREAM_END ? packed : std::string();
}

// A PNG of 8-bit rows of RGB (pixelBytes 3) or RGBA (4) pixels, top row first: the smallest
// of a few ways of filtering and packing them.
std::string pngOfRows(const std::vector<std::uint8_t>& pixels, std::size_t w, std::size_t h,
                      std::size_t pixelBytes) {
    const std::size_t rowBytes = w * pixelBytes;
    std::string packed;
    // Four row filterings (adaptive, none, sub, Paeth), each packed with two strategies, give
    // eight streams; the smallest is kept. If any packing fails, the whole result is empty.
    for (const int filter : {kAdaptive, 0, 1, 4}) {
        std::string raw;
        raw.reserve((rowBytes + 1) * h);
        for (std::size_t y = 0; y < h; ++y)
            putFilteredRow(raw, &pixels[y * rowBytes], y ? &pixels[(y - 1) * rowBytes] : nullptr, rowBytes,
                           pixelBytes, filter);
        for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED}) {
            std::string candidate = deflated(raw, strategy);
            if (candidate.empty()) return {};
            if (packed.empty() || candidate.size() < packed.size()) packed.swap(candidate);
        }
    }
    std::string header;
    putBigEndian32(header, static_cast<std::uint32_t>(w));
    putBigEndian32(header, static_cast<std::uint32_t>(h));
    header.push_back(8);                        // bits per channel
    header.push_back(pixelBytes == 4 ? 6 : 2);  // RGBA or RGB
    header += std::string("\x00\x00\x00", 3);   // deflate, filtered rows, no interlace
    std::string out("\x89PNG\r\n\x1a\n", 8);
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", "");
    return out;
}

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3]));
}

}  // namespace

std::string tgaAsPng(const std::string& tga) {
    if (tga.size() < 18) return {};
    const auto byte = [&tga](std::size_t i) { return static_cast<std::uint8_t>(tga[i]); };
    const std::size_t idLength = byte(0);
    const int bits = byte(16);
    if (byte(1) != 0 || byte(2) != 2 || (bits != 24 && bits != 32)) return {};
    const std::size_t w = byte(12) | (byte(13) << 8), h = byte(14) | (byte(15) << 8);
    const std::size_t pixelBytes = static_cast<std::size_t>(bits) / 8;
    // Without the 0x20 bit the file stores the bottom row first, so with h = 4, output row 0 is
    // read from stored row 3.
    const bool topDown = (byte(17) & 0x20) != 0;
    const std::size_t start = 18 + idLength;
    // Pixels start after the 18-byte header and the image ID field, and there must be bytes for
    // every pixel; any trailing bytes are ignored.
    if (w == 0 || h == 0 || tga.size() < start + w * h * pixelBytes) return {};

    // TGA rows hold BGR(A); PNG rows RGB(A), top row first.
    const std::size_t rowBytes = w * pixelBytes;
    std::vector<std::uint8_t> pixels(rowBytes * h);
    for (std::size_t y = 0; y < h; ++y) {
        const std::size_t from = start + (topDown ? y : h - 1 - y) * rowBytes;
        std::uint8_t* to = &pixels[y * rowBytes];
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t p = from + x * pixelBytes;
            to[x * pixelBytes + 0] = byte(p + 2);
            to[x * pixelBytes + 1] = byte(p + 1);
            to[x * pixelBytes + 2] = byte(p);
            if (pixelBytes == 4) to[x * pixelBytes + 3] = byte(p + 3);
        }
    }
    return pngOfRows(pixels, w, h, pixelBytes);
}

std::string pngRepacked(const std::string& png) {
    // Only what encodePng writes: IHDR of 8-bit RGBA, one IDAT, IEND, unfiltered rows.
    if (png.size() < 8 + 25 + 12 || png.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0 ||
        png.compare(12, 4, "IHDR") != 0 || bigEndian32(png, 8) != 13)
        return {};
    const std::size_t w = bigEndian32(png, 16), h = bigEndian32(png, 20);
    // Bytes 24..28 must be bit depth 8, colour type 6, then zero compression, filter and
    // interlace. The 8192 cap bounds the buffer allocated below.
    if (png.compare(24, 5, "\x08\x06\x00\x00\x00", 5) != 0 || w == 0 || h == 0 || w > 8192 || h > 8192)
        return {};
    // IHDR takes 4 length + 4 type + 13 data + 4 CRC = 25 bytes after the 8-byte signature, so
    // IDAT must start at byte 33.
    const std::size_t idat = 8 + 25;
    if (png.compare(idat + 4, 4, "IDAT") != 0) return {};
    const std::size_t packedSize = bigEndian32(png, idat);
    if (png.size() < idat + 12 + packedSize) return {};
    const std::size_t rowBytes = w * 4;
    std::string raw((rowBytes + 1) * h, '\0');
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // The data must inflate to exactly one filter byte plus 4 * w bytes for every row.
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                   reinterpret_cast<const Bytef*>(png.data() + idat + 8),
                   static_cast<uLong>(packedSize)) != Z_OK ||
        rawSize != raw.size())
        return {};
    std::vector<std::uint8_t> pixels(rowBytes * h);
    for (std::size_t y = 0; y < h; ++y) {
        // A row whose filter byte is not 0 is rejected, because rows are copied out as they stand.
        if (raw[y * (rowBytes + 1)] != 0) return {};
        std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(y * (rowBytes + 1) + 1), rowBytes,
                    pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes));
    }
    std::string repacked = pngOfRows(pixels, w, h, 4);
    // The input is returned when repacking does not shrink it, so the result is never larger than
    // the input.
    return repacked.size() < png.size() ? repacked : png;
}

// The path runs through a 32-bit top-down TGA, so the picture's width and height must fit the TGA
// header's 16 bits.
std::string encodePngFiltered(const Image& image) { return tgaAsPng(encodeTga(image, true)); }

}  // namespace datagen
