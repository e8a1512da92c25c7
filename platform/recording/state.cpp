// The recording engine's state and the helpers that record calls and read files.
#include "state.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace recording {

// One State for every file of the engine, built on first use and kept until the program ends.
State& state() {
    static State s;
    return s;
}

// A line longer than the 511 characters the buffer holds is cut short by vsnprintf, not overrun.
std::string formatCall(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

void recordPlain(const char* text) {
    if (state().recording) state().calls.emplace_back(text);
}

void recordDraw(const rec::Draw& draw) {
    if (state().recording) state().draws.push_back(draw);
}

void recordSound(const rec::SoundCall& call) {
    if (state().recording) state().sounds.push_back(call);
}

// A fixture wins over disk and is found even while realFiles is off; only otherwise is the
// normalised name opened from the working folder.
bool readFile(const std::string& name, std::vector<std::uint8_t>& out) {
    State& s = state();
    const std::string key = normalise(name);
    if (auto it = s.files.find(key); it != s.files.end()) {
        out = it->second;
        return true;
    }
    if (!s.realFiles) return false;
    std::ifstream in(key, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The first handle is 1, so 0 stays free to mean failure, as Texture_Load returns it.
std::uint32_t newHandle() { return state().nextHandle++; }

rec::ChannelState* findChannel(HChannel ch) {
    auto it = state().channels.find(ch);
    return it == state().channels.end() ? nullptr : &it->second;
}

}  // namespace recording
