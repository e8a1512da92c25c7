// The head of a recorded game: which build and platform made it and the state the game
// started from. A replay repeats exactly only on the build that recorded it, so the reader
// compares these with the running program's before it plays anything.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace replay {

// The file's first bytes: a name, then bytes that a text transfer or a cut line would change.
constexpr std::array<std::uint8_t, 8> kMagic = {'V', 'E', 'L', 'K', 'R', 'E', 'C', 0x1A};
constexpr std::uint16_t kFormatVersion = 2;

// Texts in the header are short: longer ones are refused rather than read.
constexpr std::size_t kMaxText = 64;
// The program's own state at the start (the menu's fade and key latches, the sun a later
// game of a run inherits), opaque here.
constexpr std::size_t kMaxStart = 128;

// The program that records or plays: a recording plays only where all three agree.
struct Build {
    std::string version;   // the game's version, as --version prints it
    std::string id;        // what tells two builds of one version apart
    std::string platform;  // "linux", "web"

    bool operator==(const Build&) const = default;
};

struct Header {
    Build build;
    // The generators' states where the game began: the game's own (platform::rand), before
    // the new game placed its first planet, and the engine's (particles).
    std::uint32_t gameRandom = 0;
    std::uint32_t engineRandom = 0;
    std::vector<std::uint8_t> start;

    bool operator==(const Header&) const = default;
};

// The header as bytes, appended to `out`. Texts and the start block longer than their
// limits are cut to them.
void writeHeader(const Header& header, std::vector<std::uint8_t>& out);

// Reads the header at the start of `file`. On success returns the bytes it took; on a file
// that holds no header returns 0 and says why in `problem` (cut short, not a recording, a
// format of another version, a text that is too long or not printable).
std::size_t readHeader(std::span<const std::uint8_t> file, Header& header, std::string& problem);

// "velkaro 1.0.0 (build 1a2b3c, linux)", for messages.
std::string describe(const Build& build);

}  // namespace replay
