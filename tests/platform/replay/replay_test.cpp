// Recorded games as files: the scripted game's frames written and read back exactly, the
// writer allocating nothing per frame, and damaged or foreign files refused with a message
// or played up to where they were cut.
#include <gtest/gtest.h>
#include <malloc.h>
#include <zlib.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>

#include "../../common/scripted_frames.h"
#include "replay/file.h"

namespace {

// The number of calls to the operator new below. It is atomic, so allocations made on any thread
// are counted.
std::atomic<long> allocations{0};

}  // namespace

// Counts the C++ allocations of the whole program; the writer's test reads the count.
void* operator new(std::size_t size) {
    ++allocations;
    // A zero-byte request becomes one byte, because malloc(0) may return null, and that would
    // wrongly throw bad_alloc.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// Every form of delete frees with free to match the malloc in operator new. Leaving any of them to
// the library's own delete would mix two allocators.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using replay::Frame;
using State = replay::RecordingReader::State;

// The build this program says it is. check() compares each recording's header build against it,
// and the cases below expect any other build or platform to be refused.
const replay::Build kHere{"1.0.0", "0123abcd", "linux"};

// Appends everything the writer hands over to one growing vector and never reports a failed write.
class MemorySink : public replay::ByteSink {
public:
    bool write(std::span<const std::uint8_t> bytes) override {
        this->bytes.insert(this->bytes.end(), bytes.begin(), bytes.end());
        return true;
    }
    std::vector<std::uint8_t> bytes;
};

// A fixed header, so a header read back can be compared field for field with a fresh call.
replay::Header headerOf(const replay::Build& build = kHere) {
    replay::Header header;
    header.build = build;
    header.gameRandom = 20261213;
    header.engineRandom = 77;
    header.start = {1, 2, 3, 4};
    return header;
}

std::vector<std::uint8_t> recordingOf(const std::vector<Frame>& frames, bool finish = true,
                                      const replay::Header& header = headerOf()) {
    MemorySink sink;
    replay::RecordingWriter writer(header, sink);
    for (const Frame& f : frames) writer.frame(f);
    // finish() ends the recording properly. flush() only pushes out what the writer holds, so that
    // file reads back as Cut rather than Ended.
    EXPECT_TRUE(finish ? writer.finish() : writer.flush());
    return sink.bytes;
}

// next() returns false once the recording ends, is refused or is cut. The reader's state
// afterwards tells which, and it is handed back through `state`.
std::vector<Frame> readAll(std::span<const std::uint8_t> file, State& state) {
    replay::RecordingReader reader(file);
    std::vector<Frame> frames;
    Frame f;
    while (reader.next(f)) frames.push_back(f);
    state = reader.state();
    return frames;
}

// A few hundred frames of everything a player does: keys, pads, the pointer, the wheel and
// frame times that change now and then.
std::vector<Frame> variedFrames(int count = 600) {
    std::vector<Frame> frames;
    // One frame is reused across iterations, so held keys, pad keys, the pointer and the frame
    // time carry over until a step changes them. Only `pressed` is cleared each frame.
    Frame f;
    f.seconds = 0.01f;
    for (int i = 0; i < count; ++i) {
        f.input.pressed.clear();
        f.input.wheel = i % 50 == 7 ? -2 : 0;
        // Every 30th frame toggles the left button and marks it pressed only when it goes down.
        // Frame 0 presses it, and frame 30 releases it with no press.
        if (i % 30 == 0) {
            f.input.held.set(KEY_LBUTTON, !f.input.held.has(KEY_LBUTTON));
            f.input.pressed.set(KEY_LBUTTON, f.input.held.has(KEY_LBUTTON));
        }
        if (i % 90 == 45) f.input.padKeys.set(KEY_ENTER, !f.input.padKeys.has(KEY_ENTER));
        if (i % 3 == 0) {
            // The pointer moves every third frame. Frame 3 puts it at (21, 39.5), inside 800 by
            // 600.
            f.input.pointerX = static_cast<float>((i * 7) % 800);
            f.input.pointerY = static_cast<float>((i * 13) % 600) + 0.5f;
        }
        // Every 40th frame picks a new time that then holds. Frame 40 gives 0.0100001 + 5 * 0.001
        // = 0.0150001 s, kept until frame 80.
        f.seconds = i % 40 == 0 ? 0.0100001f + static_cast<float>(i % 7) * 0.001f : f.seconds;
        frames.push_back(f);
    }
    return frames;
}

// The frame stream as bytes: the header, then `raw` compressed as the writer would.
std::vector<std::uint8_t> fileOf(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> file;
    replay::writeHeader(headerOf(), file);
    // compressBound gives the most the packed data can take. compress2 then lowers `size` to what
    // it really wrote, and only those bytes are appended.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    file.insert(file.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
    return file;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Least significant byte first: 5 becomes 05 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

TEST(ReplayFileTest, TheScriptedGameReadsBackFrameForFrame) {
    std::vector<Frame> played;
    // Every frame the scripted game is handed is kept in order, to be written and then compared.
    scripted::playFrames(scripted::kFrames, [&](const Frame& f, const Game&) { played.push_back(f); });
    const std::vector<std::uint8_t> file = recordingOf(played);

    const replay::Checked checked = replay::check(file, kHere);
    EXPECT_EQ(checked.state, State::Ended) << checked.message;
    EXPECT_EQ(checked.header, headerOf());
    EXPECT_EQ(checked.frames, static_cast<long>(played.size()));
    // The recorded seconds must equal the frame count times the script's fixed frame time, within
    // a hundredth of a second.
    EXPECT_NEAR(checked.seconds, static_cast<double>(played.size()) * scripted::kFrameSeconds, 0.01);

    State state = State::Reading;
    const std::vector<Frame> read = readAll(file, state);
    EXPECT_EQ(state, State::Ended);
    ASSERT_EQ(read.size(), played.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].input, played[i].input) << "frame " << i;
        EXPECT_EQ(read[i].seconds, played[i].seconds) << "frame " << i;
    }
    // Stored as changes: most of the script's frames change nothing, so far under a byte each.
    EXPECT_LT(file.size(), played.size() / 4);
}

TEST(ReplayFileTest, FramesOfEveryKindReadBackAndAFlushReadsAsCut) {
    const std::vector<Frame> frames = variedFrames();
    State state = State::Reading;
    // The same frames are written both ways. The flushed file must still give every frame before
    // it reports Cut.
    EXPECT_EQ(readAll(recordingOf(frames), state).size(), frames.size());
    EXPECT_EQ(state, State::Ended);

    // A game still running, flushed: every frame so far, then the cut.
    const std::vector<Frame> read = readAll(recordingOf(frames, false), state);
    EXPECT_EQ(state, State::Cut);
    ASSERT_EQ(read.size(), frames.size());
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i].input, frames[i].input) << "frame " << i;
}

TEST(ReplayFileTest, TheWriterAllocatesNothingPerFrame) {
    const std::vector<Frame> frames = variedFrames(4000);
    MemorySink sink;
    // Room for the whole recording up front, so the sink's vector never grows, and never
    // allocates, while frames are written.
    sink.bytes.reserve(1 << 20);
    replay::RecordingWriter writer(headerOf(), sink);
    // Both counts are taken after the writer exists, so only per-frame work is measured. The heap
    // figure also catches malloc calls that skip operator new.
    const long before = allocations.load();
    const std::size_t heapBefore = mallinfo2().uordblks;
    for (const Frame& f : frames) writer.frame(f);
    EXPECT_EQ(allocations.load(), before);
    EXPECT_EQ(mallinfo2().uordblks, heapBefore);
    // The frames went through: chunks reached the sink.
    EXPECT_TRUE(writer.finish());
    EXPECT_GT(sink.bytes.size(), 1000u);
}

// Each damaged or foreign file is refused with its reason, or played to where it was cut.
TEST(ReplayFileTest, DamagedAndForeignFilesAreRefusedOrPlayedToTheCut) {
    const std::vector<Frame> frames = variedFrames();
    const std::vector<std::uint8_t> good = recordingOf(frames);
    std::vector<std::uint8_t> head;
    replay::writeHeader(headerOf(), head);
    // The header's length, written from the same header as `good`. It marks where the compressed
    // frames begin in every file below.
    const std::size_t headSize = head.size();
    // The fixed seed keeps the random bytes the same on every run.
    std::mt19937 random(29);
    const auto randomBytes = [&](std::size_t n) {
        std::vector<std::uint8_t> out(n);
        for (auto& b : out) b = static_cast<std::uint8_t>(random());
        return out;
    };
    std::vector<std::uint8_t> dayLong{0x01};  // a frame time, then frames that change nothing
    put32(dayLong, std::bit_cast<std::uint32_t>(0.01f));
    // kMostFrames + 10 of them, ten more than the reader will take.
    dayLong.resize(dayLong.size() + replay::kMostFrames + 10, 0);
    std::vector<std::uint8_t> miscounted{0x01};
    put32(miscounted, std::bit_cast<std::uint32_t>(0.01f));
    miscounted.push_back(0x80);
    // A 32-bit 5 follows. The matching case expects this stream refused for its count of frames.
    put32(miscounted, 5);
    // A game still going, as the page keeps it: its first frames in a whole compressed stream.
    std::vector<std::uint8_t> unfinished;
    // These frames are encoded without ever ending the recording. fileOf then compresses them as a
    // complete stream, so only the missing end tells this file from a finished one.
    replay::FrameEncoder encoder;
    for (std::size_t i = 0; i < 100; ++i) {
        const auto bytes = encoder.encode(frames[i]);
        unfinished.insert(unfinished.end(), bytes.begin(), bytes.end());
    }
    std::vector<Frame> offPicture = frames;
    // 900 lies past the 800-pixel width that the impossible-frame test below holds every pointer
    // to.
    offPicture[10].input.pointerX = 900.0f;
    std::vector<Frame> timeless = frames;
    timeless[20].seconds = 0.0f;
    std::vector<Frame> stall = frames;
    // Three seconds, which the matching case expects refused for its frame's time.
    stall[20].seconds = 3.0f;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        State state;
        const char* message;  // a part of the message
    };
    const std::vector<Case> cases = {
        {"empty", {}, State::Refused, "ends inside its header"},
        {"cut in the header", std::vector(good.begin(), good.begin() + 12), State::Refused,
         "ends inside its header"},
        {"cut after the header", std::vector(good.begin(), good.begin() + static_cast<long>(headSize)),
         State::Cut, "cut after frame 0"},
        {"cut mid-frame",
         std::vector(good.begin(), good.end() - static_cast<long>((good.size() - headSize) / 2)), State::Cut,
         "cut after frame"},
        {"cut in the last bytes", std::vector(good.begin(), good.end() - 2), State::Cut,
         "cut at its very end"},
        {"a whole stream of frames that stops before the end", fileOf(unfinished), State::Cut,
         "stops after frame 100, before its game ended"},
        {"random bytes", randomBytes(4096), State::Refused, "not a Velkaro recording"},
        {"another build", recordingOf(frames, true, headerOf({"1.0.0", "ffff0000", "linux"})), State::Refused,
         "made by velkaro 1.0.0 (build ffff0000, linux) and this is velkaro 1.0.0 (build 0123abcd, linux)"},
        {"another platform", recordingOf(frames, true, headerOf({"1.0.0", "0123abcd", "web"})),
         State::Refused, "(build 0123abcd, web)"},
        {"a pointer outside the picture", recordingOf(offPicture), State::Refused, "outside the picture"},
        {"a frame time of nothing", recordingOf(timeless), State::Refused, "frame's time"},
        {"a frame time longer than a stall", recordingOf(stall), State::Refused, "frame's time"},
        {"a day and more of frames", fileOf(dayLong), State::Refused, "longer than a day"},
        {"a count of frames that does not match", fileOf(miscounted), State::Refused, "count of frames"},
        {"larger than any recording", std::vector<std::uint8_t>(replay::kMaxFileBytes + 1), State::Refused,
         "larger than any recording"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const replay::Checked checked = replay::check(c.file, kHere);
        EXPECT_EQ(checked.state, c.state);
        EXPECT_NE(checked.message.find(c.message), std::string::npos) << checked.message;
        // Refused files give no frames worth comparing, so only cut ones are read further.
        if (c.state != State::Cut) continue;
        // The frames up to the cut are the recording's own.
        State state = State::Reading;
        const std::vector<Frame> read = readAll(c.file, state);
        // The reader gives exactly as many frames as check() counted, and each matches the frame
        // written at that place.
        EXPECT_EQ(read.size(), static_cast<std::size_t>(checked.frames));
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i].input, frames[i].input) << "frame " << i;
    }
}

// Header fields that lie about their size, or hold what no program writes.
TEST(ReplayFileTest, HeadersThatLieAreRefused) {
    std::vector<std::uint8_t> head;
    replay::writeHeader(headerOf(), head);
    // The magic comes first, so the byte right after it is the format number.
    const std::size_t version = replay::kMagic.size();
    // Two bytes past the format number is the first text's length byte, and the byte after that is
    // its first character.
    const std::size_t firstText = version + 2;
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
        const char* message;
    };
    // The start state's length byte sits five bytes from the end, just before the four bytes of
    // the start {1, 2, 3, 4}.
    const Case cases[] = {
        {"another name", 0, 'X', "not a Velkaro recording"},
        {"another format", version, 3, "format 3, this program reads format 2"},
        {"a text longer than any", firstText, 255, "claims 255 bytes"},
        {"a text longer than the file", firstText, 64, "ends inside its header"},
        {"an empty text", firstText, 0, "is empty"},
        {"a text that is not text", firstText + 1, '\n', "not plain text"},
        {"a start state longer than any", head.size() - 5, 129, "claims 129 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bad = head;
        // Each case changes exactly one byte and leaves the rest of the header as written.
        bad[c.at] = c.value;
        replay::Header read;
        std::string problem;
        // readHeader gives 0 for a header it refuses and puts the reason in `problem`. For the
        // untouched header it gives the number of bytes it read.
        EXPECT_EQ(replay::readHeader(bad, read, problem), 0u);
        EXPECT_NE(problem.find(c.message), std::string::npos) << problem;
    }
    replay::Header read;
    std::string problem;
    EXPECT_EQ(replay::readHeader(head, read, problem), head.size());
    EXPECT_EQ(read, headerOf());
}

// Bytes changed anywhere in the compressed frames: refused, cut or read, but never a frame
// an engine could not have handed the game, and never a crash or a hang.
TEST(ReplayFileTest, FlippedBytesNeverGiveAnImpossibleFrame) {
    const std::vector<std::uint8_t> good = recordingOf(variedFrames());
    std::vector<std::uint8_t> head;
    replay::writeHeader(headerOf(), head);
    std::mt19937 random(31);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> bad = good;
        // Only the compressed frames are touched, since damaged headers are covered by the test
        // above.
        const std::size_t at = head.size() + random() % (good.size() - head.size());
        // One bit, chosen at random, is flipped.
        bad[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        replay::RecordingReader reader(bad);
        Frame f;
        while (reader.next(f)) {
            // ASSERT stops at the first frame whose time or pointer no engine could have produced.
            ASSERT_TRUE(f.seconds > 0.0f && f.seconds <= replay::kLongestFrame);
            ASSERT_TRUE(f.input.pointerX >= 0.0f && f.input.pointerX <= 800.0f);
            ASSERT_TRUE(f.input.pointerY >= 0.0f && f.input.pointerY <= 600.0f);
        }
        // Rounds that end Cut or Ended are allowed, but at least 251 of the 300 must end Refused.
        if (reader.state() == State::Refused) ++refused;
    }
    // The compressor's checksum catches what the frames' own checks let through.
    EXPECT_GT(refused, 250);
}

}  // namespace
