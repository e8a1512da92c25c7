#include "app/replays.h"

#ifndef __EMSCRIPTEN__
#include <link.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <system_error>

#include "bodies/body.h"
#include "engine.h"
#include "game/game.h"
#include "services.h"

namespace app {
namespace {

constexpr const char* kExtension = ".velkaro-replay";

#ifndef __EMSCRIPTEN__
// The GNU build id the linker stamps into the program: two builds of one version differ in it.
int findBuildId(dl_phdr_info* info, std::size_t, void* out) {
    auto& id = *static_cast<std::string*>(out);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) continue;
        const auto* at = reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + segment.p_vaddr);
        const std::uint8_t* end = at + segment.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const std::uint8_t* name = at + sizeof note;
            const std::uint8_t* desc = name + ((note.n_namesz + 3) & ~3u);
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                static constexpr char kHex[] = "0123456789abcdef";
                for (std::size_t b = 0; b < note.n_descsz && id.size() < replay::kMaxText; ++b) {
                    id += kHex[desc[b] >> 4];
                    id += kHex[desc[b] & 15];
                }
                return 1;
            }
            at = desc + ((note.n_descsz + 3) & ~3u);
        }
    }
    // The program itself is the first object listed; its notes alone count.
    return 1;
}
#endif

enum SunFlag : std::uint8_t {
    IsSun = 1,
    Alive = 2,
    Exploded = 4,
    FlyingAway = 8,
    Selected = 16,
};

// One byte of flags: the bit of each pair that is on.
std::uint8_t flagsOf(std::initializer_list<std::pair<bool, std::uint8_t>> flags) {
    std::uint8_t byte = 0;
    for (const auto& [on, bit] : flags)
        if (on) byte |= bit;
    return byte;
}

SunState sunStateOf(const Body& sun) {
    return {sun.x,
            sun.y,
            sun.parentX,
            sun.parentY,
            sun.speed,
            sun.radius,
            sun.scale,
            sun.angle,
            sun.ellipseX,
            sun.ellipseY,
            sun.age,
            sun.fade,
            sun.lastDelta,
            sun.ringFade,
            sun.addedChildren,
            sun.color,
            flagsOf({{sun.isSun, IsSun},
                     {sun.alive, Alive},
                     {sun.exploded, Exploded},
                     {sun.flyingAway, FlyingAway},
                     {sun.selected, Selected}})};
}

void applySunState(const SunState& s, Body& sun) {
    sun.x = s.x;
    sun.y = s.y;
    sun.parentX = s.parentX;
    sun.parentY = s.parentY;
    sun.speed = s.speed;
    sun.radius = s.radius;
    sun.scale = s.scale;
    sun.angle = s.angle;
    sun.ellipseX = s.ellipseX;
    sun.ellipseY = s.ellipseY;
    sun.age = s.age;
    sun.fade = s.fade;
    sun.lastDelta = s.lastDelta;
    sun.ringFade = s.ringFade;
    sun.addedChildren = s.addedChildren;
    sun.color = s.color;
    sun.isSun = s.flags & IsSun;
    sun.alive = s.flags & Alive;
    sun.exploded = s.flags & Exploded;
    sun.flyingAway = s.flags & FlyingAway;
    sun.selected = s.flags & Selected;
}

// What a sun can hold: the player never reaches it, it never explodes, and it stays at its
// place on the screen. Anything else was not written by this program.
bool plausible(const SunState& s) {
    const auto within = [](float v, float low, float high) { return v >= low && v <= high; };
    const auto onScreen = [](std::int16_t x, std::int16_t y) {
        return x >= 0 && x <= 800 && y >= 0 && y <= 600;
    };
    const float floats[] = {s.speed,    s.radius, s.scale, s.angle,     s.ellipseX,
                            s.ellipseY, s.age,    s.fade,  s.lastDelta, s.ringFade};
    for (const float v : floats)
        if (!std::isfinite(v)) return false;
    return onScreen(s.x, s.y) && onScreen(s.parentX, s.parentY) && s.speed >= 4.0f && s.radius > 0.0f &&
           s.scale > 0.0f && within(s.ellipseX, 0.5f, 2.3f) && within(s.ellipseY, 0.5f, 2.3f) &&
           s.age >= 0.0f && within(s.fade, 0.0f, 1.0f) && s.lastDelta >= 0.0f &&
           within(s.ringFade, 0.0f, 1.0f) && s.addedChildren >= 1 && s.flags == (IsSun | Alive);
}

// The Game's state when its first recorded frame begins that a reset does not make: how far
// the menu had faded in and which keys it had seen held at the end of the frame Start Game
// was chosen in, the planet count the last walk of the tree left, and, for a later game of
// a run, the sun the reset found.
struct GameStart {
    float fade = 0.0f;
    std::uint8_t latches = 0;
    bool firstGame = true;  // the run's first reset made the sun
    SunState sun;
    std::int32_t planetTally = 0;

    static constexpr std::size_t kBytes = 5 + 1 + 4 * 2 + 10 * 4 + 4 + 4 + 1 + 4;
};

enum Latch : std::uint8_t {
    EnterLatch = 1,
    UpLatch = 2,
    DownLatch = 4,
    PauseLatch = 8,
    EscapeLatch = 16,
    LeftLatch = 32,
    RightLatch = 64,
};

// Little-endian fields, in the order they are read back.
class StartWriter {
public:
    void put(std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void put(float v) { put(std::bit_cast<std::uint32_t>(v), 4); }
    void put(std::int16_t v) { put(static_cast<std::uint16_t>(v), 2); }

    std::vector<std::uint8_t> out;
};

class StartReader {
public:
    explicit StartReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::uint32_t number(int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= std::uint32_t{bytes_[at_++]} << (8 * i);
        return v;
    }
    void get(float& v) { v = std::bit_cast<float>(number(4)); }
    void get(std::int16_t& v) { v = static_cast<std::int16_t>(number(2)); }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

std::vector<std::uint8_t> startOf(const Game& game, bool firstGame, const SunState& sun) {
    const std::uint8_t latches = flagsOf({{game.enterLatch, EnterLatch},
                                          {game.upLatch, UpLatch},
                                          {game.downLatch, DownLatch},
                                          {game.pauseLatch, PauseLatch},
                                          {game.escapeLatch, EscapeLatch},
                                          {game.leftButtonLatch, LeftLatch},
                                          {game.rightButtonLatch, RightLatch}});
    // The run's first game has no sun before it: its fields are written as zeros.
    const SunState s = firstGame ? SunState{} : sun;
    StartWriter w;
    w.put(game.fadeLevel);
    w.put(latches, 1);
    w.put(firstGame ? 0u : 1u, 1);
    for (const std::int16_t v : {s.x, s.y, s.parentX, s.parentY}) w.put(v);
    for (const float v : {s.speed, s.radius, s.scale, s.angle, s.ellipseX, s.ellipseY, s.age, s.fade,
                          s.lastDelta, s.ringFade})
        w.put(v);
    w.put(static_cast<std::uint32_t>(s.addedChildren), 4);
    w.put(s.color, 4);
    w.put(s.flags, 1);
    w.put(static_cast<std::uint32_t>(Body::planetTally), 4);
    return std::move(w.out);
}

// False when the bytes hold no start this program wrote.
bool readStart(const std::vector<std::uint8_t>& bytes, GameStart& start) {
    if (bytes.size() != GameStart::kBytes) return false;
    StartReader r(bytes);
    SunState& s = start.sun;
    r.get(start.fade);
    start.latches = static_cast<std::uint8_t>(r.number(1));
    const std::uint32_t game = r.number(1);
    for (std::int16_t* v : {&s.x, &s.y, &s.parentX, &s.parentY}) r.get(*v);
    for (float* v : {&s.speed, &s.radius, &s.scale, &s.angle, &s.ellipseX, &s.ellipseY, &s.age, &s.fade,
                     &s.lastDelta, &s.ringFade})
        r.get(*v);
    s.addedChildren = static_cast<std::int32_t>(r.number(4));
    s.color = r.number(4);
    s.flags = static_cast<std::uint8_t>(r.number(1));
    start.planetTally = static_cast<std::int32_t>(r.number(4));
    start.firstGame = game == 0;
    return start.fade >= 0.0f && start.fade <= 1.0f && start.latches < 128 && game <= 1 &&
           start.planetTally >= 0 && (start.firstGame || plausible(s));
}

// Newest last: the names begin with the time they were made.
std::vector<std::filesystem::path> keptRecordings(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && name.starts_with("game-") && name.ends_with(kExtension))
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::filesystem::path newRecordingName(const std::filesystem::path& folder) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "game-%Y%m%d-%H%M%S", &utc);
    // A number after the time keeps games of one second apart and in order.
    std::error_code error;
    std::filesystem::path path;
    for (int n = 1; path.empty() || std::filesystem::exists(path, error); ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "-%03d", n);
        path = folder / (std::string(stamp) + number + kExtension);
    }
    return path;
}

class FileSink : public replay::ByteSink {
public:
    explicit FileSink(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "wb")) {}
    ~FileSink() override {
        if (file_) std::fclose(file_);
    }
    bool open() const { return file_ != nullptr; }
    bool write(std::span<const std::uint8_t> bytes) override {
        return file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    }
    bool flush() { return file_ && std::fflush(file_) == 0; }

private:
    std::FILE* file_;
};

}  // namespace

#ifdef __EMSCRIPTEN__
// The page's build id, which the site's assembly puts in the data and the program's script.
replay::Build thisBuild() {
    std::string id;
    if (std::FILE* file = std::fopen("/velkaro.build", "rb")) {
        char text[replay::kMaxText];
        id.assign(text, std::fread(text, 1, sizeof text, file));
        std::fclose(file);
    }
    return {VELKARO_VERSION, id.empty() ? "unknown" : id, "web"};
}

// In the program's memory: the page fills the folder from its own store before the game
// starts and keeps what it holds (site/replays.js).
std::filesystem::path recordingsFolder() { return "/recordings"; }
#else
replay::Build thisBuild() {
    std::string id;
    dl_iterate_phdr(findBuildId, &id);
    return {VELKARO_VERSION, id.empty() ? "unknown" : id, "linux"};
}

std::filesystem::path recordingsFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/') return std::filesystem::path(state) / "velkaro";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::filesystem::path(home) / ".local/state/velkaro";
    return {};
}
#endif

struct GameRecorder::Output {
    FileSink sink;
    replay::RecordingWriter writer;
    Output(const std::filesystem::path& path, const replay::Header& header)
        : sink(path), writer(header, sink) {}
};

GameRecorder::GameRecorder(Engine& engine, std::filesystem::path folder)
    : engine_(engine), folder_(std::move(folder)) {}

GameRecorder::~GameRecorder() { programEnds(); }

void GameRecorder::beforeReset() {
    gameRandom_ = platform::randState();
    firstGame_ = true;
}

void GameRecorder::beforeUpdate(const Game& game) {
    randomBefore_ = platform::randState();
    // A reset comes first in the update, so the sun it finds is this one.
    if (game.sun) sunBefore_ = sunStateOf(*game.sun);
    screenBefore_ = game.screen;
    menuBefore_ = game.screen == MainMenu && game.pendingScreen == NoScreen;
}

void GameRecorder::afterUpdate(const Game& game) {
    // Entering the menu made a new game, a later one of the run.
    if (game.screen == MainMenu && screenBefore_ != MainMenu) {
        gameRandom_ = randomBefore_;
        firstGame_ = false;
        sun_ = sunBefore_;
    }
    if (out_) {
        if (game.screen == Play) played_ = true;
        // A won game goes on when the player plays on: it ends when it is lost or left.
        won_ = won_ || game.hasWon;
        if (game.playState == GameOver)
            end("lost");
        else if (played_ && game.screen != Play)
            end("left");
        else if (!played_ && game.screen != Play && game.pendingScreen != Play)
            abandon();  // a second Enter during the fade chose another screen: no game began
        return;
    }
    if (menuBefore_ && game.pendingScreen == Play) begin(game);
}

void GameRecorder::begin(const Game& game) {
    if (folder_.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    std::vector<std::filesystem::path> kept = keptRecordings(folder_);
    // Room for this one among the ones kept.
    for (std::size_t i = 0; i + kRecordingsKept <= kept.size(); ++i) std::filesystem::remove(kept[i], error);
    file_ = newRecordingName(folder_);
    const replay::Header header{thisBuild(), gameRandom_, core::randomState(),
                                startOf(game, firstGame_, sun_)};
    out_ = std::make_unique<Output>(file_, header);
    played_ = false;
    won_ = false;
    sinceFlush_ = 0.0;
    if (!out_->sink.open() || !out_->writer.ok()) {
        engine_.System_Log("This game is not recorded: %s cannot be written", file_.c_str());
        out_.reset();
    }
}

void GameRecorder::end(const char* how) {
    if (!out_) return;
    const bool kept = out_->writer.finish() && out_->sink.flush();
    const long frames = out_->writer.frames();
    out_.reset();
    if (kept)
        engine_.System_Log("The game (%s%s, %ld frames) is recorded in %s", won_ ? "won, then " : "", how,
                           frames, file_.c_str());
    else
        engine_.System_Log("The game's recording %s could not be written in full", file_.c_str());
}

void GameRecorder::abandon() {
    out_.reset();
    std::error_code error;
    std::filesystem::remove(file_, error);
}

void GameRecorder::programEnds() { end("the program ended"); }

bool GameRecorder::flush() {
    if (!out_) return false;
    sinceFlush_ = 0.0;
    if (!out_->writer.flush() || !out_->sink.flush()) end("cut short: the disk refused it");
    return out_ != nullptr;
}

void GameRecorder::resumeGame(const Recording& recording) {
    if (folder_.empty()) return;
    std::error_code error;
    file_ = newRecordingName(folder_);
    out_ = std::make_unique<Output>(file_, recording.checked.header);
    played_ = false;
    won_ = false;
    sinceFlush_ = 0.0;
    replay::RecordingReader reader(recording.bytes);
    replay::Frame f;
    while (reader.next(f)) out_->writer.frame(f);
    if (!out_->sink.open() || !out_->writer.flush() || !out_->sink.flush()) {
        engine_.System_Log("The resumed game is not recorded: %s cannot be written", file_.c_str());
        out_.reset();
        return;
    }
    // Its frames live on in the new file.
    std::filesystem::remove(recording.file, error);
}

void GameRecorder::frame(float& seconds, input::InputRecord& input) {
    if (!out_) return;
    out_->writer.frame({seconds, input});
    // Every few seconds what is recorded so far reaches the disk, so that a crash or a
    // killed program loses no more.
    sinceFlush_ += static_cast<double>(seconds);
    if (sinceFlush_ >= 5.0) flush();
}

std::optional<Recording> loadRecording(const std::string& name, std::ostream& err) {
    Recording recording;
    if (name == "last") {
        const std::vector<std::filesystem::path> kept = keptRecordings(recordingsFolder());
        if (kept.empty()) {
            err << "velkaro: no recorded game is kept in " << recordingsFolder().string() << '\n';
            return std::nullopt;
        }
        recording.file = kept.back();
    } else {
        recording.file = name;
    }
    const std::string shown = platform::printable(recording.file.string());
    std::error_code error;
    const auto size = std::filesystem::file_size(recording.file, error);
    if (error || !std::filesystem::is_regular_file(recording.file, error)) {
        err << "velkaro: cannot read the recording '" << shown << "'\n";
        return std::nullopt;
    }
    if (size > replay::kMaxFileBytes) {
        err << "velkaro: '" << shown << "' is larger than any recording\n";
        return std::nullopt;
    }
    // stdio rather than file streams: the browser's program stays smaller without them.
    std::FILE* in = std::fopen(recording.file.c_str(), "rb");
    recording.bytes.resize(size);
    const bool read = in && std::fread(recording.bytes.data(), 1, size, in) == size;
    if (in) std::fclose(in);
    if (!read) {
        err << "velkaro: cannot read the recording '" << shown << "'\n";
        return std::nullopt;
    }
    recording.checked = replay::check(recording.bytes, thisBuild());
    GameStart start;
    if (recording.checked.state == replay::RecordingReader::State::Refused) {
        err << "velkaro: '" << shown << "': " << recording.checked.message << '\n';
        return std::nullopt;
    }
    if (!readStart(recording.checked.header.start, start)) {
        err << "velkaro: '" << shown << "': its game's start is not one this program records\n";
        return std::nullopt;
    }
    if (recording.checked.frames == 0) {
        err << "velkaro: '" << shown << "' holds no frame of play\n";
        return std::nullopt;
    }
    if (recording.checked.state == replay::RecordingReader::State::Cut)
        err << "velkaro: '" << shown << "': " << recording.checked.message << '\n';
    return recording;
}

std::optional<Recording> loadUnfinished(std::ostream& err) {
    const std::vector<std::filesystem::path> kept = keptRecordings(recordingsFolder());
    for (auto file = kept.rbegin(); file != kept.rend(); ++file) {
        std::ostream quiet(nullptr);  // the lines go nowhere
        std::optional<Recording> recording = loadRecording(file->string(), quiet);
        if (recording && recording->checked.state == replay::RecordingReader::State::Cut) return recording;
    }
    err << "velkaro: no unfinished game of this build is kept in " << recordingsFolder().string() << '\n';
    return std::nullopt;
}

GameResumer::GameResumer(Engine& engine, const Recording& recording, GameRecorder& recorder, const Game& game)
    : engine_(engine),
      reader_(recording.bytes),
      recorder_(recorder),
      game_(game),
      frames_(recording.checked.frames),
      began_(std::chrono::steady_clock::now()) {}

void GameResumer::frame(float& seconds, input::InputRecord& input) {
    if (reader_.next(last_)) {
        seconds = last_.seconds;
        input = last_.input;
        return;
    }
    // The frame after the last one kept: P goes down, and the game goes on paused, recorded.
    // A game kept while paused stays so: P would let it run.
    seconds = last_.seconds;
    input = last_.input;
    if (game_.playState != Paused) {
        input.held.set(KEY_P, true);
        input.pressed.set(KEY_P, true);
    }
    recorder_.frame(seconds, input);
    core::setFrameFeed(&recorder_);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began_;
    engine_.System_Log("The game goes on, paused, after its %ld recorded frames were played again in %.3f s",
                       frames_, took.count());
}

ReplayPlayer::ReplayPlayer(Engine& engine, const Recording& recording)
    : engine_(engine), reader_(recording.bytes) {}

void startRecordedGame(Game& game, const replay::Header& header) {
    GameStart start;
    readStart(header.start, start);
    if (!start.firstGame) {
        // The run's first reset makes a sun; the one the recorded game found takes its place,
        // and the later reset then goes the way the recorded one went.
        game.reset();
        applySunState(start.sun, *game.sun);
    }
    platform::srand(header.gameRandom);
    game.reset();
    core::setRandomState(header.engineRandom);
    // As the menu left the Game when Start Game was chosen.
    Body::planetTally = start.planetTally;
    game.fadeLevel = start.fade;
    game.enterLatch = start.latches & EnterLatch;
    game.upLatch = start.latches & UpLatch;
    game.downLatch = start.latches & DownLatch;
    game.pauseLatch = start.latches & PauseLatch;
    game.escapeLatch = start.latches & EscapeLatch;
    game.leftButtonLatch = start.latches & LeftLatch;
    game.rightButtonLatch = start.latches & RightLatch;
    game.pendingScreen = Play;
    game.engine->Channel_Pause(game.menuMusicChannel);
}

int ReplayPlayer::framesNow(const input::InputRecord& devices) {
    if (devices.pressed.has(KEY_ESCAPE)) return -1;
    if (devices.pressed.has(KEY_P)) paused_ = !paused_;
    if ((devices.pressed.has(KEY_EQUALS) || devices.pressed.has(KEY_ADD)) && speed_ < kFastest) speed_ *= 2;
    if ((devices.pressed.has(KEY_MINUS) || devices.pressed.has(KEY_SUBTRACT)) && speed_ > 1) speed_ /= 2;
    queuedCount_ = 0;
    taken_ = 0;
    if (paused_ || over_) return 0;
    while (queuedCount_ < speed_ && reader_.next(queued_[queuedCount_])) ++queuedCount_;
    if (queuedCount_ < speed_) {
        over_ = true;
        if (reader_.state() == replay::RecordingReader::State::Ended)
            engine_.System_Log("The replay is over: Escape ends it");
        else
            engine_.System_Log("The replay stops where its recording was cut: Escape ends it");
    }
    return queuedCount_;
}

void ReplayPlayer::frame(float& seconds, input::InputRecord& input) {
    const replay::Frame& f = queued_[std::min(taken_++, queuedCount_ - 1)];
    seconds = f.seconds;
    input = f.input;
}

}  // namespace app
