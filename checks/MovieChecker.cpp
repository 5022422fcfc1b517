#include "checks/MovieChecker.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "checks/MovieCheck.h"
#include "checks/PanelMeasure.h"
#include "checks/SourcePictures.h"
#include "common/MovieKind.h"
#include "decoders/DecoderAVI.h"
#include "decoders/DecoderIMG.h"

namespace torvane {
namespace {

// A decoder that keeps its error code instead of showing the error box.
template <class TDecoder>
class TQuietDecoder final : public TDecoder {
  public:
    using TDecoder::TDecoder;
    ~TQuietDecoder() override = default;
    void ReportError(int32_t code) override {
        if (code == 0) return;
        this->Close();
        if (Code == 0) Code = code;
    }
    int32_t Code = 0;
};

using TQuietIMG = TQuietDecoder<TDecoderIMG>;
using TQuietAVI = TQuietDecoder<TDecoderAVI>;

constexpr int ProgressEvery = 64;  // frames between progress calls

double PassDone(TDecoderMovie& decoder) {
    if (auto* img = dynamic_cast<TDecoderIMG*>(&decoder)) {
        const int32_t blocks = img->BlockCount();
        const int32_t current = img->CurrentBlock();
        if (blocks <= 0 || current <= 0) return 0;
        const int32_t size = img->Block(current).Size;
        const double within = size > 0 ? static_cast<double>(img->BlockPosition()) / size : 0;
        return (current - 1 + within) / blocks;
    }
    if (auto* avi = dynamic_cast<TDecoderAVI*>(&decoder)) {
        const int32_t frames = avi->FrameCount();
        return frames > 0 ? static_cast<double>(avi->FramesFetched()) / frames : 0;
    }
    return 0;
}

int32_t ErrorCode(TDecoderMovie& decoder) {
    if (auto* img = dynamic_cast<TQuietIMG*>(&decoder)) return img->Code;
    if (auto* avi = dynamic_cast<TQuietAVI*>(&decoder)) return avi->Code;
    return 0;
}

std::unique_ptr<TDecoderMovie> MakeDecoder(uint8_t kind, float engineRate) {
    if (kind == rkIMG) return std::make_unique<TQuietIMG>(engineRate);
    if (kind == rkAVI) return std::make_unique<TQuietAVI>(engineRate);
    return nullptr;
}

// What the window does with a shown slot: the sound is dropped, the slot released.
void Release(TDecoderMovie& decoder, TFrameSlot& slot) {
    decoder.SoundTaken(slot);
    decoder.ReleaseFrame(slot);
    slot.Flags = 0;
}

// The error code the player's own decoder gives for a file it cannot open.
int32_t OpenError(const std::string& file, uint8_t kind, const TCheckOptions& options) {
    auto decoder = MakeDecoder(kind, options.EngineRate());
    if (!decoder || !decoder->Open(file, 0)) {
        const int32_t code = decoder ? ErrorCode(*decoder) : 0;
        return code ? code : -1;
    }
    return -1;  // opens for playing, but its pictures cannot be decoded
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
            const double frames = static_cast<double>(std::max<int64_t>(source.FrameCount(), 1));
            if (!progress(std::min(1.0, static_cast<double>(source.PicturesGiven()) / frames))) {
                outcome.Stopped = true;
                return outcome;
            }
        }
        const int64_t ownLength = source.LastDurationNs();
        const bool more = source.Next(*next, nextTime);
        const int64_t length =
            more ? nextTime - time : (ownLength > 0 ? ownLength : source.FrameNs());
        check.ShowFor(*current, length);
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
    outcome.Result = check.Finish(source.PicturesGiven());
    outcome.Result->Measured = TMeasured::Source;
    return outcome;
}

}  // namespace

TMovieCheckOutcome TMovieChecker::CheckVideo(const std::string& file, double start, double duration,
                                             const TCheckOptions& options,
                                             const TCheckProgress& progress) {
    TSourcePictures source;
    source.OpenVideo(file, start, duration);
    return CheckPictures(source, file, options, progress);
}

TMovieCheckOutcome TMovieChecker::Check(const std::string& file, uint8_t kind,
                                        const TCheckOptions& options,
                                        const TCheckProgress& progress) {
    if (kind == rkAVI && !options.AsShown) return CheckSource(file, options, progress);
    TMovieCheckOutcome outcome;
    auto decoder = MakeDecoder(kind, options.EngineRate());
    if (!decoder) {
        outcome.ErrorCode = -1;
        return outcome;
    }
    if (decoder->GammaCorrection != options.GammaCorrection) decoder->ToggleGamma();
    if (!decoder->Open(file, 0)) {
        outcome.ErrorCode = ErrorCode(*decoder) ? ErrorCode(*decoder) : -1;
        return outcome;
    }

    std::array<uint8_t, FramePixels> pixels{};
    TFrameSlot slot;
    slot.PixelBuffer = pixels.data();
    auto panel = std::make_unique<TPanelLight>();
    TMovieCheck check(options);
    for (int frames = 0; !check.RepeatDone(); ++frames) {
        if (progress && frames % ProgressEvery == 0 && !check.PassEnded() &&
            !progress(PassDone(*decoder))) {
            outcome.Stopped = true;
            return outcome;
        }
        decoder->ReadAhead();
        if (!decoder->PrepareFrame(0)) break;
        const bool passEnds = decoder->CommitFrame(slot);
        const TBitmapInfoHeader* header = nullptr;
        const uint8_t* rows = nullptr;
        decoder->GetFrameBits(header, rows, slot);
        // A frame without a picture leaves the panel as it was.
        if (header) TPanelMeasure::Measure(*header, rows, *panel);
        check.Show(*panel, slot.HoldCount);
        Release(*decoder, slot);
        if (passEnds) check.EndPass();
    }
    if (const int32_t code = ErrorCode(*decoder)) {
        outcome.ErrorCode = code;
        return outcome;
    }
    if (progress) progress(1.0);
    outcome.Result = check.Finish();
    outcome.Result->Measured = kind == rkAVI ? TMeasured::Shown : TMeasured::Panel;
    return outcome;
}

}  // namespace torvane
