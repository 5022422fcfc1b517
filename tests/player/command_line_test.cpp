// The player's command line: names, --open-movie, --help and --version, Qt's own options passed
// over, and the mistakes that end the program with status 2.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "player/CommandLine.h"

namespace torvane {
namespace {

using TAction = TCommandLine::TAction;

// Pairs a block count with a name and has a defaulted ==, so whole request lists compare in one
// EXPECT_EQ.
struct TRequest {
    int32_t Blocks;
    std::string Name;
    bool operator==(const TRequest&) const = default;
};

// Copies MaxBlocks and Name from each --open-movie request, in the order parsed.
std::vector<TRequest> Requests(const TCommandLine& line) {
    std::vector<TRequest> requests;
    for (const auto& r : line.OpenMovies) requests.push_back({r.MaxBlocks, r.Name});
    return requests;
}

TEST(CommandLine, NamesAndOpenMovieRequests) {
    struct TCase {
        std::vector<std::string> Args;
        std::vector<std::string> Names;
        std::vector<TRequest> Requests;
    };
    // Each case gives the arguments, then the names and --open-movie requests they must yield.
    // --open-movie takes its next two arguments whatever they are, -- makes every later argument a
    // name, and a lone - is a name.
    const std::vector<TCase> cases = {
        {{}, {}, {}},
        {{"a.img", "b.avi", "show.lst"}, {"a.img", "b.avi", "show.lst"}, {}},
        {{"--open-movie", "3", "ten.img"}, {}, {{3, "ten.img"}}},
        {{"a.img", "--open-movie", "255", "b.img", "c.img", "--open-movie", "1", "d.img"},
         {"a.img", "c.img"},
         {{255, "b.img"}, {1, "d.img"}}},
        {{"--open-movie", "7", "--help"}, {}, {{7, "--help"}}},  // the name is taken as given
        {{"--", "--help", "-x.img", "a.img"}, {"--help", "-x.img", "a.img"}, {}},
        {{"-", "a.img"}, {"-", "a.img"}, {}},
        // Qt's options and their values are left to QApplication.
        {{"-platform", "offscreen", "a.img", "--style=fusion", "-reverse", "--display", ":1"},
         {"a.img"},
         {}},
    };
    // Every case must parse to Run, and the parser's Error is printed when it does not.
    for (const TCase& c : cases) {
        const TCommandLine line = TCommandLine::Parse(c.Args);
        EXPECT_EQ(line.Action, TAction::Run) << line.Error;
        EXPECT_EQ(line.Names, c.Names);
        EXPECT_EQ(Requests(line), c.Requests);
    }
}

// --new-window may stand between names and is dropped from them; after -- it is only a name.
TEST(CommandLine, NewWindowAsksForAPlayerOfItsOwn) {
    EXPECT_FALSE(TCommandLine::Parse({"a.img"}).NewWindow);
    const TCommandLine line = TCommandLine::Parse({"a.img", "--new-window", "b.img"});
    EXPECT_TRUE(line.NewWindow);
    EXPECT_EQ(line.Names, (std::vector<std::string>{"a.img", "b.img"}));
    const TCommandLine named = TCommandLine::Parse({"--", "--new-window"});
    EXPECT_FALSE(named.NewWindow);
    EXPECT_EQ(named.Names, std::vector<std::string>{"--new-window"});
}

// --full-screen is an option only before --; after it, the same text is a name and sets nothing.
TEST(CommandLine, FullScreenStartsTheWindowOnFullScreen) {
    EXPECT_FALSE(TCommandLine::Parse({"a.img"}).FullScreen);
    const TCommandLine line = TCommandLine::Parse({"--full-screen", "a.img"});
    EXPECT_TRUE(line.FullScreen);
    EXPECT_EQ(line.Action, TAction::Run);
    EXPECT_EQ(line.Names, std::vector<std::string>{"a.img"});
    EXPECT_FALSE(TCommandLine::Parse({"--", "--full-screen"}).FullScreen);
    EXPECT_NE(TCommandLine::HelpText().find("--full-screen"), std::string::npos);
}

// --http and --http-token-file each take the next argument as their value, and --http also sets
// NewWindow.
TEST(CommandLine, HttpServesTheWebPageFromAWindowOfItsOwn) {
    EXPECT_EQ(TCommandLine::Parse({"a.img"}).Http, "");
    const TCommandLine line =
        TCommandLine::Parse({"--http", "0.0.0.0:8080", "--http-token-file", "/srv/t", "a.img"});
    EXPECT_EQ(line.Action, TAction::Run);
    EXPECT_EQ(line.Http, "0.0.0.0:8080");
    EXPECT_EQ(line.HttpTokenFile, "/srv/t");
    EXPECT_TRUE(line.NewWindow);  // a running player would take the names, not serve the page
    EXPECT_EQ(line.Names, std::vector<std::string>{"a.img"});
    EXPECT_NE(TCommandLine::HelpText().find("--http [ADDR:]PORT"), std::string::npos);
}

// --help wins over names and even over a later unknown option, which on its own would be an Error.
TEST(CommandLine, HelpAndVersion) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"a.img", "--help", "--bogus"}})
        EXPECT_EQ(TCommandLine::Parse(args).Action, TAction::Help);
    EXPECT_EQ(TCommandLine::Parse({"--version"}).Action, TAction::Version);
    EXPECT_NE(TCommandLine::HelpText().find("--open-movie N NAME"), std::string::npos);
    EXPECT_EQ(TCommandLine::VersionText(), "torvane (Torvane Player) 0.1.0\n");
}

// Each case pairs arguments with a fragment the error must contain. The block count must be a
// whole number from 1 to 255, since 255 parses in the first test, and the message quotes the
// rejected text.
TEST(CommandLine, MistakesAreErrorsThatNameTheProblem) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"a.img", "-x"}, "unknown option '-x'"},
        {{"--open-movie"}, "--open-movie needs a block count and a name"},
        {{"--open-movie", "3"}, "--open-movie needs a block count and a name"},
        {{"--open-movie", "0", "a.img"}, "not '0'"},
        {{"--open-movie", "256", "a.img"}, "not '256'"},
        {{"--open-movie", "-1", "a.img"}, "not '-1'"},
        {{"--open-movie", "3x", "a.img"}, "not '3x'"},
        {{"--open-movie", "", "a.img"}, "not ''"},
        {{"--http"}, "--http needs [ADDR:]PORT"},
        {{"--http", "80800"}, "--http: "},
        {{"--http", "host:"}, "--http: "},
        {{"--http-token-file"}, "--http-token-file needs a file name"},
    };
    // args.back() names the failing case in the output.
    for (const auto& [args, error] : cases) {
        const TCommandLine line = TCommandLine::Parse(args);
        EXPECT_EQ(line.Action, TAction::Error) << args.back();
        EXPECT_NE(line.Error.find(error), std::string::npos) << line.Error;
    }
}

#ifdef TORVANE_PLAYER
// Without a display the program says so in one line and ends with status 3 (not Qt's abort).
TEST(PlayerProgram, WithoutADisplayOneLineAndStatus3) {
    // Unsets both display variables and forces the X11 platform so that no display can open; 2>&1
    // folds the error line into what popen reads.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '" +
                                std::string(TORVANE_PLAYER) + "' 2>&1";
    FILE* program = popen(command.c_str(), "r");
    ASSERT_NE(program, nullptr);
    std::string output;
    // Reads everything the program prints, 255 characters at a time, until it exits and closes the
    // pipe.
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, program)) output += buffer;
    // pclose returns the wait status, and WIFEXITED fails if the program died from a signal, as an
    // abort would.
    const int status = pclose(program);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 3) << output;
    EXPECT_EQ(output, "torvane: no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)\n");
}
#endif

}  // namespace
}  // namespace torvane
