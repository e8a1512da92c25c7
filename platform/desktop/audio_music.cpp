// Music: a stream keeps its compressed bytes and each playing channel decodes them into a
// small ring of OpenAL buffers, refilled once per frame. A looping track is restarted by
// the decoder inside a buffer, so the loop has no gap.
#include <memory>

#include "audio.h"

namespace desktop {
namespace {

using backend::MusicPlayer;
using backend::StreamData;

void restartDecoder(MusicPlayer& p) {
    mpg123_close(p.decoder);
    mpg123_open_feed(p.decoder);
    p.feedPos = 0;
    p.trackFrame = 0;
    p.passFrames = 0;
    p.ended = false;
}

// The track has ended, or can't go on (a decoder error, a change of format mid-file): a
// looping track starts again from its beginning, unless it never produced a frame.
void endPass(MusicPlayer& p, bool loop, std::size_t produced, std::size_t& restartAt) {
    if (!loop || p.passFrames == 0) {
        p.ended = true;
        return;
    }
    restartDecoder(p);
    restartAt = produced;
}

// Decodes up to kRingFrames frames into the scratch buffer; loops the track when asked.
std::size_t decodeStream(MusicPlayer& p, const StreamData& s, bool loop, std::size_t& restartAt) {
    const std::size_t frameBytes = 2 * static_cast<std::size_t>(s.channels);
    std::size_t produced = 0;
    restartAt = kRingFrames;
    while (produced < kRingFrames && !p.ended) {
        std::size_t done = 0;
        const int result = mpg123_read(p.decoder, p.scratch.data() + produced * s.channels,
                                       (kRingFrames - produced) * frameBytes, &done);
        const std::size_t frames = done / frameBytes;
        produced += frames;
        p.trackFrame += frames;
        p.passFrames += frames;
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            if (!readFormat(p.decoder, rate, channels) || rate != s.rate || channels != s.channels)
                endPass(p, loop, produced, restartAt);
        } else if (result == MPG123_NEED_MORE || result == MPG123_DONE) {
            if (p.feedPos < s.bytes.size())
                feed(p.decoder, s.bytes, p.feedPos);
            else
                endPass(p, loop, produced, restartAt);
        } else if (result != MPG123_OK) {
            endPass(p, loop, produced, restartAt);
        }
    }
    return produced;
}

const StreamData* streamOf(const core::Channel& c) {
    const core::Stream* s = core::audio().streams.get(c.stream);
    return s ? s->data.get() : nullptr;
}

}  // namespace

// Takes back the buffers the source has played, refills and queues them, and restarts a
// source that ran dry while it should be playing.
void refillStream(core::Channel& c) {
    MusicPlayer& p = *c.player;
    const StreamData* s = streamOf(c);
    if (!s) return;
    ALint processed = 0;
    alGetSourcei(c.voice, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !p.queued.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(c.voice, 1, &buffer);
        p.queued.erase(p.queued.begin());
        p.spare.push_back(buffer);
    }
    while (!p.spare.empty() && !p.ended) {
        QueuedBuffer q;
        q.startFrame = p.trackFrame;
        q.frames = decodeStream(p, *s, c.loop, q.restartAt);
        if (q.frames == 0) break;
        q.buffer = p.spare.back();
        p.spare.pop_back();
        alBufferData(q.buffer, alFormat(s->channels), p.scratch.data(),
                     static_cast<ALsizei>(q.frames * 2 * s->channels), static_cast<ALsizei>(s->rate));
        alSourceQueueBuffers(c.voice, 1, &q.buffer);
        p.queued.push_back(q);
    }
    if (!c.paused && !p.queued.empty() && sourceState(c.voice) != AL_PLAYING) alSourcePlay(c.voice);
}

// Empties the ring and starts the track again at `seconds` (skipping decoded frames up to
// it), keeping the channel playing or paused as it was.
void seekStream(core::Channel& c, double seconds) {
    MusicPlayer& p = *c.player;
    const StreamData* s = streamOf(c);
    if (!s) return;
    // Held far below 2^64 frames (years of music), which the frame count must fit.
    const auto frame = static_cast<std::uint64_t>(std::min(seconds * static_cast<double>(s->rate), 0x1p62));
    alSourceStop(c.voice);
    alSourcei(c.voice, AL_BUFFER, 0);
    p.queued.clear();
    p.spare.assign(p.buffers.begin(), p.buffers.end());
    restartDecoder(p);
    // A position past the end of a looping track lands on its start.
    std::size_t restartAt = kRingFrames;
    while (p.trackFrame + kRingFrames <= frame && !p.ended && restartAt == kRingFrames)
        decodeStream(p, *s, c.loop, restartAt);
    // The remainder inside the next block is skipped by offsetting the first buffer.
    const std::uint64_t skip = frame > p.trackFrame ? frame - p.trackFrame : 0;
    refillStream(c);
    if (skip > 0 && !p.queued.empty() && skip < p.queued.front().frames)
        alSourcei(c.voice, AL_SAMPLE_OFFSET, static_cast<ALint>(skip));
    if (c.paused && !p.queued.empty()) {
        // Leaves the source paused at its new start rather than in its initial state.
        alSourcePlay(c.voice);
        alSourcePause(c.voice);
    }
}

float streamPosition(const core::Channel& c) {
    const MusicPlayer& p = *c.player;
    const StreamData* s = streamOf(c);
    if (!s || p.queued.empty()) return 0.0f;
    ALint offset = 0;
    alGetSourcei(c.voice, AL_SAMPLE_OFFSET, &offset);
    std::size_t remaining = offset > 0 ? static_cast<std::size_t>(offset) : 0;
    std::uint64_t frame = 0;
    for (const QueuedBuffer& q : p.queued) {
        if (remaining < q.frames) {
            frame = remaining >= q.restartAt ? remaining - q.restartAt : q.startFrame + remaining;
            break;
        }
        remaining -= q.frames;
        frame = q.startFrame + q.frames;
    }
    return static_cast<float>(static_cast<double>(frame) / static_cast<double>(s->rate));
}

void deleteMusicPlayer(MusicPlayer* p) {
    if (!p) return;
    if (backend::outputOpen()) alDeleteBuffers(kRingBuffers, p->buffers.data());
    if (p->decoder) mpg123_delete(p->decoder);
    delete p;
}

}  // namespace desktop

namespace backend {

using namespace desktop;

StreamData* streamOpen(std::string& bytes, const char* name) {
    auto s = std::make_unique<StreamData>();
    s->bytes = std::move(bytes);
    // Decodes only as far as the first frame: the file must be MP3 with a usable format.
    mpg123_handle* decoder = newDecoder();
    bool ok = false;
    if (decoder) {
        std::size_t pos = 0;
        unsigned char probe[4608];
        for (;;) {
            std::size_t done = 0;
            const int result = mpg123_read(decoder, probe, sizeof probe, &done);
            if (result == MPG123_NEW_FORMAT) {
                ok = readFormat(decoder, s->rate, s->channels);
                break;
            }
            if (result != MPG123_NEED_MORE || pos >= s->bytes.size()) break;
            feed(decoder, s->bytes, pos);
        }
        mpg123_delete(decoder);
    }
    if (!ok) {
        logf("Music %s is not a playable MP3 file", name);
        return nullptr;
    }
    return s.release();
}

StreamData* streamRemote(const char*) { return nullptr; }

void streamAdded(std::uint32_t, core::Stream&) {}

void streamDelete(StreamData* data) { delete data; }

bool musicVoice(core::Channel& c) {
    if (!outputOpen()) return true;
    // Music ignores the source's own looping: the decoder loops the track.
    c.voice = takeSource(c, 0, false, "music");
    if (!c.voice) return false;
    auto* p = new MusicPlayer;
    p->decoder = newDecoder();
    alGetError();
    alGenBuffers(kRingBuffers, p->buffers.data());
    const bool buffersMade = alGetError() == AL_NO_ERROR;
    if (!p->decoder || !buffersMade) {
        logf("Can't start music");
        if (p->decoder) mpg123_delete(p->decoder);
        if (buffersMade) alDeleteBuffers(kRingBuffers, p->buffers.data());
        delete p;
        mixer().sources.give(c.voice);
        c.voice = 0;
        return false;
    }
    p->spare.assign(p->buffers.begin(), p->buffers.end());
    p->queued.reserve(kRingBuffers);
    p->scratch.resize(kRingFrames * 2);
    c.player = p;
    return true;
}

}  // namespace backend
