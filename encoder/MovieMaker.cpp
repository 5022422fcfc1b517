/*
 * Make checks the options and the output before any work. TEncodeRun then takes covers from
 * TScaleAhead, quantizes each picture against the one before and adds it to the assembler. When
 * the input ends or the movie stops fitting, the held picture is flushed and the movie is checked
 * to fit and to hold a frame. Only after that are the bytes written, and the hooks are consulted
 * once per cover.
 */
#include "encoder/MovieMaker.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "encoder/EncodeError.h"
#include "encoder/MovieAssembler.h"
#include "encoder/OutputFile.h"
#include "encoder/PanelQuantizer.h"
#include "encoder/ScaleAhead.h"
#include "encoder/VideoSource.h"

namespace torvane {

namespace {

constexpr double kLongest = 1e6;  // seconds; no option goes beyond

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// Pictures of the input in turn, each with the input time it covers, cut to the chosen part,
// made into panel pictures and handed to the assembler.
class TEncodeRun {
  public:
    TEncodeRun(const TEncodeOptions& options, const TEncodeHooks& hooks)
        : Options_(options),
          Hooks_(hooks),
          Quantizer_(options.Gamma, options.Dither),
          Assembler_(options.BlockSeconds * options.Rate.PerSecond(), hooks.Frame),
          StartTick_(Tick(options.Start)),
          EndTick_(options.Duration > 0 ? Tick(options.Start + options.Duration) : INT64_MAX) {}

    TEncodeResult Run() {
        // The tick rate as a rational: 1000 over the tick length in milliseconds gives ticks per
        // second.
        const AVRational tickRate{1000, Options_.Rate.TickMs()};
        Source_.Open(Options_.Input, Options_.SeriesRate, Options_.Start, tickRate);
        const double known = Source_.Duration() > 0 ? Source_.Duration() - Options_.Start : 0;
        // Total_ is the duration asked for when it is shorter than what the input still has, or
        // when that is unknown; otherwise it is what remains. With Start 10 and an input of 60 s,
        // known is 50: Duration 20 gives 20, while Duration 80 or 0 gives 50.
        Total_ = Options_.Duration > 0 && (known <= 0 || Options_.Duration < known)
                     ? Options_.Duration
                     : std::max(known, 0.0);
        // Counts every cover, with or without a picture; zero means the input gave no cover at
        // all.
        int covers = 0;
        {
            // Decoding and scaling run ahead on threads of their own while this one quantizes.
            TScaleAhead ahead(Source_, Options_.Fit, Options_.Background, StartTick_, EndTick_,
                              Tick(Options_.StillSeconds), Quoted());
            TScaleAhead::TCover cover;
            const TLinearPicture* picture = nullptr;
            // The loop stops as soon as the assembler rejects a frame, so no more covers are taken
            // once the movie is too long.
            while (Assembler_.Fits() && ahead.Next(cover, picture)) {
                ++covers;
                Report(cover.End);
                if (picture) Show(*picture, cover.End - cover.Start);
            }
        }
        if (covers == 0)
            throw TEncodeError(TEncodeError::BadInput, Quoted() + ": no picture can be decoded");
        if (!Assembler_.Flush() || !Assembler_.Fits()) {
            // FittingTicks counts only the ticks the encoder took, so the message gives the
            // seconds that would fit.
            const double fit = Assembler_.FittingTicks() / Options_.Rate.PerSecond();
            throw TEncodeError(TEncodeError::BadInput,
                               Quoted() + ": too long for an IMG movie (255 blocks); the first " +
                                   Seconds(fit) + " would fit (--duration)");
        }
        const TImgEncoder& encoder = Assembler_.Encoder();
        // No frame at all, for example when every cover's hold rounded to 0 ticks.
        if (encoder.Frames() == 0)
            throw TEncodeError(TEncodeError::BadInput, Quoted() + ": nothing to show in that part");
        TOutputFile::Write(Options_.Output, encoder.Finish(), Options_.Force, Hooks_.Cancel);
        TEncodeResult result;
        result.Frames = encoder.Frames();
        result.Ticks = Assembler_.FittingTicks();
        result.Blocks = encoder.Blocks();
        result.Bytes = encoder.FileBytes();
        result.Psnr = Shown_ > 0 ? PsnrSum_ / Shown_ : 0;
        return result;
    }

  private:
    std::string Quoted() const { return "'" + Options_.Input + "'"; }

    // At 50 ticks per second, 1.23 s becomes llround(61.5) = 62.
    int64_t Tick(double seconds) const { return std::llround(seconds * Options_.Rate.PerSecond()); }

    // A scaled picture shown for hold ticks.
    void Show(const TLinearPicture& linear, int64_t hold) {
        const TPanelPicture picture =
            Quantizer_.Quantize(linear, Previous_ ? &*Previous_ : nullptr);
        Previous_ = picture;
        // PSNR is summed only over pictures the assembler accepted.
        if (!Assembler_.Add(picture, hold)) return;
        PsnrSum_ += Quantizer_.Psnr(linear, picture);
        ++Shown_;
    }

    void Report(int64_t reached) {
        if (Hooks_.Cancel && Hooks_.Cancel->load(std::memory_order_relaxed))
            throw TEncodeError(TEncodeError::Cancelled, "cancelled");
        if (!Hooks_.Progress) return;
        // Seconds past the cut's start, never negative, and capped at Total_ when that is known.
        const double done = std::max<int64_t>(reached - StartTick_, 0) / Options_.Rate.PerSecond();
        Hooks_.Progress(Total_ > 0 ? std::min(done, Total_) : done, Total_);
    }

    // These are references, so the run must not outlive the options and hooks given to Make.
    const TEncodeOptions& Options_;
    const TEncodeHooks& Hooks_;
    TVideoSource Source_;
    TPanelQuantizer Quantizer_;
    TMovieAssembler Assembler_;
    std::optional<TPanelPicture> Previous_;  // the picture quantized last, for a steady dither
    int64_t StartTick_, EndTick_;            // the cut, as tick positions
    double Total_ = 0;
    double PsnrSum_ = 0;
    int Shown_ = 0;
};

bool InRange(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

}  // namespace

std::string TMovieMaker::CheckOptions(const TEncodeOptions& options) {
    if (options.Input.empty()) return "no input";
    if (options.Output.empty()) return "no output";
    if (!InRange(options.Start, 0, kLongest)) return "--start must be 0 or more seconds";
    // A duration of 0 means up to the end; a positive duration under 1 ms is refused.
    if (!InRange(options.Duration, 0, kLongest) ||
        (options.Duration > 0 && options.Duration < 1e-3))
        return "--duration must be more than 0 seconds";
    if (!InRange(options.StillSeconds, 0.02, 3600)) return "--still must be 0.02 to 3600 seconds";
    if (!InRange(options.SeriesRate, 0.01, 1000)) return "--fps must be 0.01 to 1000";
    if (!InRange(options.BlockSeconds, 0, kLongest)) return "--block-seconds must be 0 or more";
    return {};
}

TEncodeResult TMovieMaker::Make(const TEncodeOptions& options, const TEncodeHooks& hooks) {
    if (const std::string problem = CheckOptions(options); !problem.empty())
        throw TEncodeError(TEncodeError::BadInput, problem);
    // The output is checked before the input is opened, so a refused target costs no decoding.
    TOutputFile::Check(options.Output, options.Force);
    TEncodeRun run(options, hooks);
    return run.Run();
}

}  // namespace torvane
