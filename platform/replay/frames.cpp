/*
 * Encodes frames as changes from the frame before and decodes them back. FrameEncoder::encode
 * compares each field with the last frame by its bits and writes a change byte, then only the
 * changed fields, little-endian, into one buffer that every call reuses; end() writes the end mark
 * and the count. FrameDecoder::decode starts from a copy of its last frame, applies the fields the
 * change byte names, checks time and pointer, and keeps the result only when a whole valid frame
 * was read. So after NeedMore nothing has moved, and the caller can retry from the same byte with
 * more bytes behind it. Both sides must see frames in the same order, since each frame is relative
 * to the one before.
 */
#include "replay/frames.h"

#include <bit>
#include <cmath>

#include "input/mouse.h"

namespace replay {
namespace {

// The first byte of a frame says what follows it; the end has a byte of its own.
constexpr std::uint8_t kTime = 1u << 0;
constexpr std::uint8_t kHeld = 1u << 1;
constexpr std::uint8_t kPressed = 1u << 2;
constexpr std::uint8_t kPad = 1u << 3;
constexpr std::uint8_t kPointer = 1u << 4;
constexpr std::uint8_t kWheel = 1u << 5;
// These are the only bits decode accepts in a change byte; a byte with any other bit set, such as
// 0x40, is refused.
constexpr std::uint8_t kAllChanges = kTime | kHeld | kPressed | kPad | kPointer | kWheel;
// The end mark lies outside kAllChanges, so no change byte can equal it.
constexpr std::uint8_t kEnd = 0x80;

// Writes at a running offset without checking the span's size, so the span must hold
// kMaxFrameBytes, the most that encode or end writes.
class Out {
public:
    explicit Out(std::span<std::uint8_t> bytes) : bytes_(bytes) {}
    void put(std::uint64_t value, int size) {
        // Little-endian: the value 0x01020304 with size 4 becomes 04 03 02 01.
        for (int i = 0; i < size; ++i) bytes_[at_++] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // A mask of the words that changed, then those words.
    void keys(const input::KeySet& now, const input::KeySet& before) {
        std::uint8_t mask = 0;
        // Bit w marks a change in word w; if only word 2 changed, the mask is 0x04 and nine bytes
        // are written.
        for (std::size_t w = 0; w < 4; ++w)
            if (now.words()[w] != before.words()[w]) mask |= static_cast<std::uint8_t>(1u << w);
        put(mask, 1);
        for (std::size_t w = 0; w < 4; ++w)
            if (mask & (1u << w)) put(now.words()[w], 8);
    }
    // Views the object's own buffer, so the next encode or end overwrites it.
    std::span<const std::uint8_t> done() const { return bytes_.first(at_); }

private:
    std::span<std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

class In {
public:
    explicit In(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // False when the bytes end first.
    bool get(std::uint64_t& value, int size) {
        // at_ grows only after a read succeeds, so it never passes the size and this subtraction
        // never wraps.
        if (bytes_.size() - at_ < static_cast<std::size_t>(size)) return false;
        value = 0;
        for (int i = 0; i < size; ++i) value |= std::uint64_t{bytes_[at_++]} << (8 * i);
        return true;
    }
    bool keys(input::KeySet& keys) {
        std::uint64_t mask = 0;
        if (!get(mask, 1)) return false;
        for (std::size_t w = 0; w < 4; ++w)
            if ((mask & (1u << w)) && !get(keys.words()[w], 8)) return false;
        return true;
    }
    std::size_t used() const { return at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

bool inside(float value, int limit) {
    // NaN fails isfinite, and the limit itself is accepted: a pointer at exactly the picture width
    // passes.
    return std::isfinite(value) && value >= 0.0f && value <= static_cast<float>(limit);
}

}  // namespace

std::span<const std::uint8_t> FrameEncoder::encode(const Frame& frame) {
    const input::InputRecord& now = frame.input;
    const input::InputRecord& before = last_.input;
    std::uint8_t changes = 0;
    // Bits are compared, not values, so -0.0 and 0.0 count as different and NaN counts as
    // unchanged; the decoder gets back the exact bits.
    if (std::bit_cast<std::uint32_t>(frame.seconds) != std::bit_cast<std::uint32_t>(last_.seconds))
        changes |= kTime;
    if (now.held != before.held) changes |= kHeld;
    if (now.pressed != before.pressed) changes |= kPressed;
    if (now.padKeys != before.padKeys) changes |= kPad;
    if (std::bit_cast<std::uint32_t>(now.pointerX) != std::bit_cast<std::uint32_t>(before.pointerX) ||
        std::bit_cast<std::uint32_t>(now.pointerY) != std::bit_cast<std::uint32_t>(before.pointerY))
        changes |= kPointer;
    if (now.wheel != before.wheel) changes |= kWheel;

    // Each call writes from offset 0, replacing the bytes the last call returned.
    Out out(bytes_);
    out.put(changes, 1);
    if (changes & kTime) out.put(std::bit_cast<std::uint32_t>(frame.seconds), 4);
    if (changes & kHeld) out.keys(now.held, before.held);
    if (changes & kPressed) out.keys(now.pressed, before.pressed);
    if (changes & kPad) out.keys(now.padKeys, before.padKeys);
    if (changes & kPointer) {
        out.put(std::bit_cast<std::uint32_t>(now.pointerX), 4);
        out.put(std::bit_cast<std::uint32_t>(now.pointerY), 4);
    }
    if (changes & kWheel) out.put(std::bit_cast<std::uint32_t>(now.wheel), 4);
    // Both sides start from a default Frame, so the first frame is compared against zero time and
    // an empty input record.
    last_ = frame;
    ++frames_;
    return out.done();
}

std::span<const std::uint8_t> FrameEncoder::end() {
    Out out(bytes_);
    out.put(kEnd, 1);
    // Only the low four bytes are written; kMostFrames, 8,640,000, fits in them.
    out.put(static_cast<std::uint64_t>(frames_), 4);
    return out.done();
}

FrameDecoder::Result FrameDecoder::decode(std::span<const std::uint8_t> bytes, std::size_t& used,
                                          Frame& frame) {
    // used stays 0 except on Frame and End, so the caller keeps any partial frame.
    used = 0;
    In in(bytes);
    std::uint64_t changes = 0;
    if (!in.get(changes, 1)) return Result::NeedMore;
    // The end mark is tested as an exact value before the mask check, which would otherwise refuse
    // it.
    if (changes == kEnd) {
        std::uint64_t count = 0;
        if (!in.get(count, 4)) return Result::NeedMore;
        // The count must equal the frames accepted so far.
        if (static_cast<long>(count) != frames_) return bad("its count of frames does not match its frames");
        used = in.used();
        return Result::End;
    }
    if (changes & ~std::uint64_t{kAllChanges})
        return bad("a frame is marked with changes no recording holds");
    // frames_ counts accepted frames, so the frame after kMostFrames is refused.
    if (frames_ >= kMostFrames) return bad("it is longer than a day of play");
    if (frames_ == 0 && !(changes & kTime)) return bad("its first frame has no frame time");

    // All changes go into a copy; last_ changes only after every check passes.
    Frame next = last_;
    std::uint64_t value = 0;
    if (changes & kTime) {
        if (!in.get(value, 4)) return Result::NeedMore;
        next.seconds = std::bit_cast<float>(static_cast<std::uint32_t>(value));
    }
    input::InputRecord& r = next.input;
    if ((changes & kHeld) && !in.keys(r.held)) return Result::NeedMore;
    if ((changes & kPressed) && !in.keys(r.pressed)) return Result::NeedMore;
    if ((changes & kPad) && !in.keys(r.padKeys)) return Result::NeedMore;
    if (changes & kPointer) {
        std::uint64_t y = 0;
        if (!in.get(value, 4) || !in.get(y, 4)) return Result::NeedMore;
        r.pointerX = std::bit_cast<float>(static_cast<std::uint32_t>(value));
        r.pointerY = std::bit_cast<float>(static_cast<std::uint32_t>(y));
    }
    if (changes & kWheel) {
        if (!in.get(value, 4)) return Result::NeedMore;
        // The four bytes are read as a signed value: 0xFFFFFFFF becomes -1.
        r.wheel = std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    // Only what an engine hands the game: a frame time it measures and a point of the picture.
    if (!(std::isfinite(next.seconds) && next.seconds > 0.0f && next.seconds <= kLongestFrame))
        return bad("a frame's time is not one the engine hands the game");
    // Unchanged coordinates carried over from the last frame are checked again here too.
    if (!inside(r.pointerX, input::kPictureWidth) || !inside(r.pointerY, input::kPictureHeight))
        return bad("a frame's pointer lies outside the picture");
    used = in.used();
    last_ = next;
    frame = next;
    ++frames_;
    return Result::Frame;
}

}  // namespace replay
