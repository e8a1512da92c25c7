/*
 * Turns the arguments into an Options value and prints what non-playing actions ask for.
 * parseOptions walks the arguments once. Long options are matched by the part before '=', and
 * short ones letter by letter. Every failure returns a single misuse() result, so parsing stops at
 * the first problem. answer() then writes the help, the version or the problem with the usage, and
 * turns a failed write into exit code 1.
 */
#include "app/options.h"

#include <string_view>

#include "services.h"

namespace app {
namespace {

// Printed to standard output for --help, and to standard error after the problem line on misuse.
constexpr const char* kUsage =
    "Usage: velkaro [OPTION]...\n"
    "Keep a solar system alive: reshape the planets' orbits before they collide.\n"
    "\n"
    "  -w, --windowed    play in an 800 x 600 window\n"
    "  -f, --fullscreen  play full screen\n"
    "      --replay FILE watch a recorded game ('last': the latest); P pauses,\n"
    "                    + and - change the speed, Escape ends it\n"
    "      --resume      go on, paused, with the last game the program was killed in\n"
    "  -h, --help        print this help and exit\n"
    "      --version     print the version and exit\n"
    "\n"
    "With neither -w nor -f the game plays full screen, or in a window when Space is\n"
    "held while it starts. Of -w and -f the last one given counts.\n"
    "A gamepad plays too: the left stick moves the pointer, A is Enter and a click,\n"
    "B is Escape, Start is P, the D-pad or the stick up and down moves through the\n"
    "menu, and the right or left trigger or shoulder makes a planet faster or slower.\n"
    "The keys, the gamepad and the files the game reads: man 6 velkaro\n";

// The argument as the one line of a message, in quotes.
std::string quoted(std::string_view argument) {
    std::string out = "'";
    out += platform::printable(argument);
    out += '\'';
    return out;
}

// Every misuse message starts with the program name, e.g. "velkaro: unknown option '--x'".
Options misuse(std::string problem) {
    Options options;
    options.action = Options::Misuse;
    options.problem = "velkaro: " + std::move(problem);
    return options;
}

}  // namespace

Options parseOptions(int argc, const char* const* argv) {
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        // A null argv entry counts as empty, which then fails the length check below as misuse.
        const std::string_view argument = argv[i] ? argv[i] : "";
        // A lone '-', a bare word, or anything after '--' ends here: 'velkaro -- -w' is misuse,
        // since only options are accepted.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-')
            return misuse("unexpected argument " + quoted(argument));
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument.starts_with("--")) {
            // For '--replay=x' the name is '--replay'; without '=' find gives npos and the name is
            // the whole argument.
            const std::string_view name = argument.substr(0, argument.find('='));
            Options::Action action = Options::Play;
            if (name == "--replay") {
                // The file follows after '=' or as the next argument.
                if (name.size() != argument.size())
                    options.replay = argument.substr(name.size() + 1);
                else if (i + 1 < argc && argv[i + 1])
                    options.replay = argv[++i];
                // Both '--replay=' and a trailing '--replay' leave the path empty.
                if (options.replay.empty()) return misuse("option '--replay' needs a recording");
                // Skips the no-value check below, which '--replay=x' would otherwise fail.
                continue;
            }
            if (name == "--resume")
                options.resume = true;
            else if (name == "--windowed")
                options.window = WindowChoice::Windowed;
            else if (name == "--fullscreen")
                options.window = WindowChoice::FullScreen;
            else if (name == "--help")
                action = Options::Help;
            else if (name == "--version")
                action = Options::Version;
            else
                return misuse("unknown option " + quoted(argument));
            // This runs after matching, so an unknown '--foo=1' reports the unknown option while
            // '--help=x' reports a value.
            if (name.size() != argument.size()) return misuse("option " + quoted(name) + " takes no value");
            // Help and Version return here, and later arguments are never read, even malformed
            // ones.
            if (action != Options::Play) {
                options.action = action;
                return options;
            }
        } else {
            // Letters apply in order: '-wf' ends full screen, and '-hx' prints help without
            // looking at x.
            for (const char letter : argument.substr(1)) {
                if (letter == 'w') {
                    options.window = WindowChoice::Windowed;
                } else if (letter == 'f') {
                    options.window = WindowChoice::FullScreen;
                } else if (letter == 'h') {
                    options.action = Options::Help;
                    return options;
                } else if (static_cast<unsigned char>(letter) >= 0x80) {
                    // Part of a letter beyond ASCII: a byte of it alone would print as garbage.
                    return misuse("unknown option " + quoted(argument));
                } else {
                    // Only the offending letter is named, so '-wq' reports '-q'.
                    return misuse("unknown option " + quoted(std::string("-") + letter));
                }
            }
        }
    }
    // With no arguments every default stays: Play, SpaceHeld, no replay and no resume.
    return options;
}

int answer(const Options& options, std::ostream& out, std::ostream& err) {
    switch (options.action) {
        case Options::Play:
            return 0;
        case Options::Misuse:
            err << options.problem << '\n' << kUsage;
            // Misuse returns before the output check below, since nothing was written to out.
            err.flush();
            return 2;
        case Options::Help:
            out << kUsage;
            break;
        case Options::Version:
            out << "velkaro " << VELKARO_VERSION << '\n';
            break;
    }
    // A full disk or a closed pipe must not pass for a printed answer.
    if (!out.flush()) {
        err << "velkaro: cannot write to standard output\n";
        return 1;
    }
    return 0;
}

}  // namespace app
