/*
 * Small services kept the same on every platform: a millisecond tick count, a seeded pseudo-random
 * generator and escaping of control bytes in text.
 */
#include "services.h"

#include <chrono>
#include <cstdio>

namespace platform {
namespace {
// Starts at 1, so rand() without srand() gives the same sequence each run.
std::uint32_t generator = 1;
}

std::uint32_t tickCount() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // Cut to 32 bits, the count wraps every 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

void srand(std::uint32_t seed) { generator = seed; }

std::uint32_t randState() { return generator; }

// The classic linear congruential generator; unsigned arithmetic wraps by definition.
int rand() {
    generator = generator * 1103515245u + 12345u;
    // Drops the weak low 16 bits and keeps 15, so results lie in 0..32767.
    return static_cast<int>((generator / 65536u) % 32768u);
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Four characters, such as \x1B, plus the terminating NUL.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace platform
