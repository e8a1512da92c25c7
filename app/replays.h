// Every game recorded, and a recording played back. The recorder watches the Game from the
// outside: a game begins in the frame after Start Game is chosen and ends when it is lost,
// when the screen leaves play, or with the program; a won game played on goes on. The player puts the
// recorded frames in place of the clock and the devices and starts the Game where the recorded one started.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/frame_feed.h"
#include "replay/file.h"

class Engine;
class Game;

namespace app {

// This program, as a recording names the build that made it.
replay::Build thisBuild();

// Where a player's recordings are kept: $XDG_STATE_HOME/velkaro, by default
// ~/.local/state/velkaro; empty when neither is known.
std::filesystem::path recordingsFolder();
// How many recordings are kept; older ones are removed as new ones begin.
constexpr std::size_t kRecordingsKept = 10;

struct Recording;

// The sun as a new game found it: every plain field of its record the rules or the drawing
// read. A later game of a run inherits the sun the game before it left.
struct SunState {
    std::int16_t x = 0, y = 0, parentX = 0, parentY = 0;
    float speed = 0.0f, radius = 0.0f, scale = 0.0f, angle = 0.0f, ellipseX = 0.0f, ellipseY = 0.0f;
    float age = 0.0f, fade = 0.0f, lastDelta = 0.0f, ringFade = 0.0f;
    std::int32_t addedChildren = 0;
    std::uint32_t color = 0;
    std::uint8_t flags = 0;  // isSun, alive, exploded, flyingAway, selected
};

class GameRecorder : public core::FrameFeed {
public:
    // Recordings go into `folder` (made when the first game begins); `engine` hears of them.
    GameRecorder(Engine& engine, std::filesystem::path folder);
    ~GameRecorder() override;

    // A new game is about to be made outside a frame (the program's first).
    void beforeReset();
    // Around each Game::update: a game begins or ends.
    void beforeUpdate(const Game& game);
    void afterUpdate(const Game& game);
    // The program ends: a game being recorded ends with it.
    void programEnds();
    // The game of `recording`, cut short, goes on: its frames are written again to a new
    // file, which this game's recording continues, and the cut one is removed.
    void resumeGame(const Recording& recording);

    int framesNow(const input::InputRecord&) override { return 1; }
    void frame(float& seconds, input::InputRecord& input) override;

    // What is recorded of the game so far reaches its file; false when no game is recorded.
    bool flush();
    // The file of the game being recorded, or of the last one; empty before any.
    const std::filesystem::path& file() const { return file_; }

private:
    void begin(const Game& game);
    void end(const char* how);
    // A recording begun for a game that never came: gone without a trace.
    void abandon();

    Engine& engine_;
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::uint32_t gameRandom_ = 0;  // the game's generator before the latest reset
    bool firstGame_ = true;         // the latest reset was the run's first
    SunState sun_;                  // the sun the latest reset found, after the first
    SunState sunBefore_;
    std::uint32_t randomBefore_ = 0;
    std::int32_t screenBefore_ = 0;
    bool menuBefore_ = false;
    bool played_ = false;  // the recorded game reached the play screen
    bool won_ = false;     // and was won: it goes on until lost or left
    double sinceFlush_ = 0.0;
    struct Output;
    std::unique_ptr<Output> out_;
};

// A recording read and checked, ready to play.
struct Recording {
    std::filesystem::path file;
    std::vector<std::uint8_t> bytes;
    replay::Checked checked;
};

// Reads `name` (a file, or "last": the newest kept one) and checks it; on refusal says why
// on `err` and gives nothing. A cut recording is taken, with a line on `err`.
std::optional<Recording> loadRecording(const std::string& name, std::ostream& err);
// The newest kept recording of this build that was cut short (the program was killed or
// crashed mid-game); nothing, with a line on `err`, when there is none.
std::optional<Recording> loadUnfinished(std::ostream& err);

// Makes `game` the Game the recorded one was when its first frame began.
void startRecordedGame(Game& game, const replay::Header& header);

class ReplayPlayer : public core::FrameFeed {
public:
    // `recording` must outlive the player; `engine` hears when it is over.
    ReplayPlayer(Engine& engine, const Recording& recording);

    // P pauses, + and - change the speed (1x, 2x, 4x, 8x), Escape ends the replay.
    int framesNow(const input::InputRecord& devices) override;
    void frame(float& seconds, input::InputRecord& input) override;
    bool pointerIsPlayers() const override { return false; }

    int speed() const { return speed_; }
    bool paused() const { return paused_; }
    // Every recorded frame has been played.
    bool over() const { return over_; }

private:
    static constexpr int kFastest = 8;

    Engine& engine_;
    replay::RecordingReader reader_;
    replay::Frame queued_[kFastest];
    int queuedCount_ = 0;
    int taken_ = 0;
    int speed_ = 1;
    bool paused_ = false;
    bool over_ = false;
};

// Plays a cut recording's frames all at once, without drawing and without starting their
// sounds, then one frame more with P pressed unless `game` is paused already, so the game
// goes on paused; from there `recorder` records it.
class GameResumer : public core::FrameFeed {
public:
    // `recording` and `game` must outlive the resumer; `engine` hears how long the
    // fast-forward took.
    GameResumer(Engine& engine, const Recording& recording, GameRecorder& recorder, const Game& game);

    int framesNow(const input::InputRecord&) override { return static_cast<int>(frames_) + 1; }
    void frame(float& seconds, input::InputRecord& input) override;
    // Only the state the frames leave is heard: the music and the loops as they are then.
    bool heard() const override { return false; }
    bool pointerIsPlayers() const override { return false; }

private:
    Engine& engine_;
    replay::RecordingReader reader_;
    GameRecorder& recorder_;
    const Game& game_;
    long frames_;
    replay::Frame last_;
    std::chrono::steady_clock::time_point began_;
};

}  // namespace app
