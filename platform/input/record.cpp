/*
 * Serialises an InputRecord to a fixed little-endian layout of 108 bytes and back: the three key
 * sets as four 64-bit words each, then the pointer's float bits and the wheel. Writer and Reader
 * walk the same order, so a change must be made to both.
 */
#include "input/record.h"

#include <bit>
#include <cmath>

#include "input/mouse.h"

namespace input {
namespace {

class Writer {
public:
    explicit Writer(std::span<std::uint8_t, kRecordBytes> out) : out_(out) {}
    void put(std::uint64_t value, int bytes) {
        // The lowest byte comes first: 0x0102 written in two bytes gives 0x02 then 0x01.
        for (int i = 0; i < bytes; ++i) out_[at_++] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    void put(const KeySet& keys) {
        for (std::uint64_t word : keys.words()) put(word, 8);
    }

private:
    std::span<std::uint8_t, kRecordBytes> out_;
    std::size_t at_ = 0;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t, kRecordBytes> in) : in_(in) {}
    std::uint64_t get(int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= std::uint64_t{in_[at_++]} << (8 * i);
        return value;
    }
    void get(KeySet& keys) {
        for (std::uint64_t& word : keys.words()) word = get(8);
    }

private:
    std::span<const std::uint8_t, kRecordBytes> in_;
    std::size_t at_ = 0;
};

bool inside(float value, int limit) {
    return std::isfinite(value) && value >= 0.0f && value <= static_cast<float>(limit);
}

}  // namespace

void writeRecord(const InputRecord& record, std::span<std::uint8_t, kRecordBytes> out) {
    Writer w(out);
    w.put(record.held);
    w.put(record.pressed);
    w.put(record.padKeys);
    w.put(std::bit_cast<std::uint32_t>(record.pointerX), 4);
    w.put(std::bit_cast<std::uint32_t>(record.pointerY), 4);
    w.put(std::bit_cast<std::uint32_t>(record.wheel), 4);
}

bool readRecord(std::span<const std::uint8_t, kRecordBytes> in, InputRecord& record) {
    Reader r(in);
    // Reading goes into a local, so a rejected record leaves the caller's untouched.
    InputRecord read;
    r.get(read.held);
    r.get(read.pressed);
    r.get(read.padKeys);
    read.pointerX = std::bit_cast<float>(static_cast<std::uint32_t>(r.get(4)));
    read.pointerY = std::bit_cast<float>(static_cast<std::uint32_t>(r.get(4)));
    // The value passes through uint32 so that a negative wheel count keeps its sign bits.
    read.wheel = std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(r.get(4)));
    // Only the pointer is checked: a non-finite value, or one outside 0..800 by 0..600, fails,
    // while keys and wheel are taken as read.
    if (!inside(read.pointerX, kPictureWidth) || !inside(read.pointerY, kPictureHeight)) return false;
    record = read;
    return true;
}

}  // namespace input
