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
#include "tools/torvane-tool/ToolOptions.h"

namespace torvane::tool {
namespace {

constexpr const char* EncodeUsage =
    "encode [--rate 50|55] [--fit contain|cover|stretch] [--background RRGGBB] [--start T] "
    "[--duration T] [--still SECONDS] [--fps N] [--no-gamma] [--dither none|ordered|diffusion] "
    "[--block-seconds S] [--force] INPUT -o OUTPUT.img";

bool ParseColour(const std::string& text, std::array<uint8_t, 3>& colour) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
    if (text.size() != 6 || ec != std::errc() || ptr != end) return false;
    colour = {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return true;
}

// Reads the arguments into options; the text of what is wrong, or empty.
std::string ParseEncode(TToolOptions& line, const TArgs& args, TEncodeOptions& options) {
    TTickRate rate = options.Rate55 ? TTickRate::Rate55() : TTickRate::Rate50();
    bool noGamma = false;
    line.Flag("--force", options.Force)
        .Flag("--no-gamma", noGamma)
        .Text("-o", options.Output)
        .Rate(rate)
        .Choice<TFit>(
            "--fit",
            {{"contain", TFit::Contain}, {"cover", TFit::Cover}, {"stretch", TFit::Stretch}},
            options.Fit)
        .Choice<TDither>("--dither",
                         {{"none", TDither::None},
                          {"ordered", TDither::Ordered},
                          {"diffusion", TDither::Diffusion}},
                         options.Dither)
        .Value(
            "--background", "a colour RRGGBB",
            [&options](const std::string& text) { return ParseColour(text, options.Background); })
        .Decimal("--start", options.Start)
        .Decimal("--duration", options.Duration, 0)
        .Decimal("--still", options.StillSeconds)
        .Decimal("--fps", options.SeriesRate)
        .Decimal("--block-seconds", options.BlockSeconds, 0);
    if (!line.Parse(args)) return line.Problem();
    options.Rate55 = rate.Is55();
    if (noGamma) options.Gamma = false;
    if (line.Names().size() > 1) return "more than one input";
    if (line.Names().empty()) return "no INPUT";
    options.Input = line.Names().front();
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
    TToolOptions line("encode", EncodeUsage);
    if (const std::string problem = ParseEncode(line, args, options); !problem.empty())
        return line.Refuse(problem);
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
