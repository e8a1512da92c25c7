// How the desktop engine's parts meet. The core (engine lifetime, window, input, timer,
// renderer, textures, log) calls these at the given moments; resources.cpp and the audio
// files implement them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/audio.h"
#include "core/resources.h"

namespace desktop {

// Resources (PhysicsFS): from the first engineCreate to the last Release.
void resourcesStartup();
void resourcesShutdown();
// Reads a whole file the way Resource_Load does; false when missing.
using core::readResource;
// A pack held in memory (the bytes are copied), mounted under `name` and searched after the
// attached packs; false when it is not a readable archive. With packFileNames and
// unmountPack this lets the pack reader be fed arbitrary bytes.
bool mountPackMemory(const std::string& name, const void* bytes, std::size_t size);
bool unmountPack(const std::string& name);
// Every file inside the mounted packs, folders separated by '/'.
std::vector<std::string> packFileNames();

// Audio (OpenAL Soft + mpg123), the engine's sound as platform/core/audio.h keeps it:
// started and stopped with the engine, stepped once a frame, held while the player is away.
using core::audioFrame;
using core::audioResume;
using core::audioShutdown;
using core::audioStartup;
using core::audioSuspend;
// A sound server hung while the output was open or being closed: SDL's audio waits on it
// and must not be quit (it would wait for ever).
bool outputStuck();
// The OpenAL source name of a live channel; 0 for none (no device, 0 or a stale handle).
// Engine tests read the source's state back through it.
std::uint32_t channelSource(std::uint32_t channel);

// The engine log: one line on standard error.

}  // namespace desktop
