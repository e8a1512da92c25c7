// The program records every game and plays a recording back bit for bit: on the recording
// engine, the scripted game played through app::run is recorded in the player's state folder,
// and `--replay` of that file reaches the same state after every frame, game minutes
// included, to the game's end. A second game of the same run replays as exactly as the first.
// The state compared is that of the live bodies: records of bodies that are gone are kept for
// later ones and hold whatever an earlier game of the run left in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "../common/scripted_game.h"
#include "app/program.h"
#include "app/replays.h"
#include "game/game.h"
#include "game_fixtures.h"
#include "recording.h"
#include "services.h"

namespace {

namespace fs = std::filesystem;

// The frame Start Game is chosen in by the script: its Enter goes down in frame 60.
constexpr long kStartGame = 60;

struct Session {
    Game* game = nullptr;
    long offset = 0;                     // the script's frame at the session's frame 0
    long secondGame = -1;                // the session frame where the script starts a second game, if any
    std::vector<std::uint64_t> frames;   // the state hash after each frame
    std::vector<std::uint64_t> minutes;  // and after each game minute
    long copyAt = -1;                    // before this frame the recording is copied ...
    fs::path copyTo;                     // ... here, as a killed program would leave it
    // The music and the move loop (play, menu, instructions music, move) after each frame,
    // kept when asked for.
    bool keepChannels = false;
    std::vector<std::array<rec::ChannelState, 4>> channels;
};

std::array<rec::ChannelState, 4> channelsOf(const Game& game) {
    return {rec::channel(game.playMusicChannel), rec::channel(game.menuMusicChannel),
            rec::channel(game.instructionsMusicChannel), rec::channel(game.moveChannel)};
}

void scriptKey(int key, bool down, void*) { rec::setKey(key, down); }
void scriptPointer(float x, float y, void*) { rec::setMouse(x, y); }
void scriptWheel(int notches, void*) { rec::setWheel(notches); }

// Before each frame: the state hash after a game minute ended, then the script's input.
void played(long frame, void* user) {
    Session& s = *static_cast<Session*>(user);
    long scriptFrame = frame + s.offset;
    if (s.secondGame >= 0 && frame >= s.secondGame) scriptFrame = frame - s.secondGame;
    if (frame > 0) s.frames.push_back(scripted::stateHash(*s.game, true));
    if (frame > 0 && s.keepChannels) s.channels.push_back(channelsOf(*s.game));
    if (scriptFrame > 0 && scripted::endsMinute(scriptFrame - 1)) s.minutes.push_back(s.frames.back());
    if (frame == s.copyAt) {
        const fs::path folder = app::recordingsFolder();
        for (const auto& entry : fs::directory_iterator(folder)) fs::copy_file(entry.path(), s.copyTo);
    }
    // The recording holds the input of a replay: the script speaks only while recording.
    if (s.offset != 0) return;
    if (s.secondGame >= 0 && frame == s.secondGame - 300) {
        rec::setKey(KEY_LBUTTON, false);
        rec::setKey(KEY_ESCAPE, true);  // back to the menu
    }
    if (s.secondGame >= 0 && frame == s.secondGame - 295) rec::setKey(KEY_ESCAPE, false);
    if (s.secondGame >= 0 && frame >= s.secondGame - 300 && frame < s.secondGame) return;
    const scripted::Input input{scriptKey, scriptPointer, scriptWheel, nullptr};
    scripted::input(scriptFrame, *s.game, input);
}

// Before each frame of a resumed game: only the state hash, and the channels if asked for.
void hashesOnly(long frame, void* user) {
    Session& s = *static_cast<Session*>(user);
    if (frame > 0) s.frames.push_back(scripted::stateHash(*s.game, true));
    if (frame > 0 && s.keepChannels) s.channels.push_back(channelsOf(*s.game));
}

class ReplaySessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / "velkaro-replay-session";
        fs::remove_all(folder);
        setenv("XDG_STATE_HOME", folder.c_str(), 1);
    }
    void TearDown() override { rec::setFrameHook(nullptr, nullptr); }

    // The scripted game through the program, `frames` frames.
    Session record(long frames, long secondGame = -1, long copyAt = -1, const fs::path& copyTo = {},
                   bool keepChannels = false) {
        rec::reset();
        rec::setRecording(keepChannels);
        fixtures::addGameAssets();
        Game game;
        platform::srand(scripted::kGameSeed);
        game.engine->Random_Seed(scripted::kEngineSeed);
        Session session{&game, 0, secondGame, {}, {}, copyAt, copyTo, keepChannels, {}};
        rec::setFrameTime(scripted::kFrameSeconds);
        rec::setFrameHook(played, &session);
        rec::setMaxFrames(frames);
        app::run(game, app::WindowChoice::Windowed);
        rec::setFrameHook(nullptr, nullptr);
        session.game = nullptr;
        return session;
    }

    // `--replay last` of a game started in the script's frame `startedAt`; `recorded` is
    // the number of frames the recording holds.
    Session replay(long startedAt, long& recorded) {
        std::ostringstream err;
        const std::optional<app::Recording> recording = app::loadRecording("last", err);
        EXPECT_TRUE(recording) << err.str();
        if (!recording) return {};
        recorded = recording->checked.frames;
        EXPECT_EQ(recording->checked.state, replay::RecordingReader::State::Ended)
            << recording->checked.message;
        rec::reset();
        rec::setRecording(false);
        fixtures::addGameAssets();
        Game game;
        // Whatever the generators hold now, the recording's own are played.
        platform::srand(1);
        game.engine->Random_Seed(5);
        // Recorded from the frame after Start Game: the script's frames from there on.
        Session session{&game, startedAt + 1, -1, {}, {}, -1, {}, false, {}};
        rec::setFrameHook(played, &session);
        rec::setMaxFrames(recording->checked.frames + 10);
        app::run(game, app::WindowChoice::Windowed, &*recording);
        rec::setFrameHook(nullptr, nullptr);
        session.game = nullptr;
        return session;
    }

    // The replay's state after each of its frames is the recorded game's after the same frame.
    static void expectSameFrames(const Session& recorded, long firstFrame, const Session& replayed,
                                 long frames) {
        ASSERT_GE(replayed.frames.size(), static_cast<std::size_t>(frames));
        // The state after the program's very last frame is not hashed: compare all but it.
        const long compared = std::min(frames, static_cast<long>(recorded.frames.size()) - firstFrame);
        EXPECT_GE(compared, frames - 1);
        long differing = 0, first = -1;
        for (long f = 0; f < compared; ++f)
            if (replayed.frames[f] != recorded.frames[firstFrame + f] && differing++ == 0) first = f;
        EXPECT_EQ(differing, 0) << "of " << frames << " frames, the first " << first;
    }

    // The scripted game played for `frames` frames with its recording copied before frame
    // `copyAt`, as a killed program leaves it; the copy is left as the only one kept, and
    // `kept` is set to the frames it holds.
    Session killed(long frames, long copyAt, long& kept, bool keepChannels = false) {
        const fs::path file = fs::path(::testing::TempDir()) / "velkaro-killed.velkaro-replay";
        fs::remove(file);
        Session played = record(frames, -1, copyAt, file, keepChannels);
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        const replay::Checked cut = replay::check(bytes, app::thisBuild());
        EXPECT_EQ(cut.state, replay::RecordingReader::State::Cut) << cut.message;
        kept = cut.frames;
        // Flushed every five seconds of play: at most that much was lost.
        EXPECT_GT(kept, copyAt - kStartGame - 1 - 5.0f / scripted::kFrameSeconds - 1);
        fs::remove_all(folder / "velkaro");
        fs::create_directories(folder / "velkaro");
        fs::copy_file(file, folder / "velkaro" / "game-20260101-000000-001.velkaro-replay");
        return played;
    }

    // `--resume` of the unfinished game kept, on `resumed.game`, for `loopFrames` loop frames
    // (the first brings the game back), with the state hashed before each.
    static void resume(Session& resumed, long loopFrames) {
        std::ostringstream err;
        const std::optional<app::Recording> unfinished = app::loadUnfinished(err);
        ASSERT_TRUE(unfinished) << err.str();
        rec::setFrameHook(hashesOnly, &resumed);
        rec::setMaxFrames(loopFrames);
        app::run(*resumed.game, app::WindowChoice::Windowed, &*unfinished, app::WithRecording::Resume);
        rec::setFrameHook(nullptr, nullptr);
    }

    fs::path folder;
};

TEST_F(ReplaySessionTest, AReplayReachesTheRecordedStateAfterEveryFrame) {
    // One frame more than the script, whose start hashes the last minute.
    const Session recorded = record(scripted::kFrames + 1);
    long frames = 0;
    const Session replayed = replay(kStartGame, frames);
    // Recorded from the frame after Start Game to the end: the game lost, or the program's end.
    EXPECT_GT(frames, scripted::kFramesPerMinute);
    EXPECT_LE(frames, scripted::kFrames + 1 - kStartGame - 1);
    expectSameFrames(recorded, kStartGame + 1, replayed, frames);
    ASSERT_GE(replayed.minutes.size(), 1u);
    EXPECT_EQ(replayed.minutes.front(), recorded.minutes.front());
}

TEST_F(ReplaySessionTest, ASecondGameOfARunReplaysAsExactly) {
    // A game, back to the menu, then a second game.
    const long second = scripted::kFramesPerMinute + 700;
    const Session recorded = record(second + scripted::kFrames + 1, second);
    // Two games were recorded; the last is the second.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder / "velkaro")) files += entry.is_regular_file();
    EXPECT_EQ(files, 2u);
    long frames = 0;
    const Session replayed = replay(kStartGame, frames);
    EXPECT_GT(frames, scripted::kFramesPerMinute);
    expectSameFrames(recorded, second + kStartGame + 1, replayed, frames);
}

// A later game's start carries the sun it inherits. Read from a file, it is untrusted: a
// start no program of this build writes is refused before anything is played.
TEST_F(ReplaySessionTest, ALaterGamesStartIsRefusedWhenNoSunCouldHoldIt) {
    const long second = 600;
    record(second + kStartGame + 10, second);
    std::ostringstream err;
    const std::optional<app::Recording> recorded = app::loadRecording("last", err);
    ASSERT_TRUE(recorded) << err.str();
    const std::vector<std::uint8_t>& start = recorded->checked.header.start;
    // The menu's fade and latches, the game's place in the run, then the sun: its position
    // and its parent's, ten numbers from its speed to its ring's fade, its count of requests,
    // its colour and its flags; last the planet count.
    ASSERT_EQ(start.size(), 67u);
    ASSERT_EQ(start[5], 1) << "a later game of the run";
    constexpr std::size_t kX = 6, kRadius = 18, kEllipseX = 30, kAge = 38, kFade = 42, kRequests = 54,
                          kFlags = 62, kTally = 63;
    const auto bits = [](float v) {
        const auto u = std::bit_cast<std::uint32_t>(v);
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                         static_cast<std::uint8_t>(u >> 16),
                                         static_cast<std::uint8_t>(u >> 24)};
    };
    struct Case {
        const char* name;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
        std::size_t size;
        bool kept;
    };
    const Case cases[] = {
        {"as recorded", 0, {}, start.size(), true},
        {"a byte short", 0, {}, start.size() - 1, false},
        {"a byte over", 0, {}, start.size() + 1, false},
        {"neither first nor later", 5, {2}, start.size(), false},
        {"a sun off the screen", kX, {0x84, 0x03}, start.size(), false},
        {"an endless orbit", kRadius, bits(std::numeric_limits<float>::infinity()), start.size(), false},
        {"an orbit past the player's limits", kEllipseX, bits(3.0f), start.size(), false},
        {"an age that is no number", kAge, bits(std::numeric_limits<float>::quiet_NaN()), start.size(),
         false},
        {"an age below zero", kAge, bits(-1.0f), start.size(), false},
        {"more than full", kFade, bits(1.5f), start.size(), false},
        {"a sun that never had a planet", kRequests, {0, 0, 0, 0}, start.size(), false},
        {"a planet, not a sun", kFlags, {2}, start.size(), false},
        {"an exploded sun", kFlags, {1 | 2 | 4}, start.size(), false},
        {"a flag no body has", kFlags, {1 | 2 | 128}, start.size(), false},
        {"fewer planets than none", kTally, {0xFF, 0xFF, 0xFF, 0xFF}, start.size(), false},
    };
    replay::Header header;
    std::string problem;
    const std::size_t used = replay::readHeader(recorded->bytes, header, problem);
    ASSERT_GT(used, 0u) << problem;
    const fs::path file = folder / "changed.velkaro-replay";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        header.start = start;
        header.start.resize(c.size);
        std::copy(c.bytes.begin(), c.bytes.end(), header.start.begin() + static_cast<long>(c.at));
        std::vector<std::uint8_t> bytes;
        replay::writeHeader(header, bytes);
        bytes.insert(bytes.end(), recorded->bytes.begin() + static_cast<long>(used), recorded->bytes.end());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::ostringstream said;
        EXPECT_EQ(app::loadRecording(file.string(), said).has_value(), c.kept) << said.str();
        if (!c.kept) {
            EXPECT_NE(said.str().find("its game's start is not one"), std::string::npos) << said.str();
        }
    }
}

// Killed mid-game: the file holds the game up to its last flush. --resume goes on from there,
// paused, and the recording of the resumed game replays all of it exactly.

TEST_F(ReplaySessionTest, AKilledGameResumesPausedWhereItsFileEnds) {
    long kept = 0;
    const Session played = killed(1000, 900, kept);
    rec::reset();
    rec::setRecording(false);
    fixtures::addGameAssets();
    Game game;
    Session resumed{&game, 0, -1, {}, {}, -1, {}, false, {}};
    resume(resumed, 6);
    EXPECT_EQ(game.playState, Paused);

    // The resumed game's recording holds the killed game, the frame that paused it and the
    // frames after; it replays to the killed game's state, then to the resumed one's.
    long frames = 0;
    const Session replayed = replay(kStartGame, frames);
    EXPECT_EQ(frames, kept + 1 + 5);
    ASSERT_GT(replayed.frames.size(), static_cast<std::size_t>(kept));
    EXPECT_EQ(replayed.frames[kept - 1], played.frames[kStartGame + kept]);
    ASSERT_FALSE(resumed.frames.empty());
    EXPECT_EQ(replayed.frames[kept], resumed.frames[0]);
}

// A resumed game is brought up to where its file ends all at once. The sounds its frames
// started (picks, releases, the minute's call) ended long before, and none is started; what
// plays then is what the killed game played at that frame: its music, the other two
// paused, and the move loop as it was.
TEST_F(ReplaySessionTest, AResumedGameStartsNoneOfItsPastSounds) {
    long kept = 0;
    const Session played = killed(2400, 2300, kept, true);
    const auto oneShots = [] {
        long count = 0;
        for (const rec::SoundCall& call : rec::sounds())
            count += call.op == "Effect_Play" || (call.op == "Effect_PlayEx" && !call.loop);
        return count;
    };
    ASSERT_GT(oneShots(), 3) << "the killed game started sounds of its own";
    rec::reset();
    rec::setRecording(true);
    fixtures::addGameAssets();
    Game game;
    // The first loop frame brings the game back; the channels are read as the second begins.
    Session resumed{&game, 0, -1, {}, {}, -1, {}, true, {}};
    resume(resumed, 2);
    EXPECT_EQ(game.playState, Paused);
    EXPECT_EQ(oneShots(), 0);

    ASSERT_GT(played.channels.size(), static_cast<std::size_t>(kStartGame + kept));
    ASSERT_EQ(resumed.channels.size(), 1u);
    const std::array<rec::ChannelState, 4>& then = played.channels[kStartGame + kept];
    const std::array<rec::ChannelState, 4>& now = resumed.channels[0];
    const char* names[] = {"play music", "menu music", "instructions music", "move loop"};
    for (std::size_t i = 0; i < now.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(now[i].paused, then[i].paused);
        EXPECT_EQ(now[i].stopped, then[i].stopped);
        EXPECT_EQ(now[i].loop, then[i].loop);
    }
    EXPECT_FALSE(now[0].paused);
    EXPECT_TRUE(now[1].paused);
}

// After "You WIN!" Enter plays on: the game goes on, and so does its recording, to the
// game's real end (here the program's).
struct PlayOn {
    Game* game = nullptr;
    long wonAt = -1;
};

void playOnAfterWinning(long frame, void* user) {
    PlayOn& p = *static_cast<PlayOn*>(user);
    if (frame == 60) rec::setKey(KEY_ENTER, true);  // Start Game
    if (frame == 62) rec::setKey(KEY_ENTER, false);
    if (frame == 150) p.game->days = 356.0f * 30.0f + 1.0f;  // past thirty years: the next frame wins
    if (p.wonAt < 0 && p.game->playState == Won) p.wonAt = frame;
    if (p.wonAt >= 0 && frame == p.wonAt + 20) rec::setKey(KEY_ENTER, true);  // play on
    if (p.wonAt >= 0 && frame == p.wonAt + 22) rec::setKey(KEY_ENTER, false);
}

TEST_F(ReplaySessionTest, AGamePlayedOnAfterItsWinIsRecordedToItsEnd) {
    rec::reset();
    rec::setRecording(true);
    fixtures::addGameAssets();
    Game game;
    // The scripted game's seeds: a game placed by the clock may lose its planets before the
    // thirty years are reached.
    platform::srand(scripted::kGameSeed);
    game.engine->Random_Seed(scripted::kEngineSeed);
    PlayOn playOn{&game};
    rec::setFrameTime(scripted::kFrameSeconds);
    rec::setFrameHook(playOnAfterWinning, &playOn);
    rec::setMaxFrames(600);
    app::run(game, app::WindowChoice::Windowed);
    rec::setFrameHook(nullptr, nullptr);
    ASSERT_GT(playOn.wonAt, 0);
    EXPECT_TRUE(game.hasWon);
    EXPECT_EQ(game.playState, Running) << "Enter plays on after the win";
    std::ostringstream err;
    const std::optional<app::Recording> recorded = app::loadRecording("last", err);
    ASSERT_TRUE(recorded) << err.str();
    EXPECT_EQ(recorded->checked.state, replay::RecordingReader::State::Ended);
    // From the frame after Start Game to the program's last.
    EXPECT_EQ(recorded->checked.frames, 600 - kStartGame - 1);
    const auto& lines = rec::logLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("The game (won, then the program ended,") != std::string::npos;
    }));
}

// Only the ten latest recordings are kept.
TEST_F(ReplaySessionTest, TheTenLatestRecordingsAreKept) {
    const fs::path kept = folder / "velkaro";
    fs::create_directories(kept);
    for (int i = 0; i < 12; ++i)
        std::ofstream(kept / ("game-20260101-0000" + std::to_string(10 + i) + ".velkaro-replay")) << "old";
    std::ofstream(kept / "notes.txt") << "not a recording";
    record(kStartGame + 5);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kept)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), app::kRecordingsKept + 1);
    EXPECT_EQ(names.front(), "game-20260101-000013.velkaro-replay");  // the three oldest went
    EXPECT_EQ(names.back(), "notes.txt");
}

}  // namespace
