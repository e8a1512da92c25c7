/*
 * Builds test inputs on disk: a fresh temporary folder, a 16-bit PCM WAV tone written byte by
 * byte, MP3 files and zip archives made by shell commands, plain file reads and writes, and
 * repeatable pseudo-random bytes. The helpers do not depend on one another, except that encodeMp3
 * and makeZip both use quoted and report false when the command fails or leaves no output file.
 */
#include "fixtures.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

namespace fixtures {
namespace {

// Writes the low byte first, as RIFF is little-endian, and keeps only the low 16 bits of v.
void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so 0x12345678 is written as 78 56 34 12.
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Single-quoted for the shell; a quote inside the path is closed, escaped and opened again.
// Appended piece by piece: GCC 12 at -O3 misreads prepending to a temporary string as an
// overlapping copy and warns (-Wrestrict).
std::string quoted(const std::filesystem::path& path) {
    std::string out = "'";
    for (const char c : path.string()) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

}  // namespace

std::filesystem::path makeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velkaro-test-XXXXXX").string();
    // mkdtemp overwrites the trailing six X's in place, so it needs a writable copy that ends in
    // NUL.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    // On failure the path is empty, and callers must check for that.
    return made ? std::filesystem::path(made) : std::filesystem::path();
}

void writeTone(const std::filesystem::path& path, int rate, int channels, double seconds, double frequency,
               double amplitude) {
    // Truncates toward zero, so 22050 Hz for 0.5 s gives 11025 frames, which is 22050 data bytes
    // in mono.
    const auto frames = static_cast<std::uint32_t>(rate * seconds);
    const std::uint32_t dataBytes = frames * static_cast<std::uint32_t>(channels) * 2;
    std::string out = "RIFF";
    // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the fmt chunk
    // and 8 for the data header, 36 in all, plus the data.
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    // Format 1 is integer PCM; the fields that follow are byte rate, block size and 16 bits per
    // sample.
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(channels));
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate * channels * 2));
    put16(out, static_cast<std::uint32_t>(channels * 2));
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate);
        // Scaled by 32767, so an amplitude of 0.5 peaks at 16384 after rounding.
        const auto sample = static_cast<std::int16_t>(std::lround(v * 32767));
        // Every channel gets the same sample, interleaved frame by frame.
        for (int c = 0; c < channels; ++c) put16(out, static_cast<std::uint16_t>(sample));
    }
    writeFile(path, out);
}

bool encodeMp3(const std::filesystem::path& wav, const std::filesystem::path& mp3) {
    std::filesystem::create_directories(mp3.parent_path());
    const std::string command = "lame --silent -b 128 " + quoted(wav) + " " + quoted(mp3);
    return std::system(command.c_str()) == 0 && std::filesystem::exists(mp3);
}

bool makeZip(const std::filesystem::path& folder, const std::string& names,
             const std::filesystem::path& zip) {
    std::filesystem::create_directories(zip.parent_path());
    // Changing into the folder first keeps the entry paths relative; names is passed unquoted, so
    // several entries can be listed, separated by spaces.
    const std::string command = "cd " + quoted(folder) + " && zip -q -r " + quoted(zip) + " " + names;
    return std::system(command.c_str()) == 0 && std::filesystem::exists(zip);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string noise(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        // A linear congruential step, so the same seed and size always give the same bytes.
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>((seed >> 24) & 0x7F);  // never 0xFF: no MPEG frame sync
    }
    return out;
}

}  // namespace fixtures
