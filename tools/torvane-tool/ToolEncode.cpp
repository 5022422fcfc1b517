// torvane-tool encode: makes an IMG movie from a video, an animated or still picture or a
// numbered picture series, and prints one line:
//   frames <F> ticks <T> blocks <B> bytes <N> psnr <P>
// (P: the mean PSNR in dB of the displayed panel frames against the scaled source.) Progress goes
// to stderr when it is a terminal. Bad input, an option out of range, an existing output without
// --force or a movie too long for the format: one line on stderr, exit status 2, no output file.
// A failure to write: exit status 1. Interrupted (SIGINT, SIGTERM, SIGHUP): nothing left behind,
// status 128 + the signal's number (130 for Ctrl+C).

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>

#include "encoder/EncodeError.h"
#include "encoder/MovieMaker.h"
#include "platform/avi/FfmpegLog.h"
#include "tools/torvane-tool/EncodeCheckLines.h"
#include "tools/torvane-tool/EscapeName.h"
#include "tools/torvane-tool/InterruptSignals.h"
#include "tools/torvane-tool/Subcommands.h"

namespace torvane::tool {
namespace {

constexpr const char* EncodeUsage =
    "encode [--rate 50|55] [--fit contain|cover|stretch] [--background RRGGBB] [--start T] "
    "[--duration T] [--still SECONDS] [--fps N] [--no-gamma] [--dither none|ordered|diffusion] "
    "[--block-seconds S] [--force] INPUT -o OUTPUT.img";

bool ParseSeconds(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool ParseColour(const std::string& text, std::array<uint8_t, 3>& colour) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
    if (text.size() != 6 || ec != std::errc() || ptr != end) return false;
    colour = {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return true;
}

// Reads the arguments into options; the text of what is wrong, or empty.
std::string ParseEncode(const TArgs& args, TEncodeOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--force") {
            options.Force = true;
            continue;
        }
        if (arg == "--no-gamma") {
            options.Gamma = false;
            continue;
        }
        if (!arg.starts_with("-") || arg == "-") {
            if (!options.Input.empty()) return "more than one input";
            options.Input = arg;
            continue;
        }
        if (i + 1 >= args.size()) return arg + " needs a value";
        const std::string& value = args[++i];
        double number = 0;
        const bool isNumber = ParseSeconds(value, number);
        if (arg == "-o") {
            options.Output = value;
        } else if (arg == "--rate" && (value == "50" || value == "55")) {
            options.Rate = value == "55" ? TTickRate::Rate55() : TTickRate::Rate50();
        } else if (arg == "--fit" &&
                   (value == "contain" || value == "cover" || value == "stretch")) {
            options.Fit = value == "contain" ? TFit::Contain
                          : value == "cover" ? TFit::Cover
                                             : TFit::Stretch;
        } else if (arg == "--dither" &&
                   (value == "none" || value == "ordered" || value == "diffusion")) {
            options.Dither = value == "none"      ? TDither::None
                             : value == "ordered" ? TDither::Ordered
                                                  : TDither::Diffusion;
        } else if (arg == "--background" && ParseColour(value, options.Background)) {
        } else if (arg == "--start" && isNumber) {
            options.Start = number;
        } else if (arg == "--duration" && isNumber && number > 0) {
            options.Duration = number;
        } else if (arg == "--still" && isNumber) {
            options.StillSeconds = number;
        } else if (arg == "--fps" && isNumber) {
            options.SeriesRate = number;
        } else if (arg == "--block-seconds" && isNumber && number > 0) {
            options.BlockSeconds = number;
        } else {
            return "bad option " + arg + " " + value;
        }
    }
    if (options.Input.empty()) return "no INPUT";
    if (options.Output.empty()) return "no -o OUTPUT";
    return TMovieMaker::CheckOptions(options);
}

// Progress on a terminal, at most five times a second.
class TTerminalProgress {
  public:
    void operator()(double done, double total) {
        const auto now = std::chrono::steady_clock::now();
        if (now - Last_ < std::chrono::milliseconds(200)) return;
        Last_ = now;
        if (total > 0)
            std::fprintf(stderr, "\rencoding %.1f / %.1f s (%d%%)", done, total,
                         static_cast<int>(100 * done / total));
        else
            std::fprintf(stderr, "\rencoding %.1f s", done);
        Shown_ = true;
    }
    ~TTerminalProgress() {
        if (Shown_) std::fputs("\r\033[K", stderr);
    }

  private:
    std::chrono::steady_clock::time_point Last_{};
    bool Shown_ = false;
};

int RunEncode(const TArgs& args) {
    TEncodeOptions options;
    if (const std::string problem = ParseEncode(args, options); !problem.empty()) {
        std::fprintf(stderr, "torvane-tool encode: %s\nusage: torvane-tool %s\n",
                     EscapeName(problem).c_str(), EncodeUsage);
        return 2;
    }
    RouteFfmpegMessages(nullptr);  // the one line below says what went wrong
    TInterruptSignals::Install();
    TEncodeHooks hooks;
    hooks.Cancel = &TInterruptSignals::Flag();
    try {
        TEncodeResult result;
        {
            TTerminalProgress progress;
            if (::isatty(STDERR_FILENO)) hooks.Progress = std::ref(progress);
            result = TMovieMaker::Make(options, hooks);
        }
        std::printf("frames %d ticks %lld blocks %d bytes %zu psnr %.2f\n", result.Frames,
                    static_cast<long long>(result.Ticks), result.Blocks, result.Bytes, result.Psnr);
        std::fflush(stdout);
        PrintEncodeCheck(options);
        return 0;
    } catch (const TEncodeError& error) {  // the message may hold a name
        std::fprintf(stderr, "torvane-tool encode: %s\n", EscapeName(error.what()).c_str());
        if (TInterruptSignals::Requested()) return TInterruptSignals::ExitStatus();
        return error.Kind == TEncodeError::BadInput ? 2 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "torvane-tool encode: %s\n", error.what());
        return 1;
    }
}

const TRegistration Encode({"encode", EncodeUsage, RunEncode});

}  // namespace
}  // namespace torvane::tool
