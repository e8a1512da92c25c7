// A recorded game as a file: the header, then the frames' bytes compressed with zlib
// (deflate in the zlib format, which a browser's CompressionStream("deflate") writes too).
// The browser build keeps the frames' bytes raw in memory instead (file_raw.cpp): its page
// deflates them when a recording leaves the program.
// The writer allocates nothing per frame; the reader takes any bytes at all and either plays
// the frames they hold or says why it will not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "replay/frames.h"
#include "replay/header.h"

namespace replay {

// No recording is larger: a day of play compresses to a few megabytes.
constexpr std::size_t kMaxFileBytes = 64u << 20;

// The compressor's state, kept out of this header so that its users need no zlib.
struct ZStream;

// Where the writer's bytes go (a file, memory). False when they could not be kept.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
};

class RecordingWriter {
public:
    // Writes the header to `sink` at once; `sink` must outlive the writer.
    RecordingWriter(const Header& header, ByteSink& sink);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // One more frame; its bytes reach the sink in chunks, not necessarily now.
    void frame(const Frame& frame);
    // Everything so far reaches the sink: the bytes read as a recording cut after this frame.
    bool flush();
    // The end of the recording; no frame may follow.
    bool finish();

    long frames() const { return frames_; }
    // False once the sink refused bytes or the compressor failed: nothing more is kept.
    bool ok() const { return ok_; }

private:
    void compress(std::span<const std::uint8_t> bytes, int mode);

    ByteSink& sink_;
    std::unique_ptr<ZStream> zip_;
    FrameEncoder encoder_;
    std::vector<std::uint8_t> out_;
    long frames_ = 0;
    bool ok_ = true;
    bool finished_ = false;
};

class RecordingReader {
public:
    enum class State {
        Reading,  // frames may follow
        Ended,    // every frame was read and the recording ends as written
        Cut,      // the file stops before the recording's end: the frames up to there were read
        Refused,  // the file holds no recording, or a damaged one: problem() says why
    };

    // `file` must outlive the reader.
    explicit RecordingReader(std::span<const std::uint8_t> file);
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    const Header& header() const { return header_; }
    // The next frame; false when there is none, and state() says why.
    bool next(Frame& frame);
    State state() const { return state_; }
    const std::string& problem() const { return problem_; }
    long frames() const { return decoder_.frames(); }

private:
    bool refuse(std::string problem);
    // The frame bytes ready to decode.
    std::span<const std::uint8_t> frameBytes() const;
    // More frame bytes into the buffer; false when the state changed instead.
    bool inflateMore();
    void checkEnd();

    std::span<const std::uint8_t> file_;
    std::unique_ptr<ZStream> zip_;
    Header header_;
    FrameDecoder decoder_;
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool streamEnded_ = false;
    State state_ = State::Reading;
    std::string problem_;
};

// A recording read through once, as the program decides whether to play it.
struct Checked {
    RecordingReader::State state = RecordingReader::State::Refused;  // Ended, Cut or Refused
    Header header;
    long frames = 0;
    double seconds = 0.0;  // of play, the frames' times added up
    // For Cut and Refused: one line for the player.
    std::string message;
};

// Reads the whole recording, refusing it as well when it was made by another build or
// platform than `here` (the message names both).
Checked check(std::span<const std::uint8_t> file, const Build& here);

}  // namespace replay
