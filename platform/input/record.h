// The input of one frame as the game reads it: which of the game's keys are held, which went
// down during the frame, what the pads hold, where the pointer is and how far the wheel
// turned. Plain data, copied as it is; a replay stores it as bytes and plays it back
// through the same record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace input {

// A set of the game's keys (Windows virtual-key numbers 1..255).
class KeySet {
public:
    static constexpr int kKeys = 256;

    bool has(int key) const { return key > 0 && key < kKeys && (words_[word(key)] >> bit(key) & 1u) != 0; }
    // Keys outside 1..255 have no place and are left out.
    void set(int key, bool in) {
        if (key <= 0 || key >= kKeys) return;
        const std::uint64_t mask = std::uint64_t{1} << bit(key);
        words_[word(key)] = in ? words_[word(key)] | mask : words_[word(key)] & ~mask;
    }
    void clear() { words_.fill(0); }
    bool operator==(const KeySet&) const = default;

    std::array<std::uint64_t, 4>& words() { return words_; }
    const std::array<std::uint64_t, 4>& words() const { return words_; }

private:
    static std::size_t word(int key) { return static_cast<std::size_t>(key) / 64; }
    static unsigned bit(int key) { return static_cast<unsigned>(key) % 64; }

    std::array<std::uint64_t, 4> words_{};
};

struct InputRecord {
    KeySet held;            // keys and mouse buttons down now
    KeySet pressed;         // went down during the frame: a tap shorter than a frame still counts
    KeySet padKeys;         // what the pads' buttons and stick hold this frame
    float pointerX = 0.0f;  // picture pixels
    float pointerY = 0.0f;
    std::int32_t wheel = 0;  // notches this frame, away from the player positive

    // What the game is told when it asks for the key.
    bool keyDown(int key) const { return held.has(key) || pressed.has(key) || padKeys.has(key); }
    bool operator==(const InputRecord&) const = default;
};
static_assert(std::is_trivially_copyable_v<InputRecord>);

// Three key sets of 32 bytes, the pointer's two floats and the wheel.
constexpr std::size_t kRecordBytes = 3 * 32 + 4 + 4 + 4;

// Little-endian whatever the machine, so a replay made on one build plays on every other.
void writeRecord(const InputRecord& record, std::span<std::uint8_t, kRecordBytes> out);
// False, with `record` untouched, when the bytes hold no record an engine gives the game: a
// pointer that is not a point of the 800 x 600 picture. Replays are files and may be damaged.
bool readRecord(std::span<const std::uint8_t, kRecordBytes> in, InputRecord& record);

}  // namespace input
