// The command line: how the game is to start, or what it answers instead of playing.
#pragma once

#include <ostream>
#include <string>

#include "app/program.h"

namespace app {

struct Options {
    enum Action { Play, Help, Version, Misuse };
    Action action = Play;
    WindowChoice window = WindowChoice::SpaceHeld;
    // --replay: the recording to watch instead of playing ("last": the newest kept).
    std::string replay;
    // --resume: go on with the last game cut short.
    bool resume = false;
    // For Misuse: one line naming the argument that was not understood.
    std::string problem;
};

// Reads the arguments after the program name, left to right. Short options may be grouped
// (-wf). Of -w and -f the last one counts. --help and --version answer at once, the first
// argument not understood makes the rest unread, and after "--" any argument is misuse.
Options parseOptions(int argc, const char* const* argv);

// Prints what Help, Version and Misuse ask for and gives the exit code: 0 for the two
// answers, 2 for misuse (the problem and the usage go to `err`), 1 when `out` cannot be
// written. The game is not started for any of them.
int answer(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace app
