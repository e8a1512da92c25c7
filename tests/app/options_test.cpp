// The command line: what each argument list asks for, and what the program prints and
// returns instead of playing.
#include "app/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

using app::Options;
using app::WindowChoice;

// Builds an argv the way main receives it: the program name first, then each argument, then a null
// that argc does not count, so for {"-w"} argc is 2 and argv[2] is null. The pointers borrow the
// strings in `arguments`, which must outlive the parse call.
Options parse(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{"velkaro"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return app::parseOptions(static_cast<int>(argv.size()) - 1, argv.data());
}

// Brackets each argument so a failing case shows empty arguments and spaces: {"", "-w"} prints as
// "[][-w]".
std::string joined(const std::vector<std::string>& arguments) {
    std::string out;
    for (const std::string& argument : arguments) out += "[" + argument + "]";
    return out;
}

// The exit code app::answer returns, and everything it wrote to each stream.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Runs answer against string streams, so a test can check which stream got which text as well as
// the code.
Outcome answered(const Options& options) {
    std::ostringstream out, err;
    const int code = app::answer(options, out, err);
    return {code, out.str(), err.str()};
}

TEST(OptionsTest, ChoosesTheWindow) {
    struct Case {
        std::vector<std::string> arguments;
        WindowChoice window;
    };
    // With no window option the choice is SpaceHeld; a lone "--" adds nothing and does not turn
    // the call into a misuse.
    const Case cases[] = {
        {{}, WindowChoice::SpaceHeld},
        {{"--"}, WindowChoice::SpaceHeld},
        {{"-w"}, WindowChoice::Windowed},
        {{"--windowed"}, WindowChoice::Windowed},
        {{"-f"}, WindowChoice::FullScreen},
        {{"--fullscreen"}, WindowChoice::FullScreen},
        // The last of the two counts, however they are spelled or grouped.
        {{"-w", "-f"}, WindowChoice::FullScreen},
        {{"-f", "-w"}, WindowChoice::Windowed},
        {{"--fullscreen", "-w"}, WindowChoice::Windowed},
        {{"-w", "--fullscreen"}, WindowChoice::FullScreen},
        {{"-wf"}, WindowChoice::FullScreen},
        {{"-fw"}, WindowChoice::Windowed},
        {{"-ww", "--windowed"}, WindowChoice::Windowed},
        {{"-w", "--"}, WindowChoice::Windowed},
    };
    // Every case here must still mean playing with no problem, so a window option, however grouped
    // or repeated, never becomes a request or a mistake.
    for (const Case& c : cases) {
        const Options options = parse(c.arguments);
        EXPECT_EQ(options.action, Options::Play) << joined(c.arguments);
        EXPECT_EQ(options.window, c.window) << joined(c.arguments);
        EXPECT_EQ(options.problem, "") << joined(c.arguments);
    }
}

// Left to right: the first request or mistake decides, whatever follows it.
// The recording to watch follows --replay as its value or as the next argument, whatever it
// looks like; the last one given counts and the window options still apply.
TEST(OptionsTest, NamesTheRecordingToReplay) {
    struct Case {
        std::vector<std::string> arguments;
        // An empty replay means no recording was asked for.
        std::string replay;
        WindowChoice window;
    };
    const Case cases[] = {
        {{}, "", WindowChoice::SpaceHeld},
        {{"--replay", "last"}, "last", WindowChoice::SpaceHeld},
        {{"--replay=game.velkaro-replay", "-w"}, "game.velkaro-replay", WindowChoice::Windowed},
        {{"-f", "--replay", "-w"}, "-w", WindowChoice::FullScreen},
        {{"--replay", "a", "--replay=b"}, "b", WindowChoice::SpaceHeld},
    };
    // Watching a recording is still playing, not an answer printed in its place.
    for (const Case& c : cases) {
        const Options options = parse(c.arguments);
        EXPECT_EQ(options.action, Options::Play) << joined(c.arguments);
        EXPECT_EQ(options.replay, c.replay) << joined(c.arguments);
        EXPECT_EQ(options.window, c.window) << joined(c.arguments);
    }
}

TEST(OptionsTest, HelpAndVersionAnswerAtOnce) {
    struct Case {
        std::vector<std::string> arguments;
        Options::Action action;
    };
    // Grouped short letters are read left to right, so "-hx" answers help before the 'x' is seen.
    // An unknown option or an argument after "--" that comes before --help makes a misuse instead.
    const Case cases[] = {
        {{"--help"}, Options::Help},
        {{"-h"}, Options::Help},
        {{"-wh"}, Options::Help},
        {{"-hx"}, Options::Help},
        {{"-f", "--help"}, Options::Help},
        {{"--help", "--bogus"}, Options::Help},
        {{"--help", "--version"}, Options::Help},
        {{"--version"}, Options::Version},
        {{"--version", "--help"}, Options::Version},
        {{"-w", "--version", "stray"}, Options::Version},
        {{"--bogus", "--help"}, Options::Misuse},
        {{"--", "--help"}, Options::Misuse},
    };
    // Only the action is compared; the problem text of the two misuse cases is left to the next
    // test.
    for (const Case& c : cases) EXPECT_EQ(parse(c.arguments).action, c.action) << joined(c.arguments);
}

TEST(OptionsTest, NamesWhatItDoesNotUnderstand) {
    struct Case {
        std::vector<std::string> arguments;
        std::string problem;
    };
    // The problem names only the first thing not understood. In "-window" the letters are grouped:
    // 'w' is known and 'i' is the first unknown one, so only that letter is named. When a group
    // holds a byte outside ASCII, as "-wé" does, the whole argument is named instead.
    const Case cases[] = {
        {{"--bogus"}, "velkaro: unknown option '--bogus'"},
        {{"-w", "--bogus", "-x"}, "velkaro: unknown option '--bogus'"},
        {{"--bogus=1"}, "velkaro: unknown option '--bogus=1'"},
        // No abbreviations and no other spellings: a near miss is named, not guessed.
        {{"--win"}, "velkaro: unknown option '--win'"},
        {{"--WINDOWED"}, "velkaro: unknown option '--WINDOWED'"},
        {{"-window"}, "velkaro: unknown option '-i'"},
        {{"-x"}, "velkaro: unknown option '-x'"},
        {{"-wx"}, "velkaro: unknown option '-x'"},
        {{"-v"}, "velkaro: unknown option '-v'"},
        {{"--help=yes"}, "velkaro: option '--help' takes no value"},
        {{"--windowed="}, "velkaro: option '--windowed' takes no value"},
        {{"--version=2"}, "velkaro: option '--version' takes no value"},
        {{"windowed"}, "velkaro: unexpected argument 'windowed'"},
        {{"-"}, "velkaro: unexpected argument '-'"},
        {{""}, "velkaro: unexpected argument ''"},
        {{"--", "-w"}, "velkaro: unexpected argument '-w'"},
        {{"-w", "save.dat"}, "velkaro: unexpected argument 'save.dat'"},
        {{"--replay"}, "velkaro: option '--replay' needs a recording"},
        {{"--replay="}, "velkaro: option '--replay' needs a recording"},
        {{"--replay", ""}, "velkaro: option '--replay' needs a recording"},
        // Bytes that would break the one line or drive the terminal are written out.
        {{"--a\nb\x1b[2J\t\x7f"}, "velkaro: unknown option '--a\\x0Ab\\x1B[2J\\x09\\x7F'"},
        {{"-\n"}, "velkaro: unknown option '-\\x0A'"},
        {{"--fenêtre"}, "velkaro: unknown option '--fenêtre'"},
        {{"-wé"}, "velkaro: unknown option '-wé'"},
    };
    // Each case must give up on playing, with exactly that one line as its problem.
    for (const Case& c : cases) {
        const Options options = parse(c.arguments);
        EXPECT_EQ(options.action, Options::Misuse) << joined(c.arguments);
        EXPECT_EQ(options.problem, c.problem) << joined(c.arguments);
    }
}

TEST(OptionsTest, AnswersOnTheRightStreamWithTheRightCode) {
    const Outcome help = answered(parse({"--help"}));
    EXPECT_EQ(help.code, 0);
    // rfind from position 0 returns 0 only when the text starts with the usage line, so this
    // checks the opening, not the whole help.
    EXPECT_EQ(help.out.rfind("Usage: velkaro [OPTION]...\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    const Outcome version = answered(parse({"--version"}));
    // Code 0 for help, version and play alike; only a misuse gives 2.
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "velkaro " VELKARO_VERSION "\n");
    EXPECT_EQ(version.err, "");

    // The problem on one line, then the same usage as --help, all on standard error.
    const Outcome misuse = answered(parse({"--bogus"}));
    EXPECT_EQ(misuse.code, 2);
    EXPECT_EQ(misuse.out, "");
    // The usage after the problem is compared with help.out, so --help and a misuse must print the
    // very same usage text.
    EXPECT_EQ(misuse.err, "velkaro: unknown option '--bogus'\n" + help.out);

    const Outcome play = answered(parse({"-w"}));
    EXPECT_EQ(play.code, 0);
    // Playing writes nothing at all; the code is 0 and the caller goes on to play.
    EXPECT_EQ(play.out, "");
    EXPECT_EQ(play.err, "");
}

// Standard output on a full disk or a closed pipe.
struct RefusingBuffer : std::streambuf {
    // Returning eof from overflow makes every write through this buffer fail, which puts the
    // ostream into its bad state as a full disk or closed pipe would.
    int overflow(int) override { return traits_type::eof(); }
};

TEST(OptionsTest, AnAnswerThatCannotBeWrittenIsAFailure) {
    for (const char* argument : {"--help", "--version"}) {
        RefusingBuffer refusing;
        std::ostream out(&refusing);
        std::ostringstream err;
        // A failed answer returns 1, not the 0 it would have given, and says so on the error
        // stream.
        EXPECT_EQ(app::answer(parse({argument}), out, err), 1) << argument;
        EXPECT_EQ(err.str(), "velkaro: cannot write to standard output\n") << argument;
    }
}

// Every option the usage lists is one the parser takes, and each one is listed.
TEST(OptionsTest, TheUsageListsWhatTheParserTakes) {
    // Takes the usage as words: on each line the leading words that begin with "-" are options,
    // with a trailing comma dropped ("-w," becomes "-w"); the first word not starting with "-"
    // ends that line's scan.
    std::istringstream usage(answered(parse({"--help"})).out);
    std::vector<std::string> listed;
    for (std::string line; std::getline(usage, line);) {
        std::istringstream words(line);
        for (std::string word; words >> word && word.rfind("-", 0) == 0;) {
            if (word.back() == ',') word.pop_back();
            listed.push_back(word);
        }
    }
    // Compared in order, so the usage must list the options in exactly this sequence, and any
    // extra or missing one fails.
    const std::vector<std::string> expected = {"-w",       "--windowed", "-f",     "--fullscreen", "--replay",
                                               "--resume", "-h",         "--help", "--version"};
    EXPECT_EQ(listed, expected);
    // --replay takes the recording after it.
    for (const std::string& option : listed) {
        // --replay alone is a misuse for lacking a recording, so it is given one; every other
        // listed option must parse on its own.
        const std::vector<std::string> arguments = option == "--replay"
                                                       ? std::vector<std::string>{option, "last"}
                                                       : std::vector<std::string>{option};
        EXPECT_NE(parse(arguments).action, Options::Misuse) << option;
    }
}

}  // namespace
