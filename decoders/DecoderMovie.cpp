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
    if (MovieRate > 0.0f) FrameStep = EngineRate / MovieRate;
    if (FrameStep < 1.0f) FrameStep = 1.0f;
}

}  // namespace torvane
