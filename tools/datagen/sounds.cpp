/*
 * Synthesises the game's one-shot sound effects, a one-second loop and three looping music pieces
 * as sample buffers. Each effect starts from a buffer made by silence and fills it frame by frame
 * from a formula, or mixes shorter sounds into it. Most effects end in finishEffect, which gives
 * removeDc, fadeEdges and normalize a fade length and a peak at or below EffectPeak. Each music
 * function places notes by beat into a Song, which mixes with wrap-around and caches notes under
 * noteKey strings. It then calls addEcho on the mix and Song::finish last. Fixed Random seeds make
 * every run give the same samples.
 */
#include "sounds.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>

namespace datagen {

namespace {

constexpr float EffectPeak = 0.84f;  // about -1.5 dBFS, headroom for the encoder

// Its length, secondsToFrames of the duration, sets how long each effect or grain built on it
// lasts.
Samples silence(double seconds) { return Samples(secondsToFrames(seconds), 0.0f); }

// A sine sweep from `fromHz` to `toHz` (exponential) with an envelope, plus a softer fifth.
Samples sweep(double fromHz, double toHz, double seconds) {
    Samples out = silence(seconds);
    double phase = 0, phase2 = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate, u = t / seconds;
        // The glide is exponential: at fraction u the pitch is fromHz * (toHz / fromHz)^u, so 420
        // to 1250 Hz passes about 724 Hz halfway through.
        const double hz = fromHz * std::pow(toHz / fromHz, u);
        // The phase is summed frame by frame instead of taken as hz * t, so a changing pitch does
        // not make the waveform jump. phase2 runs 1.5 times as fast, a fifth above.
        phase += hz / SampleRate;
        phase2 += hz * 1.5 / SampleRate;
        // The envelope rises over the first quarter, as the sine of a ramp clamped at 1, then
        // falls as (1 - u)^1.5 to 0 at the end; at u = 0.25 it is 0.75^1.5, about 0.65.
        const double env = std::sin(Pi * std::min(1.0, u * 4.0) / 2) * std::pow(1.0 - u, 1.5);
        out[i] = static_cast<float>(env * (0.8 * std::sin(TwoPi * phase) + 0.2 * triangleWave(phase2)));
    }
    return out;
}

// The one-shot effects share this chain, with a 0.002 s start fade; removeDc gets false here,
// where the looped sounds below pass true.
Samples finishEffect(Samples s, double fadeOut, float peak) {
    removeDc(s, false);
    fadeEdges(s, 0.002, fadeOut);
    normalize(s, peak);
    return s;
}

}  // namespace

Samples navigateSound() {
    Samples out = silence(0.09);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // The pitch drops from 1495 Hz towards 1245 Hz with a 10 ms time constant. The level
        // decays with 22 ms, to about 1.7 % by the end at 0.09 s.
        const double hz = 1245 + 250 * std::exp(-t / 0.01);
        const double env = std::exp(-t / 0.022);
        out[i] = static_cast<float>(env * (std::sin(TwoPi * hz * t) + 0.15 * std::sin(TwoPi * 2 * hz * t)));
    }
    // Each effect's peak is a fraction of EffectPeak: here 0.84 * 0.6 = 0.504.
    return finishEffect(out, 0.015, EffectPeak * 0.6f);
}

Samples menuSelectSound() {
    Samples out = silence(0.6);
    // Three bells at MIDI notes 81, 88 and 93 enter at 0, 0.08 and 0.16 s with gains 0.8, 1.0 and
    // 0.6. The final false differs from the true that Song::add passes for its wrap-around mixing.
    mixInto(out, bellNote(midiToHz(81), 0.1, 2.0, 1.5, 0.12), 0, 0.8f, false);
    mixInto(out, bellNote(midiToHz(88), 0.2, 2.0, 1.8, 0.18), static_cast<long>(secondsToFrames(0.08)), 1.0f,
            false);
    mixInto(out, bellNote(midiToHz(93), 0.2, 3.0, 1.0, 0.2), static_cast<long>(secondsToFrames(0.16)), 0.6f,
            false);
    return finishEffect(out, 0.08, EffectPeak * 0.8f);
}

// Select glides up from 420 to 1250 Hz; deselect mirrors it, down from 1000 to 330 Hz, with the
// same length and level.
Samples selectSound() { return finishEffect(sweep(420, 1250, 0.22), 0.03, EffectPeak * 0.75f); }

Samples deselectSound() { return finishEffect(sweep(1000, 330, 0.22), 0.03, EffectPeak * 0.75f); }

Samples moveSound() {
    // Whole-hertz partials repeat exactly every second, so the loop has no seam.
    Samples out = silence(1.0);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // A 2 Hz swell between 0.5 and 1.0. Two whole cycles fit in the second, so it also meets
        // itself at the loop point.
        const double wobble = 0.75 + 0.25 * std::sin(TwoPi * 2 * t);
        const double v = std::sin(TwoPi * 110 * t) + 0.45 * std::sin(TwoPi * 220 * t + 0.3) +
                         0.25 * std::sin(TwoPi * 165 * t + 1.1) + 0.12 * std::sin(TwoPi * 331 * t) +
                         0.08 * std::sin(TwoPi * 442 * t + 2.0);
        out[i] = static_cast<float>(v * wobble);
    }
    // A breath of looped, band-passed noise on top.
    Random random(77);
    Samples noise = silence(1.0);
    for (float& x : noise) x = random.signedUnit();
    Biquad band = Biquad::bandPass(900, 1.5);
    filterLooped(noise, band);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // The noise level swings between 0.2 and 0.8 three times a second, again whole cycles.
        out[i] += noise[i] * static_cast<float>(0.5 + 0.3 * std::sin(TwoPi * 3 * t));
    }
    // Unlike finishEffect, this loop skips fadeEdges and passes true to removeDc.
    removeDc(out, true);
    normalize(out, EffectPeak * 0.7f);
    return out;
}

Samples explodeSound() {
    // Every noise sample, filter frequency and crackle time comes from this one seeded generator
    // in a fixed order. Changing how many values the first loop draws shifts every grain that
    // follows.
    Random random(1234);
    Samples out = silence(1.8);
    Biquad rumble = Biquad::lowPass(4000, 0.8);
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // Boom: a falling sine.
        phase += (32 + 70 * std::exp(-t / 0.12)) / SampleRate;
        const double boom = std::sin(TwoPi * phase) * std::exp(-t / 0.45);
        // Noise whose brightness falls away.
        if (i % 64 == 0) rumble.retune(Biquad::lowPass(250 + 3800 * std::exp(-t / 0.18), 0.8));
        const double noise = rumble.process(random.signedUnit()) * std::exp(-t / 0.5);
        out[i] = static_cast<float>(boom * 0.9 + noise * 1.2);
    }
    // Crackle: sparse short clicks of filtered noise that thin out.
    for (int k = 0; k < 60; ++k) {
        // Raising uniform() to the power 1.8 bunches the clicks early. Times fall between 0.05 and
        // 1.15 s, and a draw of 0.5 lands at about 0.37 s.
        const double at = 0.05 + 1.1 * std::pow(random.uniform(), 1.8);
        Samples grain = silence(0.012);
        Biquad band = Biquad::bandPass(random.range(1500, 5000), 2.0);
        for (size_t i = 0; i < grain.size(); ++i)
            grain[i] = band.process(random.signedUnit()) *
                       static_cast<float>(std::sin(Pi * static_cast<double>(i) / grain.size()));
        // Later clicks are quieter: at 0.37 s the gain is 0.9 * exp(-0.37 / 0.6), about 0.49.
        mixInto(out, grain, static_cast<long>(secondsToFrames(at)),
                static_cast<float>(0.9 * std::exp(-at / 0.6)), false);
    }
    return finishEffect(out, 0.3, EffectPeak);
}

Samples increaseSound() {
    Samples out = silence(1.0);
    for (int beep = 0; beep < 6; ++beep) {
        // Six beeps alternate 988 and 740 Hz, one every 0.15 s and each 0.13 s long, so the last
        // ends at 0.88 s, inside the one-second buffer.
        const double hz = beep % 2 == 0 ? 988 : 740;
        Samples tone = silence(0.13);
        // Each beep gets a fresh filter, so no filter state carries from one beep into the next.
        Biquad soften = Biquad::lowPass(3500, 0.7);
        for (size_t i = 0; i < tone.size(); ++i) {
            const double t = static_cast<double>(i) / SampleRate;
            const double inc = hz / SampleRate;
            tone[i] = soften.process(
                static_cast<float>(0.5 * squareWave(hz * t, inc) + 0.5 * std::sin(TwoPi * hz * t)));
        }
        fadeEdges(tone, 0.006, 0.02);
        mixInto(out, tone, static_cast<long>(secondsToFrames(beep * 0.15)), 1.0f, false);
    }
    return finishEffect(out, 0.05, EffectPeak * 0.6f);
}

namespace {

constexpr float MusicPeak = 0.84f;

// A looped piece: bars of four beats at a fixed tempo, mixed with wrap-around.
struct Song {
    double beatSeconds;
    Stereo mix;
    // The length is bars of four beats: 64 bpm for 16 bars is 64 beats of 0.9375 s, which is 60 s.
    Song(double bpm, int bars) : beatSeconds(60.0 / bpm), mix(secondsToFrames(bars * 4 * 60.0 / bpm)) {}
    // Beats become frames by rounding, so at 120 bpm beat 3 lands at 1.5 s.
    long frameAt(double beat) const {
        return static_cast<long>(std::lround(beat * beatSeconds * SampleRate));
    }
    void add(const Samples& note, double beat, float gain, float pan) {
        mixInto(mix, note, frameAt(beat), gain, pan, true);
    }
    // A note made once per distinct `key` and reused: pieces repeat their chords.
    const Samples& note(const std::string& key, const std::function<Samples()>& make) {
        // The key must name every parameter that shapes the note, because two calls with one key
        // share the samples made first. The returned reference stays valid as more notes are
        // added, since std::map does not move its elements.
        auto it = notes.find(key);
        if (it == notes.end()) it = notes.emplace(key, make()).first;
        return it->second;
    }
    std::map<std::string, Samples> notes;
    // Reverb comes first, then DC removal per channel, then normalization to MusicPeak. The mix is
    // moved out, so nothing may be added to the Song afterwards.
    Stereo finish(float reverbRoom, float reverbWet) {
        addReverb(mix, reverbRoom, 0.35f, reverbWet, true);
        removeDc(mix.left, true);
        removeDc(mix.right, true);
        normalize(mix, MusicPeak);
        return std::move(mix);
    }
};

// A cache key from an instrument's name and its parameters.
template <typename... Values>
std::string noteKey(const char* instrument, Values... values) {
    // noteKey("pad", 57, 7.5, 1400) gives "pad,57,7.500000,1400", since std::to_string writes
    // doubles with six decimals.
    std::string key = instrument;
    ((key += "," + std::to_string(values)), ...);
    return key;
}

struct Chord {
    int bass;
    std::vector<int> tones;
};

}  // namespace

Stereo menuMusic() {
    // 64 beats a minute, sixteen bars: exactly 60 seconds.
    Song song(64, 16);
    // Eight chords of eight beats each fill the sixteen bars exactly.
    const std::vector<Chord> chords{
        {45, {57, 60, 64, 71}}, {41, {53, 57, 60, 64}}, {48, {55, 59, 60, 64}}, {43, {55, 59, 62, 64}},
        {45, {57, 60, 64, 67}}, {50, {57, 60, 62, 65}}, {41, {53, 57, 60, 64}}, {40, {56, 59, 62, 64}},
    };
    const Envelope padEnv{1.8, 1.0, 0.8, 3.0};
    const Envelope bassEnv{0.3, 0.5, 0.7, 1.2};
    // Bell figure per bar: (beat, chord tone, octave up).
    const std::vector<std::pair<double, int>> figure{{0.0, 3}, {1.5, 1}, {2.0, 2}, {3.0, 0}};
    const std::vector<std::pair<double, int>> answer{{0.5, 2}, {1.0, 3}, {2.5, 1}};
    for (size_t c = 0; c < chords.size(); ++c) {
        const Chord& chord = chords[c];
        const double start = static_cast<double>(c) * 8;
        const double length = 8 * song.beatSeconds;
        for (size_t k = 0; k < chord.tones.size(); ++k)
            song.add(song.note(noteKey("pad", chord.tones[k], length, 1400),
                               [&] { return padNote(midiToHz(chord.tones[k]), length, 1400, padEnv); }),
                     start, 0.11f, static_cast<float>(k) / 1.5f - 1.0f);
        for (int bar = 0; bar < 2; ++bar) {
            // The bass key holds only the note, since every bass in this piece has the same
            // length.
            song.add(song.note(noteKey("bass", chord.bass),
                               [&] {
                                   return bassNote(midiToHz(chord.bass - 12), 3.6 * song.beatSeconds, bassEnv,
                                                   1.2);
                               }),
                     start + bar * 4, 0.45f, 0.0f);
            const auto& notes = bar == 0 ? figure : answer;
            // The tone is captured by its own name: clang before 16 cannot capture a structured
            // binding.
            for (const auto& [beat, tone] : notes)
                song.add(song.note(noteKey("bell", chord.tones[tone]),
                                   [&, t = tone] {
                                       return bellNote(midiToHz(chord.tones[t] + 12), 0.1, 3.5, 1.2, 0.9);
                                   }),
                         start + bar * 4 + beat, 0.16f, tone % 2 == 0 ? -0.35f : 0.35f);
        }
    }
    // The echo delay is three quarters of a beat, about 0.70 s at 64 bpm.
    addEcho(song.mix, song.beatSeconds * 0.75, 0.45f, 0.35f, true);
    return song.finish(0.86f, 0.5f);
}

Stereo instructionsMusic() {
    // 90 beats a minute, twenty-four bars: 64 seconds.
    Song song(90, 24);
    // Twelve chords of two bars each make 96 beats of 2/3 s, the 64 seconds of twenty-four bars.
    const std::vector<Chord> chords{
        {50, {62, 66, 69, 73}}, {47, {59, 62, 66, 69}}, {43, {59, 62, 66, 67}}, {45, {57, 61, 64, 69}},
        {50, {62, 66, 69, 73}}, {47, {59, 62, 66, 69}}, {43, {59, 62, 66, 67}}, {45, {57, 61, 64, 67}},
        {52, {59, 62, 64, 67}}, {54, {61, 64, 66, 69}}, {43, {59, 62, 66, 67}}, {45, {57, 61, 64, 69}},
    };
    Random random(2024);
    const Envelope padEnv{1.2, 0.8, 0.7, 2.0};
    const Envelope bassEnv{0.05, 0.4, 0.6, 0.5};
    // Up-and-down arpeggio in eighths over two octaves of the chord.
    const std::vector<int> pattern{0, 1, 2, 3, 4, 3, 2, 1};
    for (size_t c = 0; c < chords.size(); ++c) {
        const Chord& chord = chords[c];
        const double start = static_cast<double>(c) * 8;
        for (size_t k = 0; k < chord.tones.size(); ++k)
            song.add(song.note(noteKey("pad", chord.tones[k]),
                               [&] {
                                   return padNote(midiToHz(chord.tones[k] - 12), 8 * song.beatSeconds, 900,
                                                  padEnv);
                               }),
                     start, 0.07f, static_cast<float>(k) / 1.5f - 1.0f);
        for (int bar = 0; bar < 2; ++bar) {
            // Each bar has two bass notes, at beats 0 and 2.5, lasting 1.8 and 1.6 beats. The
            // lengths are in their keys, so the second note does not reuse the first one's
            // samples.
            song.add(song.note(noteKey("bass", chord.bass, 1.8),
                               [&] {
                                   return bassNote(midiToHz(chord.bass - 12), 1.8 * song.beatSeconds, bassEnv,
                                                   1.0);
                               }),
                     start + bar * 4, 0.4f, 0.0f);
            song.add(song.note(noteKey("bass", chord.bass, 1.6),
                               [&] {
                                   return bassNote(midiToHz(chord.bass - 12), 1.6 * song.beatSeconds, bassEnv,
                                                   1.0);
                               }),
                     start + bar * 4 + 2.5, 0.3f, 0.0f);
            for (size_t step = 0; step < pattern.size(); ++step) {
                const int index = pattern[step];
                const int note =
                    index < 4 ? chord.tones[static_cast<size_t>(index)] + 12 : chord.tones[0] + 24;
                const double beat = start + bar * 4 + static_cast<double>(step) * 0.5;
                // Plucks draw from the generator and skip the cache, so each takes fresh values
                // from the shared random stream.
                song.add(pluckNote(midiToHz(note), 1.6, 0.996, random), beat, step == 0 ? 0.34f : 0.26f,
                         step % 2 == 0 ? -0.3f : 0.3f);
            }
            // A shaker on the off-beat of each beat, panned right.
            for (int off = 0; off < 4; ++off)
                song.add(shaker(random), start + bar * 4 + off + 0.5, 0.05f, 0.5f);
        }
    }
    addEcho(song.mix, song.beatSeconds * 1.5, 0.35f, 0.25f, true);
    return song.finish(0.8f, 0.4f);
}

Stereo playMusic() {
    // 120 beats a minute, thirty-two bars: 64 seconds. Intro (drums, bass, pad), main part
    // with snare and arpeggio, a lead line, and a lighter break that leads back to the top.
    Song song(120, 32);
    // Four chords, one per bar, cycle eight times through the 32 bars of two seconds each.
    const std::vector<Chord> chords{
        {40, {64, 67, 71, 74}}, {36, {60, 64, 67, 71}}, {43, {62, 67, 71, 74}}, {38, {62, 66, 69, 72}}};
    Random random(99);
    const Envelope padEnv{0.6, 0.5, 0.7, 1.0};
    const Envelope bassEnv{0.005, 0.12, 0.6, 0.05};
    const Envelope arpEnv{0.004, 0.08, 0.3, 0.06};
    const Envelope leadEnv{0.03, 0.2, 0.75, 0.25};
    const Samples kickNote = kick(1.0);
    const std::vector<int> arpPattern{0, 1, 2, 3, 2, 1, 2, 3, 0, 2, 1, 3, 2, 0, 3, 1};
    // Lead line over bars 16..23: (bar within the 8, beat, note, beats).
    const std::vector<std::tuple<int, double, int, double>> lead{
        {0, 0, 76, 1.5}, {0, 1.5, 79, 1.0}, {0, 2.5, 83, 1.5}, {1, 0, 79, 2.0}, {1, 2, 76, 2.0},
        {2, 0, 74, 1.5}, {2, 1.5, 79, 1.0}, {2, 2.5, 83, 1.5}, {3, 0, 81, 3.0}, {3, 3, 78, 1.0},
        {4, 0, 76, 1.5}, {4, 1.5, 79, 1.0}, {4, 2.5, 83, 1.5}, {5, 0, 84, 2.0}, {5, 2, 83, 2.0},
        {6, 0, 79, 1.5}, {6, 1.5, 81, 1.0}, {6, 2.5, 83, 1.5}, {7, 0, 78, 2.0}, {7, 2, 81, 2.0}};
    for (int bar = 0; bar < 32; ++bar) {
        const Chord& chord = chords[static_cast<size_t>(bar % 4)];
        const double start = bar * 4.0;
        // Bars 0..7 are the intro and 24..31 the break; the lead is added over 16..23.
        const bool intro = bar < 8, breakdown = bar >= 24;
        for (size_t k = 0; k < chord.tones.size(); ++k)
            song.add(song.note(noteKey("pad", chord.tones[k], breakdown),
                               [&] {
                                   return padNote(midiToHz(chord.tones[k] - 12), 4 * song.beatSeconds,
                                                  breakdown ? 1600 : 1100, padEnv);
                               }),
                     start, breakdown ? 0.09f : 0.06f, static_cast<float>(k) / 1.5f - 1.0f);
        // Bass in eighths, octave jumps on the off-beats.
        if (!breakdown || bar >= 28)
            for (int step = 0; step < 8; ++step) {
                // Even steps play the bass an octave down, and odd steps jump back up 12 to the
                // written bass note.
                const int note = chord.bass - 12 + (step % 2 == 1 ? 12 : 0);
                song.add(
                    song.note(noteKey("bass", note),
                              [&] { return bassNote(midiToHz(note), 0.4 * song.beatSeconds, bassEnv, 2.0); }),
                    start + step * 0.5, 0.32f, 0.0f);
            }
        // Drums.
        for (int beat = 0; beat < 4; ++beat) {
            // The kick falls on every beat. In the break it keeps only beats 0 and 2, until bar 30
            // brings it back in full.
            if (!breakdown || beat % 2 == 0 || bar >= 30) song.add(kickNote, start + beat, 0.62f, 0.0f);
            // The snare plays only in bars 8..23, on beats 1 and 3.
            if (!intro && !breakdown && beat % 2 == 1) song.add(snare(random), start + beat, 0.32f, 0.1f);
        }
        const int hatSteps = intro ? 8 : 16;
        for (int step = 0; step < hatSteps; ++step) {
            // The accent lands on the off-beat eighths. With 16 steps it is step % 4 == 2 (steps
            // 2, 6, 10, 14); with 8 steps, step % 2 == 1 (steps 1, 3, 5, 7), the same times.
            const bool accent = step % (hatSteps / 4) == hatSteps / 8;
            song.add(hat(accent ? 0.05 : 0.025, random), start + step * 4.0 / hatSteps,
                     accent ? 0.14f : 0.08f, 0.35f);
        }
        // Arpeggio in sixteenths, its filter opening and closing over eight bars.
        if (!intro) {
            // The cutoff is 1400 at bar 0 of each eight, 2600 at bar 2 and 200 at bar 6. Because
            // it is in the key, notes at one cutoff are not reused at another.
            const double cutoff = 1400 + 1200 * std::sin(TwoPi * (bar % 8) / 8.0);
            for (int step = 0; step < 16; ++step) {
                // Steps 8..15 repeat chord tones an octave up.
                const int note = chord.tones[static_cast<size_t>(arpPattern[static_cast<size_t>(step)])] +
                                 (step >= 8 ? 12 : 0);
                song.add(
                    song.note(
                        noteKey("arp", note, cutoff),
                        [&] { return leadNote(midiToHz(note), 0.18 * song.beatSeconds, cutoff, arpEnv); }),
                    start + step * 0.25, breakdown ? 0.07f : 0.1f, step % 2 == 0 ? -0.45f : 0.45f);
            }
        }
    }
    // The lead is added after the bar loop, placed in bars 16..23. Each note lasts 95 % of its
    // written length, leaving a short gap before the next.
    for (const auto& [bar, beat, note, beats] : lead)
        song.add(leadNote(midiToHz(note), beats * song.beatSeconds * 0.95, 2600, leadEnv),
                 (16 + bar) * 4.0 + beat, 0.13f, 0.0f);
    addEcho(song.mix, song.beatSeconds * 0.75, 0.3f, 0.2f, true);
    return song.finish(0.7f, 0.25f);
}

}  // namespace datagen
