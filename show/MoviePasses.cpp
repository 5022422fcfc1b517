/*
 * Measures one pass of an IMG or AVI movie and keeps the result per name and tick length. Of reads
 * the file's size and write time outside the lock, then under the lock measures again only when
 * either differs from the kept values. A new TKept starts with Size -1, so the first call for a
 * name and rate measures. A failed measure is kept as null, so it is tried again only after the
 * file changes.
 */
#include "show/MoviePasses.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "common/MovieKind.h"
#include "decoders/DecoderAVI.h"
#include "decoders/DecoderIMG.h"
#include "decoders/FrameIterator.h"

namespace torvane {
namespace {

std::shared_ptr<const TMoviePass> MeasureImg(const std::string& name, TTickRate rate) {
    TFrameIterator frames(std::make_unique<TDecoderIMG>(rate.DecoderRate()));
    if (!frames.Open(name)) return nullptr;
    auto length = std::make_shared<TMoviePass>();
    // Stops at MaxFrames or where the iterator reports the end of the pass; a hold count of 0
    // still counts as one tick.
    while (length->Frames < TMoviePasses::MaxFrames && frames.Next()) {
        length->TicksBefore.push_back(length->Ticks);
        length->Ticks += std::max(1, static_cast<int>(frames.Slot().HoldCount));
        ++length->Frames;
        if (frames.PassEnds()) break;
    }
    return length->Frames > 0 ? length : nullptr;
}

// The decoder's own holds: each frame adds the frame step to what the frame before left over.
std::shared_ptr<const TMoviePass> MeasureAvi(const std::string& name, TTickRate rate) {
    TDecoderAVI decoder(rate.DecoderRate());
    if (!decoder.Open(name, 0)) return nullptr;
    const int32_t frames = std::min(decoder.FrameCount(), TMoviePasses::MaxFrames);
    if (frames <= 0) return nullptr;
    auto length = std::make_shared<TMoviePass>();
    length->Frames = frames;
    length->TicksBefore.reserve(static_cast<std::size_t>(frames));
    float accumulator = 0.0f;
    for (int32_t frame = 0; frame < frames; ++frame) {
        length->TicksBefore.push_back(length->Ticks);
        // The fractional remainder carries over to the next frame: with a step of 2.5, the
        // accumulator runs 2.5, 3.0, 2.5, which gives 2, 3 and 2 ticks.
        accumulator = (accumulator - std::trunc(accumulator)) + decoder.FrameStep;
        length->Ticks += std::max(1, static_cast<int>(accumulator));
    }
    return length;
}

}  // namespace

std::shared_ptr<const TMoviePass> TMoviePasses::Of(const std::string& name, uint8_t kind,
                                                   TTickRate rate) {
    if (kind != rkIMG && kind != rkAVI) return nullptr;
    std::error_code error;
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(name, error));
    if (error) return nullptr;
    const int64_t changed =
        std::filesystem::last_write_time(name, error).time_since_epoch().count();
    if (error) return nullptr;
    std::lock_guard lock(Lock_);
    TKept& kept = Kept_[{name, rate.TickMs()}];
    if (kept.Size != size || kept.Changed != changed) {
        kept.Length = kind == rkIMG ? MeasureImg(name, rate) : MeasureAvi(name, rate);
        kept.Size = size;
        kept.Changed = changed;
    }
    return kept.Length;
}

}  // namespace torvane
