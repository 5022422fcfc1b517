/*
 * Measures how long a movie plays at a tick rate and converts between frame numbers and time
 * within one pass. An IMG movie is walked frame by frame once, and each frame's start tick is
 * recorded from the holds before it. An AVI movie keeps only its frame count and a fractional
 * ticks-per-frame step, and its start ticks are computed on demand. TMovieLengths::Get measures a
 * name at most once per tick length and keeps failures as well as results. StartTick and FrameAtUs
 * read either form of TMovieLength, so callers need not know the movie's kind.
 */
#include "player/MovieLengths.h"

#include <algorithm>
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

// A failed Next anywhere in the pass gives nothing, not a partial length. Example: holds 2, 3, 1
// give StartTicks 0, 2, 5, Ticks 6 and Frames 3.
std::optional<TMovieLength> MeasureImg(const std::string& name, TTickRate rate) {
    TDecoderIMG decoder(rate.DecoderRate());
    decoder.FileBuffering = false;
    TFrameIterator frames(decoder);
    if (!frames.Open(name)) return std::nullopt;
    TMovieLength length;
    length.Rate = rate;
    // The test comes after the frame is counted, so the frame that ends the pass is part of the
    // length.
    for (bool passEnded = false; !passEnded && length.Frames < MaxMeasuredFrames;) {
        if (!frames.Next()) return std::nullopt;
        passEnded = frames.PassEnds();
        length.StartTicks.push_back(length.Ticks);
        length.Ticks += frames.Slot().HoldCount;
        ++length.Frames;
    }
    return length;
}

std::optional<TMovieLength> MeasureAvi(const std::string& name, TTickRate rate) {
    TDecoderAVI decoder(rate.DecoderRate());
    if (!decoder.Open(name, 0)) return std::nullopt;
    TMovieLength length;
    length.Rate = rate;
    length.Frames = decoder.FrameCount();
    length.FrameStep = decoder.FrameStep;
    // Ticks is the start of the frame after the last one. Example: 3 frames at a FrameStep of 2.5
    // give floor(7.5) = 7 ticks.
    length.Ticks = length.StartTick(length.Frames + 1);
    return length;
}

}  // namespace

// For an IMG movie, any frame past the last gives the whole pass's ticks. For an AVI movie, frame
// 3 at a step of 2.5 gives floor(5.0) = 5; the 1e-6 keeps a product such as 4.9999999 from
// dropping a tick.
int64_t TMovieLength::StartTick(int32_t frame) const {
    if (frame <= 1) return 0;
    if (!StartTicks.empty())
        return frame <= Frames ? StartTicks[static_cast<std::size_t>(frame - 1)] : Ticks;
    // The holds of the frames before add up to the whole ticks of their share.
    return static_cast<int64_t>(std::floor(double(frame - 1) * FrameStep + 1e-6));
}

// The time is cut down to whole ticks. upper_bound counts the start ticks at or before that tick,
// which is the 1-based frame number. Example: StartTicks 0, 2, 5 and tick 4 give 2.
int32_t TMovieLength::FrameAtUs(int64_t us) const {
    if (Frames <= 1 || us <= 0) return 1;
    const int64_t tick = us / Rate.TicksToUs(1);
    if (!StartTicks.empty()) {
        const auto after = std::upper_bound(StartTicks.begin(), StartTicks.end(), tick);
        return static_cast<int32_t>(
            std::clamp<std::ptrdiff_t>(after - StartTicks.begin(), 1, Frames));
    }
    // The AVI estimate floor(tick / FrameStep) + 1 is moved by the two loops to the frame
    // StartTick actually places. Example: step 2.5 and tick 5 give 3; StartTick(3) = 5 is not
    // after 5, and StartTick(4) = 7 is, so frame 3 stays.
    if (FrameStep <= 0) return 1;
    // The last frame whose start is at or before the tick (StartTick rounds its share down).
    int32_t frame = static_cast<int32_t>(
        std::clamp<double>(std::floor(double(tick) / FrameStep) + 1, 1, Frames));
    while (frame < Frames && StartTick(frame + 1) <= tick) ++frame;
    while (frame > 1 && StartTick(frame) > tick) --frame;
    return frame;
}

std::optional<TMovieLength> TMovieLengths::Measure(const std::string& name, uint8_t kind,
                                                   TTickRate rate) {
    if (kind == rkIMG) return MeasureImg(name, rate);
    if (kind == rkAVI) return MeasureAvi(name, rate);
    return std::nullopt;
}

const std::optional<TMovieLength>& TMovieLengths::Get(const std::string& name, uint8_t kind,
                                                      TTickRate rate) {
    // The kind is not part of the key, so the same name asked for with another kind gets the first
    // answer. An unreadable file is stored as nothing and is not read again.
    const auto key = std::make_pair(name, int32_t{rate.TickMs()});
    auto found = Known_.find(key);
    // std::map keeps the element in place, so the returned reference stays valid while other
    // movies are added.
    if (found == Known_.end()) found = Known_.emplace(key, Measure(name, kind, rate)).first;
    return found->second;
}

bool TMovieLengths::Known(const std::string& name, TTickRate rate) const {
    return Known_.contains({name, rate.TickMs()});
}

// Negative times show as zero, and the time is cut, not rounded, to hundredths. Example:
// 75,123,456 us gives 7512 hundredths, which is "1:15.12".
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
