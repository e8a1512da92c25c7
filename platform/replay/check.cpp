/*
 * Reads a recording through once to decide whether it may be played, adding up its frames'
 * seconds. A header from another build ends the check before any frame is read, leaving the state
 * at its default Refused with a message naming both builds. Otherwise the reader's final state,
 * header and frame count are returned, with a message only for Cut or Refused.
 */
#include "replay/file.h"

namespace replay {

Checked check(std::span<const std::uint8_t> file, const Build& here) {
    Checked checked;
    RecordingReader reader(file);
    Frame frame;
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
    if (checked.state == RecordingReader::State::Refused)
        checked.message = "This is not a recording that can be played: " + reader.problem() + ".";
    else if (checked.state == RecordingReader::State::Cut)
        checked.message = "The recording is incomplete (" + reader.problem() + "): it plays up to there.";
    return checked;
}

}  // namespace replay
