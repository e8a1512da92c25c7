// What the reader does the same in every build, whether its frames come inflated or raw.
#include "replay/file.h"

namespace replay {

// Returns false so that callers can return its result directly.
bool RecordingReader::refuse(std::string problem) {
    state_ = State::Refused;
    problem_ = std::move(problem);
    return false;
}

bool RecordingReader::next(Frame& frame) {
    // Loops until a frame, the end or a refusal; once state_ leaves Reading, next returns false.
    while (state_ == State::Reading) {
        std::size_t used = 0;
        const auto result = decoder_.decode(frameBytes(), used, frame);
        // decode leaves used at 0 on NeedMore, so the same partial frame is offered again with
        // more bytes behind it.
        begin_ += used;
        switch (result) {
            case FrameDecoder::Result::Frame:
                return true;
            case FrameDecoder::Result::End:
                checkEnd();
                return false;
            case FrameDecoder::Result::Bad:
                return refuse(decoder_.problem());
            case FrameDecoder::Result::NeedMore:
                // The loop goes on only while state_ stays Reading.
                inflateMore();
                break;
        }
    }
    return false;
}

Checked check(std::span<const std::uint8_t> file, const Build& here) {
    Checked checked;
    RecordingReader reader(file);
    Frame frame;
    // On a build mismatch, check returns before decoding any frame, so frames, seconds and state
    // keep their defaults.
    if (reader.state() == RecordingReader::State::Reading && !(reader.header().build == here)) {
        checked.header = reader.header();
        checked.message = "This recording was made by " + describe(reader.header().build) + " and this is " +
                          describe(here) + ": a replay repeats the game only on the build that recorded it.";
        return checked;
    }
    while (reader.next(frame)) checked.seconds += static_cast<double>(frame.seconds);
    checked.state = reader.state();
    checked.header = reader.header();
    checked.frames = reader.frames();
    // Any other state leaves the message empty.
    if (checked.state == RecordingReader::State::Refused)
        checked.message = "This is not a recording that can be played: " + reader.problem() + ".";
    else if (checked.state == RecordingReader::State::Cut)
        checked.message = "The recording is incomplete (" + reader.problem() + "): it plays up to there.";
    return checked;
}

}  // namespace replay
