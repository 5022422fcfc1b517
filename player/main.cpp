// torvane: the player program. Reads the command line (player/CommandLine.h), builds the player
// window, opens the movies named on the command line like a drop once the window is up, hands each
// --open-movie to the window's open-movie entry, and runs the window's message loop.
//
// While a player runs in the same desktop session (and without --new-window), the names and each
// --open-movie go to that player over the session bus instead (player/SingleInstance.h); the
// window offers itself on the bus (player/RemoteBridge.h).
//
// SIGTERM, SIGINT and SIGHUP close the window without the end-of-show question and end the
// program as closing does (the panel blanked, the streams ended, the logbook closed; status 0).
//
// Exit status: 0 after the window was closed (or after --help, --version, or when a running
// player took all the work), 1 when a running player could not add a name or show an
// --open-movie (each said on standard error), 2 for a mistake on the command line, 3 when no
// display could be opened (one line on standard error says so). A name this start could not add
// to its own window is said on standard error too ("torvane: NAME: not added: REASON").
//
// With TORVANE_TRACE_START set, one line on standard error tells when the first frame was shown:
//   torvane: first frame shown <ms since main> ms after start (epoch ms <wall-clock ms>)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include "common/DiagnosticOutput.h"
#include "output/OutputSettings.h"
#include "platform/MessageBoxService.h"
#include "platform/avi/FfmpegCpu.h"
#include "platform/avi/FfmpegLog.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/SessionBus.h"
#include "player/CommandLine.h"
#include "player/RemoteBridge.h"
#include "player/SignalCloser.h"
#include "player/SingleInstance.h"
#include "player/StretchWindow.h"
#include "web/HttpSettings.h"
#include "web/WebOptions.h"

namespace {

constexpr int NoDisplayStatus = 3;
constexpr const char* NoDisplayText =
    "torvane: no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)\n";

// Whether Qt has a display to connect to: one named in the environment, or a platform plugin
// chosen (offscreen, for instance) in the environment or on the command line.
bool DisplayNamed(int argc, char** argv) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "-platform" || std::string_view(argv[i]) == "--platform")
            return true;
    return false;
}

// While Qt connects to the display: its messages are held back, and its fatal error (no display,
// no platform plugin) becomes one line of ours and the exit status NoDisplayStatus instead of an
// abort. Once connected, the held messages go out as Qt would have written them.
class TDisplayConnection {
  public:
    TDisplayConnection() { Previous_ = qInstallMessageHandler(&Handle); }
    ~TDisplayConnection() { Release(); }
    TDisplayConnection(const TDisplayConnection&) = delete;
    TDisplayConnection& operator=(const TDisplayConnection&) = delete;

    void Release() {
        if (!Previous_ && Held().empty()) return;
        qInstallMessageHandler(Previous_);
        Previous_ = nullptr;
        for (const auto& [type, text] : Held()) std::fprintf(stderr, "%s\n", text.c_str());
        Held().clear();
    }

  private:
    static std::vector<std::pair<QtMsgType, std::string>>& Held() {
        static std::vector<std::pair<QtMsgType, std::string>> held;
        return held;
    }
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtFatalMsg) {
            Held().emplace_back(type, text.toStdString());
            return;
        }
        std::fputs(NoDisplayText, stderr);
        std::fflush(stderr);
        std::_Exit(NoDisplayStatus);
    }

    QtMessageHandler Previous_ = nullptr;
};

void TraceFirstFrame(std::chrono::steady_clock::time_point start) {
    const auto now = std::chrono::steady_clock::now();
    const auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
    const auto epoch = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    std::fprintf(stderr, "torvane: first frame shown %lld ms after start (epoch ms %lld)\n",
                 static_cast<long long>(sinceStart.count()), static_cast<long long>(epoch.count()));
}

// Runs the command line's requests on the window thread once the window is up.
void OpenRequested(torvane::TStretchWindow& window, const torvane::TCommandLine& line) {
    if (!line.Names.empty()) {
        for (const auto& refused : window.DropFiles(line.Names).Refused)
            std::fprintf(stderr, "torvane: %s: not added: %s\n", refused.Name.c_str(),
                         refused.Reason.c_str());
    }
    for (const torvane::TOpenMovieRequest& request : line.OpenMovies)
        if (!window.OpenMovie(request.Name, request.MaxBlocks))
            std::fprintf(stderr, "torvane: --open-movie %d %s: the movie does not play\n",
                         static_cast<int>(request.MaxBlocks), request.Name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    // Answered before Qt connects to the display, so that they work anywhere.
    const torvane::TCommandLine line =
        torvane::TCommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.Action) {
        case torvane::TCommandLine::TAction::Help:
            std::fputs(torvane::TCommandLine::HelpText().c_str(), stdout);
            return 0;
        case torvane::TCommandLine::TAction::Version:
            std::fputs(torvane::TCommandLine::VersionText().c_str(), stdout);
            return 0;
        case torvane::TCommandLine::TAction::Error:
            std::fprintf(stderr, "torvane: %s\nTry 'torvane --help' for more information.\n",
                         line.Error.c_str());
            return 2;
        case torvane::TCommandLine::TAction::Run:
            break;
    }
    // The panel output's settings: --output URLs, else the settings file; a bad one is a mistake
    // on the command line.
    torvane::TOutputSettings panel;
    const std::string panelConfig =
        line.OutputConfig.empty() ? torvane::TOutputSettings::DefaultPath() : line.OutputConfig;
    if (!line.OutputUrls.empty()) {
        for (const std::string& url : line.OutputUrls)
            panel.Targets.push_back(*torvane::ParseOutputUrl(url));  // checked while parsing
    } else if (auto read = torvane::TOutputSettings::Read(panelConfig, line.OutputConfig.empty());
               !read) {
        std::fprintf(stderr, "torvane: %s\nTry 'torvane --help' for more information.\n",
                     read.Failure().Line().c_str());
        return 2;
    } else {
        panel = *std::move(read);
    }
    // The web page: --http, else the output config's [http] section.
    torvane::TWebOptions web;
    bool http = !line.Http.empty();
    if (http) torvane::ParseHttpEndpoint(line.Http, web);  // checked while parsing
    std::error_code ignored;
    if (std::string error; !http && std::filesystem::is_regular_file(panelConfig, ignored) &&
                           !torvane::ReadHttpSettings(panelConfig, web, http, error)) {
        std::fprintf(stderr, "torvane: %s\n", error.c_str());
        return 2;
    }
    if (!line.HttpTokenFile.empty()) web.TokenFile = line.HttpTokenFile;
    if (!DisplayNamed(argc, argv)) {
        // A show PC has no display: a start that hands names to the running show there needs
        // only the session bus.
        const QCoreApplication app(argc, argv);
        if (const std::optional<int> handed = torvane::HandToRunningPlayer(line)) return *handed;
        std::fputs(NoDisplayText, stderr);
        return NoDisplayStatus;
    }
    TDisplayConnection connection;
    QApplication app(argc, argv);  // takes Qt's own options out of argv
    connection.Release();
    QApplication::setApplicationName(QStringLiteral("torvane"));
    QApplication::setApplicationVersion(QStringLiteral(TORVANE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("torvane"));  // the installed .desktop file
    if (const std::optional<int> handed = torvane::HandToRunningPlayer(line)) return *handed;

    // FFmpeg's complaints about damaged frames go to the diagnostic output, not the terminal:
    // the player reports what matters in its own boxes.
    torvane::RouteFfmpegMessages(torvane::DiagWrite);
    torvane::MarkSlowGathersForFfmpeg();
    torvane::TQtMessageBox boxes;
    torvane::SetMessageBoxService(&boxes);
    // Boxes asked for by the engine's threads are answered before those threads are joined.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&boxes] { boxes.Shutdown(); });
    int status = 0;
    // SIGTERM, SIGINT and SIGHUP end the show as closing does; one that comes while the window
    // is being freed is taken by the closer and goes no further.
    torvane::TStretchWindow* running = nullptr;
    const torvane::TSignalCloser signalCloser([&running](int) {
        if (running) running->EndShow();
    });
    {
        torvane::TStretchWindow window;
        running = &window;
        boxes.SetOwner(&window);
        window.SetPanelOutput(panel, panelConfig);
        if (std::string error; http && !window.StartWebPage(web, error)) {
            std::fprintf(stderr, "torvane: web page: %s\n", error.c_str());
            running = nullptr;
            boxes.Shutdown();
            torvane::SetMessageBoxService(nullptr);
            return 2;
        }
        if (http) std::fprintf(stderr, "torvane: web page at %s\n", window.WebPageNote().c_str());
        const torvane::TRemoteBridge remote(window, torvane::SessionBus());
        if (std::getenv("TORVANE_TRACE_START"))
            window.View().FirstFrameShown = [start] { TraceFirstFrame(start); };
        if (line.FullScreen)
            window.SetFullScreen(true);
        else
            window.show();
        QTimer::singleShot(0, &window, [&window, &line] { OpenRequested(window, line); });
        status = QApplication::exec();
        running = nullptr;
        boxes.Shutdown();
    }
    torvane::SetMessageBoxService(nullptr);
    return status;
}
