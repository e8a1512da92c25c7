// What the game's sound numbers mean, the same on every engine: the ranges of volume, pan,
// pitch and position the Channel and Effect operations accept and what each becomes once
// held to its range. Header-only, so that the recording engine applies the same table.
#pragma once

#include <algorithm>
#include <cmath>

namespace core {

// Volume 100 is the sound's own level (gain 1). Above 100 the gain rises with the volume
// (130 plays 1.3 times as loud) up to kMaxVolume; the output keeps peaks within full scale.
constexpr int kMinVolume = 0;
constexpr int kFullVolume = 100;
constexpr int kMaxVolume = 200;
constexpr float kMaxGain = static_cast<float>(kMaxVolume) / kFullVolume;
// Pan from full left to full right; 0 is centred.
constexpr int kMinPan = -100;
constexpr int kMaxPan = 100;
// Pitch is a speed factor; a value that is not a number plays at the sound's own speed.
constexpr float kMinPitch = 0.1f;
constexpr float kMaxPitch = 10.0f;

constexpr int clampVolume(int volume) { return std::clamp(volume, kMinVolume, kMaxVolume); }

// The amplitude factor of a volume.
constexpr float gainOf(int volume) { return static_cast<float>(clampVolume(volume)) / kFullVolume; }

constexpr int clampPan(int pan) { return std::clamp(pan, kMinPan, kMaxPan); }

// Where a pan puts a mono sound between the speakers: -1 (left) .. 1 (right).
constexpr float panOf(int pan) { return static_cast<float>(clampPan(pan)) / kMaxPan; }

inline float pitchOf(float pitch) {
    if (!std::isfinite(pitch)) return 1.0f;
    return std::clamp(pitch, kMinPitch, kMaxPitch);
}

// A position asked for, in seconds from the sound's start: one that is negative or not a
// finite number is the start.
inline double positionOf(float seconds) { return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0; }

}  // namespace core
