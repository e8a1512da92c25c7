// What sound does differently on each platform, behind the engine's sound operations
// (platform/core/audio_*.cpp): opening the output, decoding a file into samples or a music
// track, the voice a channel plays on and what it is told, refilling music, and pausing
// everything while the player is away. Each backend defines these in its audio_*.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace core {
struct Channel;
struct Effect;
struct Stream;
}  // namespace core

namespace backend {

// A decoded sound, a music track and a music channel's decoder as the backend holds them;
// each backend defines those it uses.
struct EffectData;
struct StreamData;
struct MusicPlayer;

// The output: opened by System_Initiate (none when there is no sound device: every call still
// hands out handles and channels keep time on the clock, silently) and closed by
// System_Shutdown once every channel has given back its voice.
void outputStart();
void outputStop();
bool outputOpen();
// Once a frame, after the channels' own work.
void outputFrame();
// The player went away or came back: the channels listed were playing and are now held
// (core::Channel::pausedWhileAway), or go on.
void outputSuspend(const std::vector<std::uint32_t>& channels);
void outputResume(const std::vector<std::uint32_t>& channels);

// A sound file of the game's data; false when there is none.
bool readSound(const std::string& name, std::string& bytes);

// Effects: decodes `bytes` (the file `name`), setting the effect's length, or leaves it
// Pending while the platform decodes it elsewhere (core::effectDecoded ends that). Null,
// with a log line, when it is not a sound.
EffectData* effectDecode(std::string& bytes, const char* name, core::Effect& effect);
// The effect is stored under `handle`; its samples may go to the output.
void effectAdded(std::uint32_t handle, EffectData& data);
// The output closes: what the effect holds there goes.
void effectUnload(EffectData& data);
// The effect is freed (its channels have gone), or was never stored.
void effectDelete(EffectData* data);

// Music: opens `bytes` (the file `name`) as a track; null, with a log line, when it is not
// one. streamRemote: a track not in the game's data that the page downloads later (null
// when there is none); it stays Pending until core::streamArrived.
StreamData* streamOpen(std::string& bytes, const char* name);
StreamData* streamRemote(const char* name);
void streamAdded(std::uint32_t handle, core::Stream& stream);
void streamDelete(StreamData* data);

// Voices. effectVoice and musicVoice take a voice for a new channel (core::Channel::voice,
// left 0 without an output, or until the backend starts it); false, with a log line, when
// every voice is busy. voiceStart begins the sound once the channel is stored (and once the
// effect is decoded).
bool effectVoice(core::Channel& c, int pan);
bool musicVoice(core::Channel& c);
void voiceStart(std::uint32_t handle, core::Channel& c);
void voiceRelease(std::uint32_t handle, core::Channel& c);
// What the channel now holds: volume, pitch, pan.
void voiceVolume(std::uint32_t handle, core::Channel& c);
void voicePitch(std::uint32_t handle, core::Channel& c);
void voicePan(std::uint32_t handle, core::Channel& c, int pan);
void voicePause(std::uint32_t handle, core::Channel& c);
void voiceResume(std::uint32_t handle, core::Channel& c);
bool voicePlaying(std::uint32_t handle, const core::Channel& c);
// Played to its end and will not sound again by itself.
bool voiceEnded(std::uint32_t handle, const core::Channel& c);
float voicePosition(std::uint32_t handle, const core::Channel& c);
// Goes to `seconds` (within the sound), or to the sound's end.
void voiceSeek(std::uint32_t handle, core::Channel& c, double seconds);
void voiceEnd(std::uint32_t handle, core::Channel& c);
// Once a frame for every channel with a voice: music is refilled.
void voiceFrame(std::uint32_t handle, core::Channel& c);

}  // namespace backend
