// torvane-tool show: the day's show without a window. Plays the sequence for ever (a list's
// times of day pick where it starts), writes the logbook (a new file each day) and feeds the
// panel outputs; sound goes to the wave device. SIGTERM or SIGINT ends it cleanly: the engine
// stops, the log is closed, the panel is blanked and the sACN streams are ended. Messages go to
// standard error:
//   show: playing <N> movies; panel output: <URL> ...   (or "panel output off")
//   show: <a problem with a panel output, once>
//   show: stopped; <N> frames sent to the panel
// Exit status: 0 after a signal, 2 for bad options or output settings, 1 when nothing could be
// started.

#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/AudioPlayWave.h"
#include "engine/BufferIO.h"
#include "engine/EngineMessages.h"
#include "logs/LogBook.h"
#include "output/InstallationCid.h"
#include "output/PanelOutput.h"
#include "platform/MessageQueue.h"
#include "platform/PosixTimerService.h"
#include "platform/audio/SdlWaveDevice.h"
#include "show/PanelFeed.h"
#include "tools/torvane-tool/EscapeName.h"
#include "tools/torvane-tool/OutputOptions.h"
#include "tools/torvane-tool/Subcommands.h"
#include "tools/torvane-tool/ToolOptions.h"

namespace torvane::tool {
namespace {

constexpr const char* ShowUsage =
    "show [--output URL]... [--output-config FILE] [--rate 50|55] NAME...";

volatile std::sig_atomic_t StopSignal = 0;

void OnStopSignal(int signal) {
    StopSignal = signal;
}

struct TShowOptions {
    TOutputOptions Output;
    TTickRate Rate = TTickRate::Rate50();
    std::vector<std::string> Names;
};

// The options into `options`; the exit status 2 when the line is wrong, or 0.
int ParseShowOptions(const TArgs& args, TShowOptions& options) {
    TToolOptions line("show", ShowUsage);
    line.Texts("--output", options.Output.Urls, "a URL")
        .Text("--output-config", options.Output.ConfigFile, "a file")
        .Rate(options.Rate);
    if (!line.Parse(args)) return line.Refuse();
    options.Names = line.Names();
    if (options.Names.empty()) return line.Refuse({});
    return 0;
}

int LocalDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year * 400 + local.tm_yday;
}

void ReportError(const std::exception& error) {
    std::fprintf(stderr, "show: %s\n", EscapeName(error.what()).c_str());
}

// Switches logging on (again); a failure is reported and logging stays off.
void StartLogging(TLogBook& log) {
    if (!log.SetLogging(true))
        std::fprintf(stderr, "show: %s; logging stays off\n", EscapeName(log.OpenError()).c_str());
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

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    std::string cidNote;
    const TCid cid = InstallationCid(TorvaneConfigFolder(), &cidNote);
    if (!cidNote.empty()) std::fprintf(stderr, "show: %s\n", EscapeName(cidNote).c_str());
    TPanelOutput output([](const std::string& message) {
        std::fprintf(stderr, "show: %s\n", EscapeName(message).c_str());
    });
    output.Configure(targets, cid);

    TMessageQueue window;
    TPosixTimerService timers;
    auto engine = std::make_unique<TBufferIO>(
        &window, timers, std::make_unique<TAudioPlayWave>(std::make_unique<TSdlWaveDevice>()));
    TPanelFeed feed(output);
    engine->AddPictureListener([&feed](const TTickPicture& picture) { feed.Show(picture); });
    StartLogging(engine->LogBook());
    try {
        engine->AddDropped(options.Names);
    } catch (const std::runtime_error& failure) {
        std::fprintf(stderr, "show: %s\n", EscapeName(failure.what()).c_str());
    }
    if (options.Rate != TTickRate::Rate50()) engine->ChangeFrameRate(options.Rate);
    if (!engine->StartSequence(0)) {
        std::fprintf(stderr, "torvane-tool show: nothing could be started\n");
        return 1;
    }
    std::string outputs;
    for (const TOutputTarget& target : targets) outputs += " " + target.Url();
    std::fprintf(stderr, "show: playing %d movies; panel output:%s\n", engine->MovieCount(),
                 targets.empty() ? " off" : outputs.c_str());

    TEngineMessages::THandlers handlers;
    handlers.Error = ReportError;
    TEngineMessages messages(*engine, std::move(handlers));
    int day = LocalDay();
    while (!StopSignal) {
        if (auto message = window.WaitTake(std::chrono::milliseconds(20)))
            messages.Handle(*message);
        if (const int today = LocalDay(); today != day) {
            day = today;
            // A new day: the logbook moves on to the new day's file.
            engine->LogBook().SetLogging(false);
            StartLogging(engine->LogBook());
        }
    }
    engine.reset();  // the timer and the reader stop; the log is closed
    output.Stop();   // the panel blanked, the streams ended
    std::fprintf(stderr, "show: stopped; %llu frames sent to the panel\n",
                 static_cast<unsigned long long>(output.FramesSent()));
    return 0;
}

const TRegistration Registration({"show", ShowUsage, RunShow});

}  // namespace
}  // namespace torvane::tool
