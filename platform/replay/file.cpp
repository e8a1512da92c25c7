#include "replay/file.h"

#include <zlib.h>

#include <cstring>

namespace replay {

struct ZStream {
    z_stream z{};
};

namespace {

// Compressed bytes are handed to the sink in chunks of this size.
constexpr std::size_t kChunk = 16 * 1024;
// Frames are decoded from a buffer of this size; one frame always fits in what is left.
constexpr std::size_t kFrameBuffer = 64 * 1024;

}  // namespace

RecordingWriter::RecordingWriter(const Header& header, ByteSink& sink)
    : sink_(sink), zip_(std::make_unique<ZStream>()) {
    std::vector<std::uint8_t> head;
    writeHeader(header, head);
    ok_ = sink_.write(head) && deflateInit(&zip_->z, Z_DEFAULT_COMPRESSION) == Z_OK;
    out_.resize(kChunk);
}

RecordingWriter::~RecordingWriter() { deflateEnd(&zip_->z); }

void RecordingWriter::compress(std::span<const std::uint8_t> bytes, int mode) {
    z_stream& z = zip_->z;
    // zlib takes its input through a non-const pointer but only reads it.
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
        if (z.avail_out == 0) {
            z.next_out = out_.data();
            z.avail_out = static_cast<uInt>(out_.size());
        }
        const int result = deflate(&z, mode);
        if (result == Z_STREAM_ERROR) {
            ok_ = false;
            return;
        }
        const bool full = z.avail_out == 0;
        // Hand over a full chunk, or what a flush or the end leaves.
        if (full || mode != Z_NO_FLUSH) {
            const std::size_t filled = out_.size() - z.avail_out;
            if (filled > 0 && !sink_.write(std::span(out_.data(), filled))) ok_ = false;
            z.next_out = out_.data();
            z.avail_out = static_cast<uInt>(out_.size());
        }
        if (!full && z.avail_in == 0) return;
    }
}

void RecordingWriter::frame(const Frame& frame) {
    if (!ok_ || finished_) return;
    compress(encoder_.encode(frame), Z_NO_FLUSH);
    ++frames_;
}

bool RecordingWriter::flush() {
    if (ok_ && !finished_) compress({}, Z_SYNC_FLUSH);
    return ok_;
}

bool RecordingWriter::finish() {
    if (ok_ && !finished_) compress(encoder_.end(), Z_FINISH);
    finished_ = true;
    return ok_;
}

RecordingReader::RecordingReader(std::span<const std::uint8_t> file)
    : file_(file), zip_(std::make_unique<ZStream>()) {
    if (file.size() > kMaxFileBytes) {
        refuse("it is larger than any recording (" + std::to_string(file.size() >> 20) + " MB)");
        return;
    }
    std::string problem;
    const std::size_t used = readHeader(file, header_, problem);
    if (used == 0) {
        refuse(problem);
        return;
    }
    if (inflateInit(&zip_->z) != Z_OK) {
        refuse("there is no memory to read it");
        return;
    }
    zip_->z.next_in = const_cast<Bytef*>(file.data() + used);
    zip_->z.avail_in = static_cast<uInt>(file.size() - used);
    buffer_.resize(kFrameBuffer);
}

RecordingReader::~RecordingReader() { inflateEnd(&zip_->z); }

std::span<const std::uint8_t> RecordingReader::frameBytes() const {
    return std::span(buffer_).subspan(begin_, end_ - begin_);
}

bool RecordingReader::inflateMore() {
    if (streamEnded_) {
        // A whole compressed stream whose frames stop before the end mark: the page keeps
        // a game still going that way, as its compressor cannot leave a stream open.
        state_ = State::Cut;
        problem_ = "the recording stops after frame " + std::to_string(decoder_.frames()) +
                   ", before its game ended";
        return false;
    }
    // What is left of a frame moves to the front; the rest of the buffer takes new bytes.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    z_stream& z = zip_->z;
    z.next_out = buffer_.data() + end_;
    z.avail_out = static_cast<uInt>(buffer_.size() - end_);
    const uInt before = z.avail_out;
    const int result = inflate(&z, Z_NO_FLUSH);
    end_ += before - z.avail_out;
    if (result == Z_STREAM_END) {
        streamEnded_ = true;
        return true;
    }
    if (result == Z_DATA_ERROR || result == Z_NEED_DICT) return refuse("its compressed frames are damaged");
    if (result == Z_MEM_ERROR) return refuse("there is no memory to read it");
    if (before != z.avail_out) return true;
    if (z.avail_in != 0) {
        // Input taken without output is progress; input left untaken is not.
        if (result == Z_BUF_ERROR) return refuse("its compressed frames are damaged");
        return true;
    }
    state_ = State::Cut;
    problem_ = "the file was cut after frame " + std::to_string(decoder_.frames());
    return false;
}

// After the end mark nothing may follow: neither frame bytes nor bytes after the stream.
void RecordingReader::checkEnd() {
    while (!streamEnded_ && begin_ == end_) {
        if (!inflateMore()) {
            // The frames are all there, only the compressor's last bytes are missing.
            if (state_ == State::Cut) problem_ = "the file was cut at its very end";
            return;
        }
    }
    if (begin_ != end_) {
        refuse("it holds frames after its end");
        return;
    }
    if (zip_->z.avail_in != 0) {
        refuse("it holds bytes after its end");
        return;
    }
    state_ = State::Ended;
}

}  // namespace replay
