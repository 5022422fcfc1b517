/*
 * Turns the program's arguments into a TCommandLine in one left-to-right pass, and supplies the
 * help and version texts. Plain arguments, a lone "-", empty ones and all after "--" become Names;
 * the player's own options fill fields, some taking one or two following arguments after checking
 * them with the output and web parsers. Qt's own options are stepped over together with their
 * values, anything else ends parsing with an Error result, and --help and --version return at
 * once.
 */
#include "player/CommandLine.h"

#include <charconv>

#include "output/OutputTarget.h"
#include "web/WebOptions.h"

namespace torvane {
namespace {

// Qt's application options (QGuiApplication, QApplication and the X11 platform), written with one
// dash or two. Those of the first list take the next argument as their value, or one after '='.
constexpr const char* QtValueOptions[] = {"platform",      "platformpluginpath",
                                          "platformtheme", "plugin",
                                          "qmljsdebugger", "qwindowgeometry",
                                          "geometry",      "qwindowicon",
                                          "icon",          "qwindowtitle",
                                          "title",         "display",
                                          "name",          "session",
                                          "style",         "stylesheet"};
constexpr const char* QtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// --open-movie's block count must lie in this range; ParseBlocks rejects anything outside it.
constexpr int MinOpenBlocks = 1;
constexpr int MaxOpenBlocks = 255;

// The option's name without its dashes and any "=value"; empty for an argument that is no option.
std::string OptionName(const std::string& arg) {
    // "--style=fusion" gives start 2 and '=' at 7, so "style"; in "-sync" there is no '=', npos
    // minus start is huge and substr keeps the rest, "sync".
    if (arg.size() < 2 || arg[0] != '-') return {};
    const std::size_t start = arg[1] == '-' ? 2 : 1;
    return arg.substr(start, arg.find('=') - start);
}

template <std::size_t N>
bool Listed(const std::string& name, const char* const (&list)[N]) {
    for (const char* entry : list)
        if (name == entry) return true;
    return false;
}

bool ParseBlocks(const std::string& text, int32_t& blocks) {
    const char* end = text.data() + text.size();
    // from_chars has to use up the whole text: "12x" stops at 'x' and fails, a leading '+' is
    // refused, and values beyond int32 give an error code.
    const auto [ptr, ec] = std::from_chars(text.data(), end, blocks);
    return ec == std::errc() && ptr == end && blocks >= MinOpenBlocks && blocks <= MaxOpenBlocks;
}

// Parse returns this at once, dropping everything it gathered before.
TCommandLine Failure(std::string error) {
    TCommandLine line;
    line.Action = TCommandLine::TAction::Error;
    line.Error = std::move(error);
    return line;
}

}  // namespace

TCommandLine TCommandLine::Parse(const std::vector<std::string>& args) {
    TCommandLine line;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Anything not starting with '-' is a name, as are "-" alone and the empty string; after
        // "--" every argument is one.
        if (!options || arg == "-" || arg.empty() || arg[0] != '-') {
            line.Names.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--help" || arg == "-h") {
            // Help returns at once, so later arguments are not checked: "--help --bogus" still
            // gives Help.
            line.Action = TAction::Help;
            return line;
        } else if (arg == "--version") {
            line.Action = TAction::Version;
            return line;
        } else if (arg == "--new-window") {
            line.NewWindow = true;
        } else if (arg == "--full-screen") {
            line.FullScreen = true;
        } else if (arg == "--open-movie") {
            // Needs a count and a name: for "--open-movie 5" at the end, i + 2 equals the size and
            // parsing fails.
            if (i + 2 >= args.size()) return Failure("--open-movie needs a block count and a name");
            TOpenMovieRequest request;
            if (!ParseBlocks(args[i + 1], request.MaxBlocks))
                return Failure(
                    "--open-movie: the block count must be a number from 1 to 255, not '" +
                    args[i + 1] + "'");
            request.Name = args[i + 2];
            line.OpenMovies.push_back(std::move(request));
            i += 2;
        } else if (arg == "--output") {
            if (i + 1 >= args.size()) return Failure("--output needs a URL");
            // The URL is only checked here; the raw text is what gets kept.
            if (const auto target = ParseOutputUrl(args[i + 1]); !target)
                return Failure("--output " + target.Failure().Line());
            line.OutputUrls.push_back(args[++i]);
        } else if (arg == "--http") {
            if (i + 1 >= args.size()) return Failure("--http needs [ADDR:]PORT");
            TWebOptions web;
            // The endpoint is parsed into a local TWebOptions only to check it; an empty reason
            // means it is accepted.
            if (const std::string why = ParseHttpEndpoint(args[i + 1], web); !why.empty())
                return Failure("--http: " + why);
            line.Http = args[++i];
            // --http always implies a player of its own, as the help text says.
            line.NewWindow = true;
        } else if (arg == "--http-token-file") {
            if (i + 1 >= args.size()) return Failure("--http-token-file needs a file name");
            line.HttpTokenFile = args[++i];
        } else if (arg == "--output-config") {
            if (i + 1 >= args.size()) return Failure("--output-config needs a file name");
            line.OutputConfig = args[++i];
        } else if (const std::string name = OptionName(arg); Listed(name, QtValueOptions)) {
            // "-style fusion" skips the value as well, while "-style=fusion" is one argument; a
            // trailing "-style" only moves i past the end, which ends the loop.
            if (arg.find('=') == std::string::npos) ++i;  // its value follows
        } else if (!Listed(name, QtFlagOptions)) {
            return Failure("unknown option '" + arg + "'");
        }
    }
    return line;
}

std::string TCommandLine::HelpText() {
    return "Usage: torvane [OPTION]... [--] [NAME]...\n"
           "Plays movies for the 64 x 40 pixel roof display panel: IMG movies, AVI files, list\n"
           "files (.lst, .txt) and name patterns ('*' and '?' in the last part of a name).\n"
           "The NAMEs open as if dropped on the window.\n"
           "\n"
           "  --open-movie N NAME  show the movie NAME alone (while Replace on open is on), on "
           "top\n"
           "                       of other windows, without the background picture, playing at\n"
           "                       most N blocks (1 to 255) of an IMG movie; after the NAMEs\n"
           "  --full-screen        start on full screen (F11 or Esc leaves it)\n"
           "  --new-window         start a player of its own; without it, while a player runs\n"
           "                       in this desktop session, the NAMEs and --open-movie go to\n"
           "                       that player, its window is raised, and this start exits\n"
           "  --output URL         feed the roof's panel: sacn://HOST[:PORT]/UNIVERSE or\n"
           "                       artnet://HOST[:PORT]/NET.SUBNET.UNIVERSE, with settings\n"
           "                       ?order=grb&wiring=serpentine-rows&start=top-left&limit=60\n"
           "                       (repeatable; without it, ~/.config/torvane/output.conf)\n"
           "  --output-config FILE the panel output's settings file instead of that one\n"
           "  --http [ADDR:]PORT   serve the show's web page and API (127.0.0.1 unless ADDR is\n"
           "                       given; or the output config's [http] section); implies\n"
           "                       --new-window\n"
           "  --http-token-file FILE  the web page's access token (default\n"
           "                       ~/.config/torvane/http-token)\n"
           "  --help, -h           show this help and exit\n"
           "  --version            show the version and exit\n"
           "  --                   every argument after it is a NAME\n"
           "\n"
           "Qt's own options (-platform, -style, ...) are accepted as well.\n"
           "Exit status: 0 when the window was closed or a running player took the work, 1 when\n"
           "it could not show an --open-movie, 2 for a mistake on the command line, 3 when no\n"
           "display could be opened.\n";
}

std::string TCommandLine::VersionText() {
    return std::string("torvane (Torvane Player) ") + TORVANE_VERSION + "\n";
}

}  // namespace torvane
