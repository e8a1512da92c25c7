// A picture bomb: a well-formed 1 x 1 PNG whose data inflates to 1.2 GB. The decoder must
// refuse it having asked for a bounded amount of memory, not for the whole inflated size.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "allocations.h"
#include "common/picture_decoder.h"

namespace {

using Bytes = std::vector<unsigned char>;

void putBigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void putChunk(Bytes& png, const char* type, const Bytes& data) {
    putBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const uLong crc = crc32(0, png.data() + typeAt, static_cast<uInt>(png.size() - typeAt));
    putBigEndian(png, static_cast<std::uint32_t>(crc));
}

// Raw deflate of `megabytes` MiB of zeros. Each MiB is compressed on its own after a full
// flush, which gives the same bytes every time, so the stream is built by repeating them
// instead of compressing gigabytes.
Bytes deflatedZeros(int megabytes) {
    constexpr std::size_t kMiB = 1u << 20;
    const Bytes zeros(kMiB, 0);
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const auto compress = [&z](const Bytes& in, int flush) {
        Bytes out(deflateBound(&z, in.size()) + 64);
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        EXPECT_EQ(z.avail_in, 0u);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    const Bytes first = compress(zeros, Z_FULL_FLUSH);
    const Bytes next = compress(zeros, Z_FULL_FLUSH);
    EXPECT_EQ(compress(zeros, Z_FULL_FLUSH), next) << "a flushed MiB compresses the same each time";
    Bytes stream = first;
    for (int i = 2; i < megabytes; ++i) stream.insert(stream.end(), next.begin(), next.end());
    const Bytes end = compress({}, Z_FINISH);
    stream.insert(stream.end(), end.begin(), end.end());
    deflateEnd(&z);
    return stream;
}

// A 1 x 1 RGBA PNG around the zlib stream of its image data: the one real row or a bomb.
Bytes pngOf(const Bytes& zlibData) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    putBigEndian(header, 1);
    putBigEndian(header, 1);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, no interlacing
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlibData);
    putChunk(png, "IEND", {});
    return png;
}

Bytes zlibWrapped(const Bytes& raw, std::uint32_t adler) {
    Bytes out = {0x78, 0xDA};
    out.insert(out.end(), raw.begin(), raw.end());
    putBigEndian(out, adler);
    return out;
}

Bytes bomb(int megabytes) {
    const Bytes zeros(1u << 20, 0);
    uLong adler = adler32(0, nullptr, 0);
    for (int i = 0; i < megabytes; ++i) adler = adler32(adler, zeros.data(), static_cast<uInt>(zeros.size()));
    return pngOf(zlibWrapped(deflatedZeros(megabytes), static_cast<std::uint32_t>(adler)));
}

Bytes onePixel() {
    const Bytes row = {0, 10, 20, 30, 40};  // filter byte, then one RGBA pixel
    Bytes compressed(compressBound(row.size()));
    uLongf length = compressed.size();
    EXPECT_EQ(compress2(compressed.data(), &length, row.data(), row.size(), 9), Z_OK);
    compressed.resize(length);
    return pngOf(compressed);
}

TEST(PictureMemory, ABombIsRefusedWithBoundedAllocation) {
    constexpr long kLimit = 64l << 20;
    const Bytes real = onePixel();
    const Bytes bombed = bomb(1200);
    ASSERT_LT(bombed.size(), 2u << 20) << "1.2 GB of zeros compress to about 1.2 MB";

    struct Case {
        const char* what;
        const Bytes& png;
        bool decodes;
    };
    for (const Case& c : {Case{"the real pixel", real, true}, Case{"the 1.2 GB bomb", bombed, false}}) {
        platform::Picture picture;
        const bench::Allocations before = bench::allocationsSoFar();
        bench::countAllocations(true);
        const bool decoded = platform::decodePicture(c.png.data(), c.png.size(), picture);
        bench::countAllocations(false);
        const long asked = bench::allocationsSoFar().bytes - before.bytes;
        EXPECT_EQ(decoded, c.decodes) << c.what;
        // Blocks grow by doubling: everything asked for stays under twice the limit.
        EXPECT_LT(asked, 2 * kLimit) << c.what;
        if (decoded) {
            EXPECT_EQ(picture.width, 1);
            EXPECT_EQ(picture.pixels[2], 30);
        } else {
            EXPECT_EQ(std::string(platform::pictureFailure()), "it needs more than 64 MB to decode");
        }
        platform::freePicture(picture);
    }
}

}  // namespace
