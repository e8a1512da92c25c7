// Reads arbitrary bytes as a recorded game, as `velkaro --replay` does: the header, every
// frame and the end may all lie. Every frame handed over must be one an engine could have
// given the game.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "replay/file.h"

namespace {
// The build the seed corpus was written for, so that the frames are read past the header.
const replay::Build kBuild{"1.0.0", "fuzz", "linux"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const replay::Checked checked = replay::check(file, kBuild);
    if (checked.state == replay::RecordingReader::State::Reading) std::abort();
    replay::RecordingReader reader(file);
    replay::Frame frame;
    long frames = 0;
    while (reader.next(frame)) {
        if (!(frame.seconds > 0.0f && frame.seconds <= replay::kLongestFrame)) std::abort();
        if (!(frame.input.pointerX >= 0.0f && frame.input.pointerX <= 800.0f)) std::abort();
        if (!(frame.input.pointerY >= 0.0f && frame.input.pointerY <= 600.0f)) std::abort();
        ++frames;
    }
    // Reading twice gives the same frames; a foreign build is refused before its frames.
    if (checked.header.build == kBuild && frames != checked.frames) std::abort();
    return 0;
}
