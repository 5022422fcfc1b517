#pragma once
// TCommandLine: what the player's command line asks for. Parsed before the window (and Qt's
// display connection) exists, so that --help, --version and mistakes are answered without a
// display.
//
//   torvane [--new-window] [--full-screen] [--open-movie N NAME]... [--output URL]...
//           [--output-config FILE] [--http [ADDR:]PORT] [--http-token-file FILE] [--] [NAME...]
//
// NAMEs open like files dropped on the window; each --open-movie then goes through the window's
// open-movie entry (N: the most IMG blocks to play, 1..255). Qt's own options (-platform, -style,
// ...) are passed over here and left to QApplication. Plain data; any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace torvane {

struct TOpenMovieRequest {
    int32_t MaxBlocks = 0;
    std::string Name;
};

struct TCommandLine {
    enum class TAction { Run, Help, Version, Error };

    TAction Action = TAction::Run;
    std::vector<std::string> Names;             // to open like a drop, in the given order
    std::vector<TOpenMovieRequest> OpenMovies;  // in the given order, after the names
    std::string Error;                          // with TAction::Error: what was wrong
    bool NewWindow = false;  // a player of its own even while another runs in the session
    std::vector<std::string> OutputUrls;  // --output: panels to feed (checked while parsing)
    std::string OutputConfig;             // --output-config: the panel output's settings file
    bool FullScreen = false;              // the window starts on full screen
    // --http: where the show's web page listens ("[ADDR:]PORT", checked while parsing); empty:
    // as the output config's [http] section says. A page needs a show of its own: a new window.
    std::string Http;
    std::string HttpTokenFile;  // --http-token-file: the web page's token file

    // args: the arguments after the program's name.
    static TCommandLine Parse(const std::vector<std::string>& args);
    static std::string HelpText();
    static std::string VersionText();
};

}  // namespace torvane
