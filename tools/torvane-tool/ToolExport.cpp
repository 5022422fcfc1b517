// torvane-tool export: writes what the roof shows as a video file (export/MovieExport.h).
//   export [--scene|--panel] [--scale N] [--rate 50|55] [--passes P | --seconds S] [--no-gamma]
//          [--no-sound] [--force] NAME... -o OUTPUT
// Progress on stderr when it is a terminal; at the end one line on stdout:
//   frames N seconds S size WxH video <codec> audio <codec|none>
// Bad input: one line on stderr, status 2, no file. Interrupted (SIGINT, SIGTERM, SIGHUP): the
// part file is removed and the status is 128 + the signal's number.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <QGuiApplication>

extern "C" {
#include <libavutil/log.h>
}

#include "checks/CheckNames.h"
#include "decoders/DecoderIMG.h"
#include "export/ExportError.h"
#include "export/MovieExport.h"
#include "platform/MessageBoxService.h"
#include "resources/Books.h"
#include "tools/torvane-tool/EscapeName.h"
#include "tools/torvane-tool/InterruptSignals.h"
#include "tools/torvane-tool/Subcommands.h"
#include "tools/torvane-tool/ToolOptions.h"

namespace torvane::tool {
namespace {

constexpr const char* ExportUsage =
    "export [--scene|--panel] [--scale N] [--rate 50|55] [--passes P | --seconds S] [--no-gamma] "
    "[--no-sound] [--force] NAME... -o OUTPUT";

// Keeps the first box the engine or a decoder asks for, to name the cause of a failure.
class TFirstBox : public TMessageBoxService {
  public:
    int Show(const std::string& text, const std::string& caption, unsigned) override {
        if (Text.empty()) Text = caption + ": " + text;
        for (char& c : Text)
            if (c == '\n' || c == '\r') c = ' ';
        return IDOK;
    }
    std::string Text;
};

// Reads the arguments into settings; the text of what is wrong, or empty.
std::string ParseExportOptions(TToolOptions& line, const TArgs& args, TExportSettings& settings) {
    int passes = 0;  // 0: not given
    bool noGamma = false;
    bool noSound = false;
    line.Flag("--scene", settings.Scene, true)
        .Flag("--panel", settings.Scene, false)
        .Number("--scale", 1, 16, settings.Scale)
        .Rate(settings.Rate)
        .Number("--passes", 1, 10000, passes)
        .Decimal("--seconds", settings.Seconds, 0, 86400)
        .Flag("--no-gamma", noGamma)
        .Flag("--no-sound", noSound)
        .Flag("--force", settings.Force)
        .Text("-o", settings.Output);
    if (!line.Parse(args)) return line.Problem();
    if (noGamma) settings.Gamma = false;
    if (noSound) settings.Sound = false;
    if (passes > 0) settings.Passes = passes;
    settings.Names = line.Names();
    if (passes > 0 && settings.Seconds > 0) return "--passes and --seconds exclude each other";
    if (settings.Names.empty() || settings.Output.empty()) return "a NAME and -o OUTPUT are needed";
    return {};
}

// Progress on a terminal, at most a few times a second.
class TTerminalProgress {
  public:
    TTerminalProgress() : Shown_(isatty(STDERR_FILENO) != 0) {}
    ~TTerminalProgress() {
        if (Shown_ && Drawn_) std::fputc('\n', stderr);
    }
    bool operator()(const TExportProgress& progress) {
        if (TInterruptSignals::Requested()) return false;
        if (!Shown_) return true;
        const auto now = std::chrono::steady_clock::now();
        if (Drawn_ && now - Last_ < std::chrono::milliseconds(250)) return true;
        Last_ = now;
        Drawn_ = true;
        std::fprintf(stderr, "\rexport: %lld frames, %3.0f%%",
                     static_cast<long long>(progress.Frames), progress.Fraction * 100.0);
        std::fflush(stderr);
        return true;
    }

  private:
    bool Shown_;
    bool Drawn_ = false;
    std::chrono::steady_clock::time_point Last_;
};

// The IMG movies named are read whole before the export starts, as check and info read them: a
// cut or damaged file fails at once instead of after everything before the damage was exported.
// Other problems with the names are left to the export, which words them.
bool ImgMoviesAreWhole(const std::vector<std::string>& names) {
    std::vector<std::string> problems;
    for (const TRollEntry& movie : ExpandNames(names, problems)) {
        if (movie.Kind != rkIMG) continue;
        TDecoderIMG decoder(TTickRate::Rate50().DecoderRate());
        decoder.FileBuffering = false;  // every block is read at open
        if (const TDecodeResult opened = decoder.Open(movie.Name, 0); !opened) {
            std::fprintf(stderr, "torvane-tool export: cannot play %s: %s\n",
                         EscapeName(movie.Name).c_str(), EscapeName(opened.Error().Reason).c_str());
            return false;
        }
    }
    return true;
}

int RunExport(const TArgs& args) {
    TExportSettings settings;
    TToolOptions line("export", ExportUsage, TToolOptions::TUsageLine::Same);
    if (const std::string problem = ParseExportOptions(line, args, settings); !problem.empty())
        return line.Refuse(problem);
    if (!ImgMoviesAreWhole(settings.Names)) return 2;
    // The encoders' and Qt's chatter stays off the terminal: stderr carries progress and errors.
    av_log_set_level(AV_LOG_ERROR);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "torvane-tool export: %s\n", qPrintable(text));
    });
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "torvane-tool";
    static char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);

    TFirstBox boxes;
    SetMessageBoxService(&boxes);
    TInterruptSignals::Install();
    settings.Stop = &TInterruptSignals::Flag();
    int status = 0;
    try {
        TMovieExport exporter(settings, BooksResource());
        TTerminalProgress progress;
        const auto result = exporter.Run(std::ref(progress));
        if (result) {
            std::printf("frames %lld seconds %.3f size %dx%d video %s audio %s\n",
                        static_cast<long long>(result->Frames), result->Seconds, result->Width,
                        result->Height, result->VideoCodec.c_str(), result->AudioCodec.c_str());
        }
    } catch (const TExportError& error) {
        std::string line = error.what();
        if (!boxes.Text.empty()) line += " (" + boxes.Text + ")";
        std::fprintf(stderr, "torvane-tool export: %s\n", EscapeName(line).c_str());
        status = 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "torvane-tool export: %s\n", error.what());
        status = 1;
    }
    SetMessageBoxService(nullptr);
    return TInterruptSignals::Requested() ? TInterruptSignals::ExitStatus() : status;
}

const TRegistration Registration({"export", ExportUsage, RunExport});

}  // namespace
}  // namespace torvane::tool
