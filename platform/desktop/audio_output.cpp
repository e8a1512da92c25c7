// The sound output. OpenAL Soft mixes into a loopback device, which never goes away, and
// SDL's audio plays what it mixes. Sound servers come and go (PulseAudio restarts, a USB
// headset is pulled, none runs yet when the game starts): the channels live in the
// loopback device and never notice. Two threads keep it so:
//   - the clock mixes, and drops, whatever no output has taken for a moment, so every
//     channel goes on in time while there is no output (music reaches the place it would
//     have, a sound ends when it would have);
//   - the watcher opens SDL's output, notices when it is lost, and opens it again, quitting
//     SDL's audio in between so that a server that appeared since is found. It may wait on
//     a server that hangs; nothing else ever waits on it.
#include <AL/alext.h>
#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "audio.h"
#include "desktop.h"

namespace desktop {
namespace {

constexpr int kRate = 44100;
constexpr int kOutputChannels = 2;
constexpr int kFrameBytes = kOutputChannels * 2;
constexpr int kCallbackFrames = 1024;
// An open output has not asked for sound for this long: it is gone or stuck, and the clock
// mixes in its place. Well above the time between two of its requests.
constexpr double kStallSeconds = 0.15;
// The clock never mixes more than this at once: a longer gap means this process itself
// was stopped, which is not time the sound should pass over.
constexpr double kMostMissedSeconds = 0.25;
constexpr auto kClockPeriod = std::chrono::milliseconds(10);
constexpr auto kWatchPeriod = std::chrono::milliseconds(100);
constexpr auto kRetryPeriod = std::chrono::milliseconds(500);
// How long closing waits for the watcher, which a hung server may hold.
constexpr auto kStopWait = std::chrono::seconds(2);

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Where the sound may go, from the drivers the player named for OpenAL Soft
// (ALSOFT_DRIVERS, as OpenAL Soft's own output would read them), unless SDL_AUDIODRIVER
// names SDL's own.
struct Route {
    bool mix = true;         // false: no driver at all, the channels only keep time
    bool output = true;      // false: mixed in time and dropped ("null")
    std::string sdlDrivers;  // empty: SDL's own choice
};

Route routeFromEnvironment() {
    Route r;
    const char* sdl = std::getenv("SDL_AUDIODRIVER");
    const char* alsoft = std::getenv("ALSOFT_DRIVERS");
    if ((sdl && *sdl) || !alsoft || !*alsoft) return r;
    std::istringstream names(alsoft);
    std::string name;
    bool silent = false;
    while (std::getline(names, name, ',')) {
        // A leading '-' takes a driver out of OpenAL Soft's full list; that list is SDL's.
        if (name.empty() || name[0] == '-') return r;
        if (name == "null") silent = true;
        const char* sdlName = name == "pulse" ? "pulseaudio"
                              : name == "oss" ? "dsp"
                              : name == "alsa" || name == "jack" || name == "sndio" || name == "pipewire"
                                  ? name.c_str()
                                  : nullptr;
        if (!sdlName) continue;
        if (!r.sdlDrivers.empty()) r.sdlDrivers += ',';
        r.sdlDrivers += sdlName;
    }
    if (r.sdlDrivers.empty()) {
        r.output = false;
        r.mix = silent;
    }
    return r;
}

struct Output {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    Route route;
    std::string name;  // how the game shows in the system's mixer

    // One mixer at a time: SDL's callback or the clock.
    std::mutex mixLock;
    double lastMix = 0;
    std::vector<std::int16_t> dropped;
    std::atomic<bool> outputOpen{false};

    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    bool watcherDone = false;

    // Under mixLock: once the mixer is closed an output that still asks gets silence.
    void mix(void* samples, int frames) {
        if (device)
            render(device, samples, frames);
        else
            std::memset(samples, 0, static_cast<std::size_t>(frames) * kFrameBytes);
    }

    void closeMixer() {
        std::lock_guard<std::mutex> guard(mixLock);
        alcMakeContextCurrent(nullptr);
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
    }

    // Mixes and drops the time no output has taken; the clock's step.
    void keepTime() {
        std::lock_guard<std::mutex> guard(mixLock);
        const double t = now();
        const double missed = t - lastMix;
        if (outputOpen && missed < kStallSeconds) return;
        int frames = static_cast<int>(std::min(missed, kMostMissedSeconds) * kRate);
        while (frames > 0) {
            const int n = std::min(frames, kCallbackFrames);
            mix(dropped.data(), n);
            frames -= n;
        }
        lastMix = t;
    }
};

void SDLCALL play(void* userdata, Uint8* stream, int bytes) {
    auto* o = static_cast<Output*>(userdata);
    std::lock_guard<std::mutex> guard(o->mixLock);
    o->mix(stream, bytes / kFrameBytes);
    o->lastMix = now();
}

// Waits for `period` or until the output is closed; false once it is.
bool sleepUnlessStopping(Output& o, std::chrono::milliseconds period) {
    std::unique_lock<std::mutex> guard(o.lock);
    return !o.wake.wait_for(guard, period, [&] { return o.stopping; });
}

void clock(std::shared_ptr<Output> o) {
    while (sleepUnlessStopping(*o, kClockPeriod)) o->keepTime();
}

SDL_AudioDeviceID openSdlOutput(Output& o, const char* drivers) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, o.name.c_str());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kOutputChannels;
    want.samples = kCallbackFrames;
    want.callback = play;
    want.userdata = &o;
    // SDL converts to whatever the device plays, so the mixer's format never changes.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!id) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    SDL_PauseAudioDevice(id, 0);
    o.outputOpen = true;
    return id;
}

void closeSdlOutput(Output& o, SDL_AudioDeviceID id) {
    o.outputOpen = false;
    SDL_CloseAudioDevice(id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void watch(std::shared_ptr<Output> o) {
    SDL_AudioDeviceID id = 0;
    bool missing = false;
    OutputDrivers drivers(o->route.sdlDrivers);
    do {
        if (!id) {
            id = openSdlOutput(*o, drivers.next());
            drivers.opened(id != 0);
            if (id && missing) logf("Sound plays again (%s)", SDL_GetCurrentAudioDriver());
            if (!id && !missing) logf("No sound device; playing silently until one appears");
            missing = !id;
        } else if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED) {
            logf("The sound device was lost; playing silently until it is back");
            closeSdlOutput(*o, id);
            id = 0;
            missing = true;
            continue;
        }
    } while (sleepUnlessStopping(*o, id ? kWatchPeriod : kRetryPeriod));
    if (id) closeSdlOutput(*o, id);
    // SDL keeps its error text per thread; a thread it did not start must give it back itself.
    SDL_TLSCleanup();
    std::lock_guard<std::mutex> guard(o->lock);
    o->watcherDone = true;
    o->wake.notify_all();
}

struct Running {
    std::shared_ptr<Output> output;
    std::thread clock;
    std::thread watcher;
    bool stuck = false;
};

Running& running() {
    static Running* r = new Running;
    return *r;
}

}  // namespace

const char* OutputDrivers::next() const {
    if (!named_.empty()) return named_.c_str();
    return serversOnly_ ? "pulseaudio,pipewire" : nullptr;
}

void OutputDrivers::opened(bool ok) {
    if (!looked_ && !ok && named_.empty()) serversOnly_ = true;
    looked_ = true;
}

ALCcontext* outputStart(const std::string& name) {
    Running& r = running();
    if (r.output) return r.output->context;
    auto o = std::make_shared<Output>();
    o->route = routeFromEnvironment();
    // SDL's audio still waits on a server that hung earlier in this process.
    if (r.stuck) o->route.output = false;
    o->name = name;
    if (!o->route.mix) {
        logf("No sound device; playing silently");
        return nullptr;
    }
    const auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    o->render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") || !open || !o->render) {
        logf("This OpenAL can't mix for an output of its own; playing silently");
        return nullptr;
    }
    o->device = open(nullptr);
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 kRate,
                                 0};
    if (o->device) o->context = alcCreateContext(o->device, attributes);
    if (!o->context || !alcMakeContextCurrent(o->context)) {
        logf("Can't start sound; playing silently");
        o->closeMixer();
        return nullptr;
    }
    alDistanceModel(AL_NONE);
    o->dropped.resize(static_cast<std::size_t>(kCallbackFrames) * kOutputChannels);
    o->lastMix = now();
    r.output = o;
    r.clock = std::thread(clock, o);
    if (o->route.output) r.watcher = std::thread(watch, o);
    return o->context;
}

void outputStop() {
    Running& r = running();
    if (!r.output) return;
    std::shared_ptr<Output> o = std::move(r.output);
    bool watcherStuck = false;
    {
        std::unique_lock<std::mutex> guard(o->lock);
        o->stopping = true;
        o->wake.notify_all();
        if (r.watcher.joinable())
            watcherStuck = !o->wake.wait_for(guard, kStopWait, [&] { return o->watcherDone; });
    }
    r.clock.join();
    o->closeMixer();
    if (watcherStuck) {
        // It waits on a sound server that does not answer, inside SDL; SDL's audio is left
        // to it and the process.
        logf("The sound server does not answer; leaving it");
        r.watcher.detach();
        r.stuck = true;
    } else if (r.watcher.joinable()) {
        r.watcher.join();
    }
}

bool outputStuck() { return running().stuck; }

}  // namespace desktop
