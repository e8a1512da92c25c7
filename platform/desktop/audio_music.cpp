// Music: a stream keeps its compressed bytes and each playing channel decodes them into a
// small ring of OpenAL buffers, refilled once per frame. A looping track is restarted by
// the decoder inside a buffer, so the loop has no gap.
#include "audio.h"
#include "core.h"

namespace desktop {
namespace {

void restartDecoder(StreamPlayer& p) {
    mpg123_close(p.decoder);
    mpg123_open_feed(p.decoder);
    p.feedPos = 0;
    p.trackFrame = 0;
    p.passFrames = 0;
    p.ended = false;
}

// The track has ended, or can't go on (a decoder error, a change of format mid-file): a
// looping track starts again from its beginning, unless it never produced a frame.
void endPass(StreamPlayer& p, bool loop, std::size_t produced, std::size_t& restartAt) {
    if (!loop || p.passFrames == 0) {
        p.ended = true;
        return;
    }
    restartDecoder(p);
    restartAt = produced;
}

// Decodes up to kRingFrames frames into the scratch buffer; loops the track when asked.
std::size_t decodeStream(StreamPlayer& p, const Stream& s, bool loop, std::size_t& restartAt) {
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

}  // namespace

// Takes back the buffers the source has played, refills and queues them, and restarts a
// source that ran dry while it should be playing.
void refillStream(Channel& c) {
    StreamPlayer& p = *c.player;
    const Stream* s = audio().streams.get(c.stream);
    if (!s) return;
    ALint processed = 0;
    alGetSourcei(c.source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !p.queued.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(c.source, 1, &buffer);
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
        alSourceQueueBuffers(c.source, 1, &q.buffer);
        p.queued.push_back(q);
    }
    if (!c.paused && !p.queued.empty() && sourceState(c.source) != AL_PLAYING) alSourcePlay(c.source);
}

// Empties the ring and starts the track again at `frame` (skipping decoded frames up to
// it), keeping the channel playing or paused as it was.
void seekStream(Channel& c, std::uint64_t frame) {
    StreamPlayer& p = *c.player;
    const Stream* s = audio().streams.get(c.stream);
    if (!s) return;
    alSourceStop(c.source);
    alSourcei(c.source, AL_BUFFER, 0);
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
        alSourcei(c.source, AL_SAMPLE_OFFSET, static_cast<ALint>(skip));
    if (c.paused && !p.queued.empty()) {
        // Leaves the source paused at its new start rather than in its initial state.
        alSourcePlay(c.source);
        alSourcePause(c.source);
    }
}

float streamPosition(const Channel& c) {
    const StreamPlayer& p = *c.player;
    const Stream* s = audio().streams.get(c.stream);
    if (!s || p.queued.empty()) return 0.0f;
    ALint offset = 0;
    alGetSourcei(c.source, AL_SAMPLE_OFFSET, &offset);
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

void deleteStreamPlayer(StreamPlayer* p) {
    if (!p) return;
    if (deviceOpen()) alDeleteBuffers(kRingBuffers, p->buffers.data());
    if (p->decoder) mpg123_delete(p->decoder);
    delete p;
}

}  // namespace desktop

using desktop::audio;

HStream Engine::Stream_Load(const char* filename, std::uint32_t size) {
    using namespace desktop;
    if (!filename) return 0;
    Audio& a = audio();
    std::string key;
    if (!size) {
        key = platform::normaliseName(filename);
        if (a.streams.failed(key)) return 0;  // logged when it failed
        if (const std::uint32_t cached = a.streams.take(key)) return cached;
    }
    Stream s;
    if (!loadBytes(filename, size, s.bytes, "music")) return 0;
    const char* name = size ? "in memory" : filename;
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
                ok = readFormat(decoder, s.rate, s.channels);
                break;
            }
            if (result != MPG123_NEED_MORE || pos >= s.bytes.size()) break;
            feed(decoder, s.bytes, pos);
        }
        mpg123_delete(decoder);
    }
    if (!ok) {
        logf("Music %s is not a playable MP3 file", name);
        return 0;
    }
    return a.streams.add(std::move(s), key);
}

void Engine::Stream_Free(HStream stream) {
    using namespace desktop;
    audio().streams.release(stream, [stream](Stream&) { releaseChannelsOf(0, stream); });
}

HChannel Engine::Stream_Play(HStream stream, bool loop, int volume) {
    using namespace desktop;
    Audio& a = audio();
    if (!a.streams.get(stream)) return 0;
    Channel c;
    c.stream = stream;
    c.loop = loop;
    if (!deviceOpen()) return addChannel(c);
    c.source = acquireSource();
    if (!c.source) {
        logf("All %d sound channels are busy; music is dropped", kMaxSources);
        return 0;
    }
    auto* p = new StreamPlayer;
    p->decoder = newDecoder();
    alGetError();
    alGenBuffers(kRingBuffers, p->buffers.data());
    const bool buffersMade = alGetError() == AL_NO_ERROR;
    if (!p->decoder || !buffersMade) {
        logf("Can't start music");
        if (p->decoder) mpg123_delete(p->decoder);
        if (buffersMade) alDeleteBuffers(kRingBuffers, p->buffers.data());
        delete p;
        a.sources.give(c.source);
        return 0;
    }
    p->spare.assign(p->buffers.begin(), p->buffers.end());
    p->queued.reserve(kRingBuffers);
    p->scratch.resize(kRingFrames * 2);
    c.player = p;
    // Music ignores the source's own looping: the decoder loops the track.
    setUpSource(c.source, volume, 0, 1.0f, false);
    refillStream(c);
    return addChannel(c);
}
