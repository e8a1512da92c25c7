// The page's recordings in its own memory: the header, then the frames' bytes as they are,
// with no compressor in the program. The page deflates them itself (CompressionStream) when
// it keeps or hands out a recording, and inflates one it is given before the program reads
// it, so what leaves the page is the desktop's file.
#include "replay/file.h"

namespace replay {

struct ZStream {};

RecordingWriter::RecordingWriter(const Header& header, ByteSink& sink) : sink_(sink) {
    std::vector<std::uint8_t> head;
    writeHeader(header, head);
    ok_ = sink_.write(head);
}

RecordingWriter::~RecordingWriter() = default;

void RecordingWriter::compress(std::span<const std::uint8_t> bytes, int) {
    if (!bytes.empty() && !sink_.write(bytes)) ok_ = false;
}

void RecordingWriter::frame(const Frame& frame) {
    if (!ok_ || finished_) return;
    compress(encoder_.encode(frame), 0);
    ++frames_;
}

bool RecordingWriter::flush() { return ok_; }

bool RecordingWriter::finish() {
    if (ok_ && !finished_) compress(encoder_.end(), 0);
    finished_ = true;
    return ok_;
}

RecordingReader::RecordingReader(std::span<const std::uint8_t> file) : file_(file) {
    if (file.size() > kMaxFileBytes) {
        refuse("it is larger than any recording (" + std::to_string(file.size() >> 20) + " MB)");
        return;
    }
    std::string problem;
    begin_ = readHeader(file, header_, problem);
    end_ = file.size();
    if (begin_ == 0) refuse(problem);
}

RecordingReader::~RecordingReader() = default;

std::span<const std::uint8_t> RecordingReader::frameBytes() const {
    return file_.subspan(begin_, end_ - begin_);
}

bool RecordingReader::inflateMore() {
    state_ = State::Cut;
    problem_ = "the file was cut after frame " + std::to_string(decoder_.frames());
    return false;
}

void RecordingReader::checkEnd() {
    streamEnded_ = true;
    if (begin_ != end_) {
        refuse("it holds bytes after its end");
        return;
    }
    state_ = State::Ended;
}

}  // namespace replay
