#include "player/MovieLengths.h"

#include <cmath>
#include <cstdio>

#include "common/FrameSlot.h"
#include "common/MovieKind.h"
#include "decoders/DecoderAVI.h"
#include "decoders/DecoderIMG.h"
#include "decoders/FrameIterator.h"

namespace torvane {
namespace {

// The most frames one pass is followed for; a file claiming more is measured no further.
constexpr int32_t MaxMeasuredFrames = 10'000'000;

std::optional<TMovieLength> MeasureImg(const std::string& name, int32_t tickMs) {
    TDecoderIMG decoder(1000.0f / static_cast<float>(tickMs));
    decoder.FileBuffering = false;
    TFrameIterator frames(decoder);
    if (!frames.Open(name)) return std::nullopt;
    TMovieLength length;
    length.TickMs = tickMs;
    for (bool passEnded = false; !passEnded && length.Frames < MaxMeasuredFrames;) {
        if (!frames.Next()) return std::nullopt;
        passEnded = frames.PassEnds();
        length.StartTicks.push_back(length.Ticks);
        length.Ticks += frames.Slot().HoldCount;
        ++length.Frames;
    }
    return length;
}

std::optional<TMovieLength> MeasureAvi(const std::string& name, int32_t tickMs) {
    TDecoderAVI decoder(1000.0f / static_cast<float>(tickMs));
    if (!decoder.Open(name, 0)) return std::nullopt;
    TMovieLength length;
    length.TickMs = tickMs;
    length.Frames = decoder.FrameCount();
    length.FrameStep = decoder.FrameStep;
    length.Ticks = length.StartTick(length.Frames + 1);
    return length;
}

}  // namespace

int64_t TMovieLength::StartTick(int32_t frame) const {
    if (frame <= 1) return 0;
    if (!StartTicks.empty())
        return frame <= Frames ? StartTicks[static_cast<std::size_t>(frame - 1)] : Ticks;
    // The holds of the frames before add up to the whole ticks of their share.
    return static_cast<int64_t>(std::floor(double(frame - 1) * FrameStep + 1e-6));
}

std::optional<TMovieLength> TMovieLengths::Measure(const std::string& name, uint8_t kind,
                                                   int32_t tickMs) {
    if (tickMs <= 0) return std::nullopt;
    if (kind == rkIMG) return MeasureImg(name, tickMs);
    if (kind == rkAVI) return MeasureAvi(name, tickMs);
    return std::nullopt;
}

const std::optional<TMovieLength>& TMovieLengths::Get(const std::string& name, uint8_t kind,
                                                      int32_t tickMs) {
    const auto key = std::make_pair(name, tickMs);
    auto found = Known_.find(key);
    if (found == Known_.end()) found = Known_.emplace(key, Measure(name, kind, tickMs)).first;
    return found->second;
}

bool TMovieLengths::Known(const std::string& name, int32_t tickMs) const {
    return Known_.contains({name, tickMs});
}

std::string MinutesText(int64_t us) {
    if (us < 0) us = 0;
    const int64_t hundredths = us / 10'000;
    char text[32];
    std::snprintf(
        text, sizeof text, "%lld:%02lld.%02lld", static_cast<long long>(hundredths / 6000),
        static_cast<long long>(hundredths / 100 % 60), static_cast<long long>(hundredths % 100));
    return text;
}

}  // namespace torvane
