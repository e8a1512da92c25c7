// Sound bytes to 16-bit samples: MP3 through mpg123, WAV through SDL. Every file is taken
// as untrusted: lengths are bounded before anything is allocated for them.
#include <SDL2/SDL.h>

#include <climits>
#include <cstring>

#include "audio.h"
#include "desktop.h"

namespace desktop {
namespace {

std::uint32_t read32(const std::string& bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

void write32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// SDL allocates what a chunk header claims before it reads the chunk, so a damaged or
// hostile file could make it ask for gigabytes. The copy it gets claims no more than it
// holds: a truncated file plays what is there.
std::string boundedRiff(const std::string& bytes) {
    std::string out = bytes;
    write32(out, 4, std::min<std::uint32_t>(read32(out, 4), static_cast<std::uint32_t>(out.size() - 8)));
    std::size_t pos = 12;
    while (pos + 8 <= out.size()) {
        const std::size_t room = out.size() - pos - 8;
        std::size_t length = read32(out, pos + 4);
        if (length > room) {
            length = room;
            write32(out, pos + 4, static_cast<std::uint32_t>(room));
        }
        pos += 8 + length + (length & 1);
    }
    return out;
}

std::uint16_t read16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// What decoding a (bounded) RIFF file would make, from its headers alone: the bytes SDL
// holds once it has decoded the samples, and the 16-bit mono or stereo bytes of the
// sound. ADPCM and A-law/mu-law grow as they are decoded (ADPCM about four times), so
// this is known before SDL allocates anything. The chunks are read as SDL reads them: the
// first format chunk counts, and reading ends at the first data chunk (a format chunk after
// it is never looked at). Zeros when the file has no format and data SDL could read; SDL
// then refuses it itself.
struct WavSize {
    std::uint64_t decoded = 0;
    std::uint64_t sound = 0;
};

WavSize wavSize(const std::string& bytes) {
    std::size_t fmt = 0, fmtLength = 0, dataLength = 0;
    bool data = false;
    for (std::size_t pos = 12; pos + 8 <= bytes.size() && !data;) {
        const std::size_t length = read32(bytes, pos + 4);
        if (std::memcmp(bytes.data() + pos, "fmt ", 4) == 0 && !fmt) {
            fmt = pos + 8;
            fmtLength = length;
        } else if (std::memcmp(bytes.data() + pos, "data", 4) == 0) {
            data = true;
            dataLength = length;
        }
        pos += 8 + length + (length & 1);
    }
    // A format chunk shorter than its tag, channels, rate, byte rate and block size gives SDL
    // no format to decode with either.
    if (!fmt || !data || fmtLength < 14) return {};
    std::uint16_t tag = read16(bytes, fmt);
    const std::uint64_t channels = read16(bytes, fmt + 2);
    const std::uint64_t blockAlign = read16(bytes, fmt + 12);
    // WAVE_FORMAT_EXTENSIBLE: the real format leads the sub-format GUID.
    if (tag == 0xFFFE && fmtLength >= 26) tag = read16(bytes, fmt + 24);
    if (channels == 0 || blockAlign == 0) return {};
    std::uint64_t frames = 0;
    bool grows = false;
    switch (tag) {
        case 0x0001:  // PCM
        case 0x0003:  // float
            frames = dataLength / blockAlign;
            break;
        case 0x0006:  // A-law
        case 0x0007:  // mu-law
            frames = dataLength / channels;
            grows = true;
            break;
        case 0x0002:  // Microsoft ADPCM
        case 0x0011:  // IMA ADPCM
            if (fmtLength < 20) return {};
            frames = (dataLength + blockAlign - 1) / blockAlign * read16(bytes, fmt + 18);
            grows = true;
            break;
        default:
            return {};
    }
    WavSize size;
    size.decoded = grows ? frames * channels * 2 : dataLength;
    size.sound = frames * std::min<std::uint64_t>(channels, 2) * 2;
    return size;
}

}  // namespace

mpg123_handle* newDecoder() {
    static const bool ready = mpg123_init() == MPG123_OK;
    if (!ready) return nullptr;
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (!decoder) return nullptr;
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Signed 16-bit at whatever rate and channel count the file has.
    mpg123_format_none(decoder);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(decoder) != MPG123_OK) {
        mpg123_delete(decoder);
        return nullptr;
    }
    return decoder;
}

bool readFormat(mpg123_handle* decoder, long& rate, int& channels) {
    int encoding = 0;
    if (mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK) return false;
    return encoding == MPG123_ENC_SIGNED_16 && (channels == 1 || channels == 2) && rate > 0;
}

void feed(mpg123_handle* decoder, const std::string& bytes, std::size_t& pos) {
    const std::size_t n = std::min(kFeedChunk, bytes.size() - pos);
    mpg123_feed(decoder, reinterpret_cast<const unsigned char*>(bytes.data() + pos), n);
    pos += n;
}

bool decodeMp3(const std::string& bytes, Pcm& pcm, const char* name) {
    mpg123_handle* decoder = newDecoder();
    if (!decoder) return false;
    std::size_t pos = 0;
    bool ok = true;
    std::array<std::int16_t, 4096> chunk;
    for (;;) {
        std::size_t done = 0;
        const int result = mpg123_read(decoder, chunk.data(), sizeof chunk, &done);
        if (done > 0 && pcm.channels > 0) {
            if ((pcm.samples.size() * 2 + done) > kMaxEffectPcmBytes) {
                logf("Sound %s is too long for an effect", name);
                ok = false;
                break;
            }
            // Grown by doubling, but never past what an effect may hold.
            const std::size_t needed = pcm.samples.size() + done / 2;
            if (needed > pcm.samples.capacity())
                pcm.samples.reserve(
                    std::min(std::max(needed, 2 * pcm.samples.capacity()), kMaxEffectPcmBytes / 2));
            pcm.samples.insert(pcm.samples.end(), chunk.begin(), chunk.begin() + done / 2);
        }
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            if (!readFormat(decoder, rate, channels)) break;
            // A change of format inside one file ends the sound there.
            if (pcm.channels != 0 && (rate != pcm.rate || channels != pcm.channels)) break;
            pcm.rate = rate;
            pcm.channels = channels;
        } else if (result == MPG123_NEED_MORE) {
            if (pos >= bytes.size()) break;
            feed(decoder, bytes, pos);
        } else if (result != MPG123_OK) {
            break;
        }
    }
    mpg123_delete(decoder);
    const std::size_t frameSamples = pcm.channels > 0 ? static_cast<std::size_t>(pcm.channels) : 1;
    pcm.samples.resize(pcm.samples.size() / frameSamples * frameSamples);
    return ok && !pcm.samples.empty();
}

bool isWav(const std::string& bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

// SDL parses the RIFF file (PCM, float, ADPCM, law encodings) and converts it to signed
// 16-bit mono or stereo.
bool decodeWav(const std::string& original, Pcm& pcm, const char* name) {
    if (original.size() > static_cast<std::size_t>(INT_MAX)) return false;
    const std::string bytes = boundedRiff(original);
    const WavSize size = wavSize(bytes);
    if (size.decoded > kMaxEffectPcmBytes || size.sound > kMaxEffectPcmBytes) {
        logf("Sound %s is too long for an effect", name);
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return false;
    SDL_AudioSpec wav;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &wav, &data, &length)) {
        logf("Sound %s is not a readable WAV file: %s", name, SDL_GetError());
        return false;
    }
    if (!data || length == 0) {
        logf("Sound %s holds no samples", name);
        SDL_FreeWAV(data);
        return false;
    }
    const int channels = wav.channels == 1 ? 1 : 2;
    SDL_AudioCVT cvt;
    bool ok = SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS,
                                static_cast<Uint8>(channels), wav.freq) >= 0;
    if (ok) {
        const std::size_t outBytes = static_cast<std::size_t>(length) * cvt.len_mult;
        if (outBytes > kMaxEffectPcmBytes) {
            logf("Sound %s is too long for an effect", name);
            ok = false;
        } else {
            std::vector<Uint8> work(std::max<std::size_t>(outBytes, length));
            std::memcpy(work.data(), data, length);
            cvt.buf = work.data();
            cvt.len = static_cast<int>(length);
            if (cvt.needed) ok = SDL_ConvertAudio(&cvt) == 0;
            const std::size_t got = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
            const std::size_t frameBytes = 2 * static_cast<std::size_t>(channels);
            pcm.samples.resize(got / frameBytes * channels);
            if (!pcm.samples.empty()) std::memcpy(pcm.samples.data(), work.data(), pcm.samples.size() * 2);
            pcm.rate = wav.freq;
            pcm.channels = channels;
        }
    } else {
        logf("Sound %s has a WAV format that can't be converted: %s", name, SDL_GetError());
    }
    SDL_FreeWAV(data);
    return ok && !pcm.samples.empty() && pcm.rate > 0;
}

}  // namespace desktop
