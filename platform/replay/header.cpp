/*
 * Writes and reads the header at the front of a recording: the magic bytes, a 2-byte little-endian
 * format version, three length-prefixed texts, two 32-bit generator states and a length-prefixed
 * start block. writeHeader appends these in that order, cutting texts and the block that are too
 * long. readHeader reads them in the same order through Fields, which keeps the first problem and
 * makes every later read fail without moving. So readHeader reads every field without stopping and
 * checks once at the end. The caller's Header changes only on success.
 */
#include "replay/header.h"

#include <algorithm>

namespace replay {
namespace {

void putText(const std::string& text, std::size_t limit, std::vector<std::uint8_t>& out) {
    // The limit keeps the length within one byte: a 70-character text is written as its first 64.
    const std::size_t size = std::min(text.size(), limit);
    out.push_back(static_cast<std::uint8_t>(size));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

void put32(std::uint32_t value, std::vector<std::uint8_t>& out) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads fields in order; the first that runs past the end or breaks a limit stops it.
class Fields {
public:
    explicit Fields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Once a problem is recorded, every read fails at once and at_ stays put.
    bool bytes(std::size_t count, std::span<const std::uint8_t>& out, const char* what) {
        if (!problem_.empty()) return false;
        // at_ never passes the size, so this subtraction never wraps.
        if (bytes_.size() - at_ < count)
            return fail(std::string("the file ends inside its header (") + what + ")");
        out = bytes_.subspan(at_, count);
        at_ += count;
        return true;
    }
    // Returns 0 on failure, so callers check problem() rather than the value; size is at most 4.
    std::uint32_t number(int size, const char* what) {
        std::span<const std::uint8_t> b;
        if (!bytes(static_cast<std::size_t>(size), b, what)) return 0;
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) value |= std::uint32_t{b[static_cast<std::size_t>(i)]} << (8 * i);
        return value;
    }
    // A length byte, then that many bytes, at most `limit`.
    bool block(std::size_t limit, std::span<const std::uint8_t>& out, const char* what) {
        // A failed length read has already recorded its problem, which the next line catches.
        const std::uint32_t size = number(1, what);
        if (!problem_.empty()) return false;
        // A length byte of 200 for a text limited to 64 is refused before any of those bytes are
        // read.
        if (size > limit)
            return fail(std::string("its ") + what + " claims " + std::to_string(size) +
                        " bytes, more than " + std::to_string(limit));
        return bytes(size, out, what);
    }
    // Printable ASCII only: these texts end up in messages.
    bool text(std::string& out, const char* what) {
        std::span<const std::uint8_t> b;
        if (!block(kMaxText, b, what)) return false;
        // An empty text is refused here, though block itself accepts a length of 0.
        if (b.empty()) return fail(std::string("its ") + what + " is empty");
        for (const std::uint8_t c : b)
            if (c < 0x20 || c > 0x7E) return fail(std::string("its ") + what + " is not plain text");
        out.assign(b.begin(), b.end());
        return true;
    }
    bool fail(std::string problem) {
        // Only the first problem is kept, so the message names the earliest field that broke.
        if (problem_.empty()) problem_ = std::move(problem);
        return false;
    }
    const std::string& problem() const { return problem_; }
    std::size_t used() const { return at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    std::string problem_;
};

}  // namespace

void writeHeader(const Header& header, std::vector<std::uint8_t>& out) {
    // Appends to out without clearing it.
    out.insert(out.end(), kMagic.begin(), kMagic.end());
    out.push_back(static_cast<std::uint8_t>(kFormatVersion));
    out.push_back(static_cast<std::uint8_t>(kFormatVersion >> 8));
    putText(header.build.version, kMaxText, out);
    putText(header.build.id, kMaxText, out);
    putText(header.build.platform, kMaxText, out);
    put32(header.gameRandom, out);
    put32(header.engineRandom, out);
    // The start block is cut to kMaxStart, 128 bytes, so its length fits in one byte.
    const std::size_t start = std::min(header.start.size(), kMaxStart);
    out.push_back(static_cast<std::uint8_t>(start));
    out.insert(out.end(), header.start.begin(), header.start.begin() + static_cast<std::ptrdiff_t>(start));
}

std::size_t readHeader(std::span<const std::uint8_t> file, Header& header, std::string& problem) {
    Fields f(file);
    std::span<const std::uint8_t> magic;
    // If the read itself fails, bytes() has already recorded the problem; a mismatch records a
    // different one.
    if (f.bytes(kMagic.size(), magic, "its name") && !std::equal(magic.begin(), magic.end(), kMagic.begin()))
        f.fail("it is not a Velkaro recording");
    const std::uint32_t version = f.number(2, "the format's version");
    // Compared only when the read succeeded, so a 0 from a cut file is not reported as a wrong
    // format; the bytes 02 00 read as 2.
    if (f.problem().empty() && version != kFormatVersion)
        f.fail("it is in format " + std::to_string(version) + ", this program reads format " +
               std::to_string(kFormatVersion));
    // Fields go into a local Header, so the caller's is untouched when reading fails.
    Header read;
    std::span<const std::uint8_t> start;
    f.text(read.build.version, "game version");
    f.text(read.build.id, "build id");
    f.text(read.build.platform, "platform");
    read.gameRandom = f.number(4, "the game's generator");
    read.engineRandom = f.number(4, "the engine's generator");
    // A start block of length 0 is accepted and leaves start empty.
    if (f.block(kMaxStart, start, "start state")) read.start.assign(start.begin(), start.end());
    if (!f.problem().empty()) {
        problem = f.problem();
        return 0;
    }
    header = std::move(read);
    // The bytes taken, which is where the frame data begins.
    return f.used();
}

std::string describe(const Build& build) {
    return "velkaro " + build.version + " (build " + build.id + ", " + build.platform + ")";
}

}  // namespace replay
