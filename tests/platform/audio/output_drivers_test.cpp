// The SDL drivers each open of the sound output tries, over a run of opens that succeed or
// fail: a sound card found through SDL's own choice at the start is looked for again after
// it is lost, so that a system with ALSA and no sound server gets its sound back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/audio.h"

namespace {

constexpr const char* kOwnChoice = "SDL's own choice";

TEST(OutputDrivers, EachOpenTriesWhatCanStillBeFound) {
    const struct {
        const char* what;
        const char* named;  // by the player, "" for none
        std::vector<bool> opens;
        std::vector<std::string> tried;
    } cases[] = {
        {"a card opened at the start, lost, missing for two looks, then back",
         "",
         {true, false, false, true},
         {kOwnChoice, kOwnChoice, kOwnChoice, kOwnChoice}},
        {"nothing at the start: only a sound server may come",
         "",
         {false, false, true, false},
         {kOwnChoice, "pulseaudio,pipewire", "pulseaudio,pipewire", "pulseaudio,pipewire"}},
        {"the drivers the player named, whatever happens",
         "alsa,pulseaudio",
         {false, true, false},
         {"alsa,pulseaudio", "alsa,pulseaudio", "alsa,pulseaudio"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop::OutputDrivers drivers(c.named);
        std::vector<std::string> tried;
        for (const bool ok : c.opens) {
            const char* hint = drivers.next();
            tried.emplace_back(hint ? hint : kOwnChoice);
            drivers.opened(ok);
        }
        EXPECT_EQ(tried, c.tried);
    }
}

}  // namespace
