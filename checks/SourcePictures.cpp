#include "checks/SourcePictures.h"

#include <algorithm>
#include <cmath>

#include "checks/PanelMeasure.h"
#include "media/FrameTimes.h"
#include "media/MediaError.h"
#include "media/TimedVideo.h"
#include "media/VideoInput.h"

namespace torvane {
namespace {

// Ticks of a nanosecond.
constexpr AVRational Nanoseconds{1'000'000'000, 1};

}  // namespace

// An AVI file's pictures with their times from the first picture in nanoseconds; times never go
// back, whatever the file says. Runs on the reading thread.
class TSourcePictures::TAviTimes : public TFrameSource {
  public:
    TAviTimes(const std::string& path, int64_t& frameNs, int64_t& frameCount) {
        Input_.OpenAvi(path);
        const AVStream& stream = Input_.Stream();
        frameCount = std::max<int64_t>(stream.nb_frames, 0);
        const AVRational rate =
            stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
        if (rate.num > 0 && rate.den > 0) frameNs = av_rescale(1'000'000'000, rate.den, rate.num);
        Times_ = TFrameTimes(stream.time_base, Nanoseconds, frameNs, true);
    }

    bool Next(const AVFrame*& frame, int64_t& timeNs, int64_t& lengthNs) override {
        if (!Input_.Next()) return false;
        const AVFrame& got = *Input_.Frame();
        timeNs = Times_.Start(got);
        const int64_t own = TFrameTimes::OwnLength(got);
        lengthNs = own > 0 ? Times_.Ticks(own) : 0;
        frame = &got;
        return true;
    }

  private:
    TVideoInput Input_;
    TFrameTimes Times_{AVRational{1, 1}, Nanoseconds, 0, true};
};

// A part of any video, its times in nanoseconds from the part's start; times never go back.
// Runs on the reading thread.
class TSourcePictures::TVideoPart : public TFrameSource {
  public:
    TVideoPart(const std::string& path, double start, double duration, int64_t& frameCount) {
        Video_.Open(path, 25, start, Nanoseconds);
        StartNs_ = static_cast<int64_t>(std::llround(start * 1e9));
        EndNs_ = duration > 0 ? StartNs_ + static_cast<int64_t>(std::llround(duration * 1e9))
                              : INT64_MAX;
        if (Video_.Duration() > 0) {
            const double seconds = (duration > 0 ? duration : Video_.Duration() - start);
            frameCount = static_cast<int64_t>(seconds * 25);  // for the progress only
        }
    }

    bool Next(const AVFrame*& frame, int64_t& timeNs, int64_t& lengthNs) override {
        int64_t tick = 0, length = 0;
        do {
            if (!Video_.Next(frame, tick, length)) return false;
        } while (length > 0 && tick + length <= StartNs_);  // before the start
        if (tick >= EndNs_) return false;
        timeNs = std::max<int64_t>(tick - StartNs_, 0);
        if (LastTime_ >= 0 && timeNs <= LastTime_) timeNs = LastTime_ + 1;
        LastTime_ = timeNs;
        lengthNs = std::max<int64_t>(length, 0);
        return true;
    }

  private:
    TTimedVideo Video_;
    int64_t StartNs_ = 0, EndNs_ = INT64_MAX;
    int64_t LastTime_ = -1;
};

TSourcePictures::TSourcePictures() = default;

TSourcePictures::~TSourcePictures() {
    Ahead_.reset();  // the reading thread before the input it reads
}

int TSourcePictures::Open(const std::string& path) {
    try {
        Source_ = std::make_unique<TAviTimes>(path, FrameNs_, FrameCount_);
    } catch (const TMediaError& error) {
        return error.AvError < 0 ? error.AvError : AVERROR(EINVAL);
    }
    Ahead_ = std::make_unique<TFrameAhead>(*Source_);
    return 0;
}

void TSourcePictures::OpenVideo(const std::string& path, double start, double duration) {
    Source_ = std::make_unique<TVideoPart>(path, start, duration, FrameCount_);
    LengthIsNominal_ = true;
    Ahead_ = std::make_unique<TFrameAhead>(*Source_);
}

bool TSourcePictures::Next(TPanelLight& picture, int64_t& timeNs) {
    if (!Ahead_) return false;
    const AVFrame* frame = nullptr;
    int64_t lengthNs = 0;
    if (!Ahead_->Next(frame, timeNs, lengthNs)) return false;
    LastDurationNs_ = lengthNs;
    if (LengthIsNominal_ && lengthNs > 0) FrameNs_ = lengthNs;
    Convert(*frame, picture);
    ++Given_;
    return true;
}

void TSourcePictures::Convert(const AVFrame& frame, TPanelLight& picture) {
    // A picture that cannot be converted leaves the panel as it was.
    if (Cells_.Measure(frame, CellValues_))
        TPanelMeasure::MeasureLinear(CellValues_.data(), picture);
}

}  // namespace torvane
