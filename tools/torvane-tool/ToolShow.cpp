// torvane-tool show: the day's show without a window (a TShow, as the window composes it). Plays
// the sequence for ever (a list's times of day pick where it starts), writes the logbook (a new
// file each day) and feeds the panel outputs; sound goes to the wave device. On the session bus,
// when there is one, it offers the same interfaces as the window (MPRIS and the player's own), so
// that playerctl and a second start of the player drive it. SIGTERM, SIGINT, SIGHUP or SIGQUIT
// end it cleanly: the engine stops, the log is closed, the panel is blanked and the sACN streams
// are ended. Messages go to standard error:
//   show: playing <N> movies; panel output: <URL> ...   (or "panel output off")
//   show: nothing to show: <N> names, none readable     (tried again every minute)
//   show: no session bus; no remote control              (once, the show plays on)
//   show: <a problem with a panel output, once>
//   show: panels: <URL>: <state> for <time>, <F> frames/s, <P> packets, <E> errors[, last error:
//         <text>]; <URL>: ...   (when a panel's state or last error changes, else once a minute)
//   show: stopped; <N> frames sent to the panel
// Exit status: 0 after a signal, 2 for bad options or output settings.

#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef TORVANE_REMOTE
#include <QCoreApplication>

#include "platform/qt/SessionBus.h"
#include "remote/RemoteService.h"
#endif

#include "engine/AudioPlayWave.h"
#include "output/HealthReport.h"
#include "output/InstallationCid.h"
#include "platform/MessageQueue.h"
#include "platform/PosixTimerService.h"
#include "platform/audio/SdlWaveDevice.h"
#include "show/Show.h"
#include "tools/torvane-tool/EscapeName.h"
#include "tools/torvane-tool/OutputOptions.h"
#include "tools/torvane-tool/Subcommands.h"
#include "tools/torvane-tool/ToolOptions.h"
#ifdef TORVANE_WEB
#include "web/HttpSettings.h"
#include "web/WebServer.h"
#endif

namespace torvane::tool {
namespace {

constexpr const char* ShowUsage =
    "show [--output URL]... [--output-config FILE] [--rate 50|55] [--http [ADDR:]PORT] "
    "[--http-token-file FILE] NAME...";

volatile std::sig_atomic_t StopSignal = 0;

// How often the panels' health is looked at for the status line.
constexpr int HealthCheckMs = 250;

void OnStopSignal(int signal) {
    StopSignal = signal;
}

struct TShowOptions {
    TOutputOptions Output;
    TTickRate Rate = TTickRate::Rate50();
    std::vector<std::string> Names;
#ifdef TORVANE_WEB
    bool Http = false;  // --http given, or the output config's [http] section
    TWebOptions Web;
#endif
};

// The options into `options`; the exit status 2 when the line is wrong, or 0.
int ParseShowOptions(const TArgs& args, TShowOptions& options) {
    TToolOptions line("show", ShowUsage);
    std::string http, tokenFile;
    line.Texts("--output", options.Output.Urls, "a URL")
        .Text("--output-config", options.Output.ConfigFile, "a file")
        .Text("--http", http, "[ADDR:]PORT")
        .Text("--http-token-file", tokenFile, "a file")
        .Rate(options.Rate);
    if (!line.Parse(args)) return line.Refuse();
    options.Names = line.Names();
    if (options.Names.empty()) return line.Refuse({});
#ifdef TORVANE_WEB
    if (!http.empty()) {
        if (const std::string why = ParseHttpEndpoint(http, options.Web); !why.empty()) {
            std::fprintf(stderr, "torvane-tool show: --http: %s\n", EscapeName(why).c_str());
            return 2;
        }
        options.Http = true;
    }
    if (!tokenFile.empty()) options.Web.TokenFile = tokenFile;
#else
    if (!http.empty() || !tokenFile.empty()) {
        std::fprintf(stderr, "torvane-tool show: built without the web page\n");
        return 2;
    }
#endif
    return 0;
}

void Say(const std::string& line) {
    std::fprintf(stderr, "show: %s\n", EscapeName(line).c_str());
}

int RunShow(const TArgs& args) {
    TShowOptions options;
    if (const int status = ParseShowOptions(args, options)) return status;
    std::vector<TOutputTarget> targets;
    std::string error;
    if (!options.Output.Resolve(targets, error)) {
        std::fprintf(stderr, "torvane-tool show: %s\n", EscapeName(error).c_str());
        return 2;
    }
#ifdef TORVANE_WEB
    // The output config (a regular file: Resolve has read it) may ask for the web page too;
    // --http on the command line wins.
    if (!options.Http && !options.Output.ConfigFile.empty()) {
        TWebOptions web = options.Web;
        if (!ReadHttpSettings(options.Output.ConfigFile, web, options.Http, error)) {
            std::fprintf(stderr, "torvane-tool show: %s\n", EscapeName(error).c_str());
            return 2;
        }
        if (options.Http)
            web.TokenFile = options.Web.TokenFile.empty() ? web.TokenFile : options.Web.TokenFile;
        options.Web = web;
    }
#endif

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);

    std::string cidNote;
    const TCid cid = InstallationCid(TorvaneConfigFolder(), &cidNote);
    if (!cidNote.empty()) Say(cidNote);

    TMessageQueue window;
    TPosixTimerService timers;
    TShow::TSetup setup;
    setup.Window = &window;
    setup.Timers = &timers;
    setup.Audio = std::make_unique<TAudioPlayWave>(std::make_unique<TSdlWaveDevice>());
    setup.PanelReport = Say;
    setup.Say = Say;
    auto owned = std::make_unique<TShow>(std::move(setup));
    TShow& show = *owned;
    show.Output().Configure(targets, cid);
    show.StartDailyLog();
    if (show.Start(options.Names, options.Rate)) {
        std::string outputs;
        for (const TOutputTarget& target : targets) outputs += " " + target.Url();
        std::fprintf(stderr, "show: playing %d movies; panel output:%s\n",
                     show.Engine().OnShow().Count, targets.empty() ? " off" : outputs.c_str());
    }

#ifdef TORVANE_REMOTE
    // The bus's calls arrive through Qt's event loop, turned on the show's thread below.
    int argc = 1;
    char name[] = "torvane-tool";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    std::unique_ptr<TRemoteService> remote;
    if (const auto bus = SessionBus()) {
        remote = std::make_unique<TRemoteService>(show, *bus);
        if (remote->BusName().isEmpty()) remote.reset();
    }
    if (remote)
        show.SetChangeListener([&remote](uint32_t) { remote->Changed(); });
    else
        Say("no session bus; no remote control");
    const auto events = [] { QCoreApplication::processEvents(); };
#else
    Say("no session bus; no remote control");
    const auto events = [] {};
#endif
#ifdef TORVANE_WEB
    std::unique_ptr<TWebServer> web;
    if (options.Http) {
        std::string error;
        web = StartWebServer(show, options.Web, error);
        if (!web) {
            std::fprintf(stderr, "torvane-tool show: web page: %s\n", EscapeName(error).c_str());
            show.End();
            return 2;
        }
        Say("web page at " + web->Url() + "; token in " + web->TokenFile());
    }
#endif

    TPanelHealthReport healthReport;
    auto healthDue = TPanelHealthReport::TClock::now();
    while (!StopSignal && !show.QuitAsked()) {
        if (auto message = window.WaitTake(std::chrono::milliseconds(20))) show.Handle(*message);
        while (auto more = window.TryTake()) show.Handle(*more);
        events();
        show.Poll();
        if (const auto now = TPanelHealthReport::TClock::now(); now >= healthDue) {
            healthDue = now + std::chrono::milliseconds(HealthCheckMs);
            if (auto line = healthReport.Due(show.Output().Health(), now)) Say("panels: " + *line);
        }
    }
    show.RefuseCalls();  // a front end waiting for the show learns that it ends
#ifdef TORVANE_WEB
    web.reset();
#endif
#ifdef TORVANE_REMOTE
    remote.reset();  // off the bus before the show ends
#endif
    show.End();
    std::fprintf(stderr, "show: stopped; %llu frames sent to the panel\n",
                 static_cast<unsigned long long>(show.Output().FramesSent()));
    return 0;
}

const TRegistration Registration({"show", ShowUsage, RunShow});

}  // namespace
}  // namespace torvane::tool
