// The frames of a recorded game as a stream of bytes, before compression: each frame is
// stored as what changed since the one before (most frames change nothing, or only the
// pointer), and the stream ends with a mark and the number of frames. Plain code, free of any
// compression library, so every build codes frames the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "input/record.h"

namespace replay {

struct Frame {
    float seconds = 0.0f;  // the frame time handed to the game
    input::InputRecord input;
};

// The longest frame the engine hands over (a stall), and the most frames a recording may
// hold: a day at the frame-rate cap of 100 a second.
constexpr float kLongestFrame = 0.25f;
constexpr long kMostFrames = 24L * 3600 * 100;

// The most bytes one frame, or the end, takes.
constexpr std::size_t kMaxFrameBytes = 1 + 4 + 3 * (1 + 32) + 8 + 4;

class FrameEncoder {
public:
    // The frame's bytes; valid until the next call.
    std::span<const std::uint8_t> encode(const Frame& frame);
    // The end of the recording: the mark and the number of frames encoded.
    std::span<const std::uint8_t> end();

private:
    Frame last_;
    long frames_ = 0;
    std::array<std::uint8_t, kMaxFrameBytes> bytes_{};
};

class FrameDecoder {
public:
    enum class Result {
        Frame,     // `frame` holds the next frame
        End,       // the recording ended here, whole
        NeedMore,  // the bytes stop inside a frame: give more
        Bad,       // the bytes hold no frame this program wrote; problem() says why
    };
    // Decodes the first frame in `bytes`; `used` is set to the bytes it took.
    Result decode(std::span<const std::uint8_t> bytes, std::size_t& used, Frame& frame);
    long frames() const { return frames_; }
    const char* problem() const { return problem_; }

private:
    Result bad(const char* problem) {
        problem_ = problem;
        return Result::Bad;
    }

    Frame last_;
    long frames_ = 0;
    const char* problem_ = "";
};

}  // namespace replay
