/*
 * Shared behaviour of movie decoders: the sound defaults (none), frame skipping built on
 * PrepareFrame and CommitFrame, the closing and keeping of errors at open and while playing, and
 * the frame-step derivation.
 */
#include "decoders/DecoderMovie.h"

namespace torvane {

TDecoderMovie::TDecoderMovie(float engineRate) {
    SetFrameRate(engineRate);
}

void TDecoderMovie::GetSound(const TWaveFormatEx*& format, TWaveBlock*& block, const TFrameSlot&) {
    format = nullptr;
    block = nullptr;
}

TWaveBlockPtr TDecoderMovie::SoundTaken(const TFrameSlot&) {
    return nullptr;
}

int32_t TDecoderMovie::SoundSample(const TFrameSlot&) {
    return -1;
}

void TDecoderMovie::ReleaseFrame(const TFrameSlot&) {}

int32_t TDecoderMovie::SkipFrames(int32_t count) {
    // A slot of no ring: the commit keeps nothing for it (no pixels, no slot entry).
    TFrameSlot scratch;
    scratch.SlotIndex = -1;
    scratch.PixelBuffer = nullptr;
    constexpr int MaxAttempts = 8;  // a frame that found no memory is asked for again
    int32_t skipped = 0;
    while (skipped < count && IsOpen()) {
        int attempts = 0;
        // Up to 8 tries per frame; the loop also ends as soon as a read error closes the movie.
        while (!PrepareFrame(0) && IsOpen() && ++attempts < MaxAttempts) {
        }
        if (!FramePrepared) break;
        const bool restarted = CommitFrame(scratch);
        ReleaseFrame(scratch);
        ++skipped;
        // The frame that ends the pass is counted, then skipping stops: with count 5 and a pass
        // ending at the third frame, 3 is returned.
        if (restarted) break;
    }
    return skipped;
}

void TDecoderMovie::BeginOpen(const std::string& fileName) {
    Close();
    PlayError_.reset();
    FileName_ = fileName;
}

TDecodeResult TDecoderMovie::OpenResult(int32_t code) {
    if (code == 0) return {};
    Close();
    return ErrorOf(code);
}

void TDecoderMovie::FailPlaying(int32_t code) {
    if (code == 0) return;
    Close();
    PlayError_ = ErrorOf(code);
}

TDecodeError TDecoderMovie::ErrorOf(int32_t code) const {
    return TDecodeError::Of(FileName_, Kind, code);
}

bool TDecoderMovie::ToggleGamma() {
    GammaCorrection = !GammaCorrection;
    return GammaCorrection;
}

void TDecoderMovie::SetFrameRate(float engineRate) {
    EngineRate = engineRate;
    // A MovieRate of 0 or less leaves FrameStep as it was; engine 60 and movie 15 give 4.
    if (MovieRate > 0.0f) FrameStep = EngineRate / MovieRate;
    // Engine 60 and movie 120 give 0.5, raised to 1.
    if (FrameStep < 1.0f) FrameStep = 1.0f;
}

}  // namespace torvane
