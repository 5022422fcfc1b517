#include "decoders/DecoderMovie.h"

#include "decoders/MovieErrorReason.h"
#include "platform/MessageBoxService.h"
#include "resources/StringTable.h"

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

void TDecoderMovie::ReportError(int32_t code) {
    if (code == 0) return;
    Close();
    ShowBox(strings::BadImgFile, ErrorCaption(code), MB_OK | MB_ICONERROR,
            MovieErrorDetail(MovieName, Kind, code));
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

std::string ErrorCaption(int32_t code) {
    return "#" + std::to_string(code);
}

}  // namespace torvane
