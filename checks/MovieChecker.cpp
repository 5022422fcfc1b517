/*
 * Drives a TMovieCheck over one movie by one of two routes. The source route reads a video's
 * pictures with their own times and shows each until the next one's time. It keeps copies covering
 * about the first second and replays them after the pass until the repeat is done. The decoder
 * route steps a frame iterator, measures each drawn picture onto the panel, shows it for its
 * slot's hold count and ends the pass where the iterator says. Errors become decoder codes, and a
 * false from the progress callback stops either route without a result.
 */
#include "checks/MovieChecker.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "checks/MovieCheck.h"
#include "checks/PanelMeasure.h"
#include "checks/SourcePictures.h"
#include "common/MovieKind.h"
#include "decoders/DecoderAVI.h"
#include "decoders/DecoderIMG.h"
#include "decoders/FrameIterator.h"

namespace torvane {
namespace {

constexpr int ProgressEvery = 64;  // frames between progress calls

// Null for any kind but IMG and AVI; callers turn that into code -1.
std::unique_ptr<TDecoderMovie> MakeDecoder(uint8_t kind, float engineRate) {
    if (kind == rkIMG) return std::make_unique<TDecoderIMG>(engineRate);
    if (kind == rkAVI) return std::make_unique<TDecoderAVI>(engineRate);
    return nullptr;
}

// The error code of a movie that cannot be read; -1 when its decoder gives none.
int32_t ErrorCode(const std::optional<TDecodeError>& error) {
    return error && error->Code != 0 ? error->Code : -1;
}

// The error code the player's own decoder gives for a file it cannot open.
int32_t OpenError(const std::string& file, uint8_t kind, const TCheckOptions& options) {
    auto decoder = MakeDecoder(kind, options.EngineRate());
    if (!decoder) return -1;
    // Opened only to learn the code the player would give; the decoder is dropped on return.
    const TDecodeResult opened = decoder->Open(file, 0);
    // Opening for playing but pictures that cannot be decoded: no code either.
    return opened ? -1 : ErrorCode(opened.Error());
}

struct TShown {
    std::unique_ptr<TPanelLight> Picture;
    int64_t DurationNs = 0;
};

// An AVI movie's source pictures at their own times; the first second again after the pass.
TMovieCheckOutcome CheckPictures(TSourcePictures& source, const std::string& file,
                                 const TCheckOptions& options, const TCheckProgress& progress);

TMovieCheckOutcome CheckSource(const std::string& file, const TCheckOptions& options,
                               const TCheckProgress& progress) {
    TSourcePictures source;
    // The source reader gives no code of its own, so the player's decoder is asked for one.
    if (source.Open(file) < 0) {
        TMovieCheckOutcome outcome;
        outcome.ErrorCode = OpenError(file, rkAVI, options);
        return outcome;
    }
    return CheckPictures(source, file, options, progress);
}

TMovieCheckOutcome CheckPictures(TSourcePictures& source, const std::string& file,
                                 const TCheckOptions& options, const TCheckProgress& progress) {
    TMovieCheckOutcome outcome;
    TMovieCheck check(options);
    std::vector<TShown> firstSecond;  // the pictures that start the movie, for the repeat
    int64_t firstSecondNs = 0;
    auto current = std::make_unique<TPanelLight>();
    auto next = std::make_unique<TPanelLight>();
    int64_t time = 0, nextTime = 0;
    if (!source.Next(*current, time)) {
        outcome.ErrorCode = OpenError(file, rkAVI, options);
        return outcome;
    }
    for (;;) {
        if (progress && source.PicturesGiven() % ProgressEvery == 0) {
            // A frame count of 0 is taken as 1, so the share never divides by zero.
            const double frames = static_cast<double>(std::max<int64_t>(source.FrameCount(), 1));
            if (!progress(std::min(1.0, static_cast<double>(source.PicturesGiven()) / frames))) {
                outcome.Stopped = true;
                return outcome;
            }
        }
        // Taken before Next asks for the following picture.
        const int64_t ownLength = source.LastDurationNs();
        const bool more = source.Next(*next, nextTime);
        // A picture lasts until the next one's time; the last uses its own length, or the frame
        // length when it has none. Pictures at 0, 40 and 80 ms last 40, 40 and then the last one's
        // own length.
        const int64_t length =
            more ? nextTime - time : (ownLength > 0 ? ownLength : source.FrameNs());
        check.ShowFor(*current, length);
        // These are copies, since current and next trade buffers. Collection stops once the copies
        // cover a second, and the last copy may reach past it.
        if (firstSecondNs < TTransitionCounter::SecondNs) {
            firstSecond.push_back({std::make_unique<TPanelLight>(*current), length});
            firstSecondNs += length;
        }
        if (!more) break;
        std::swap(current, next);
        time = nextTime;
    }
    check.EndPass();
    // The movie playing alone starts again: the windows across the return.
    while (!check.RepeatDone()) {
        for (const TShown& shown : firstSecond) {
            if (check.RepeatDone()) break;
            check.ShowFor(*shown.Picture, shown.DurationNs);
        }
    }
    if (progress) progress(1.0);
    outcome.Result = check.Finish();
    outcome.Result->Measured = TMeasured::Source;
    return outcome;
}

}  // namespace

TMovieCheckOutcome TMovieChecker::CheckVideo(const std::string& file, double start, double duration,
                                             const TCheckOptions& options,
                                             const TCheckProgress& progress) {
    TSourcePictures source;
    // Whether it opened is not tested here; CheckPictures reports a first picture that cannot be
    // read.
    source.OpenVideo(file, start, duration);
    return CheckPictures(source, file, options, progress);
}

TMovieCheckOutcome TMovieChecker::Check(const std::string& file, uint8_t kind,
                                        const TCheckOptions& options,
                                        const TCheckProgress& progress) {
    // By default an AVI is measured from its source pictures, not through the decoder.
    if (kind == rkAVI && !options.AsShown) return CheckSource(file, options, progress);
    TMovieCheckOutcome outcome;
    auto decoder = MakeDecoder(kind, options.EngineRate());
    if (!decoder) {
        outcome.ErrorCode = -1;
        return outcome;
    }
    // The decoder offers only a toggle, so it is flipped when its setting differs.
    if (decoder->GammaCorrection != options.GammaCorrection) decoder->ToggleGamma();
    TFrameIterator frames(std::move(decoder));
    if (!frames.Open(file)) {
        outcome.ErrorCode = ErrorCode(frames.Error());
        return outcome;
    }

    auto panel = std::make_unique<TPanelLight>();
    auto picture = std::make_unique<TTickPicture>();  // reused frame to frame
    TMovieCheck check(options);
    // Goes on past the pass until the repeat is done, but stops early when the iterator gives no
    // more frames.
    for (int shown = 0; !check.RepeatDone(); ++shown) {
        // Progress is asked only during the pass, since the share it reports is of the pass.
        if (progress && shown % ProgressEvery == 0 && !check.PassEnded() &&
            !progress(frames.Progress())) {
            outcome.Stopped = true;
            return outcome;
        }
        if (!frames.Next()) break;
        // A frame without a picture leaves the panel as it was.
        if (frames.Picture(*picture)) TPanelMeasure::Measure(*picture, *panel);
        // Until a picture is measured, the panel is all zero.
        check.Show(*panel, frames.Slot().HoldCount);
        if (frames.PassEnds()) check.EndPass();
    }
    // A read error ends the check without a result, even after a finished pass.
    if (frames.Error()) {
        outcome.ErrorCode = ErrorCode(frames.Error());
        return outcome;
    }
    if (progress) progress(1.0);
    outcome.Result = check.Finish();
    outcome.Result->Measured = kind == rkAVI ? TMeasured::Shown : TMeasured::Panel;
    return outcome;
}

}  // namespace torvane
