// IMG movies in torvane-tool: files ending in ".img" play through TDecoderIMG.

#include <memory>

#include "decoders/DecoderIMG.h"
#include "tools/torvane-tool/ToolDecoders.h"

namespace torvane::tool {
namespace {

std::unique_ptr<TDecoderMovie> MakeImg(float engineRate) {
    return std::make_unique<TDecoderIMG>(engineRate);
}

std::string NoDetails(TDecoderMovie&, const TFrameSlot&) {
    return {};
}

const TDecoderKindRegistration Img({rkIMG, MakeImg, NoDetails});

}  // namespace
}  // namespace torvane::tool
