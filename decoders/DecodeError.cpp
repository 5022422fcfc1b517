/*
 * Builds a decoder error from file, kind and code with its reason looked up at once, and formats
 * the error box's detail and caption text.
 */
#include "decoders/DecodeError.h"

#include "decoders/MovieErrorReason.h"
#include "platform/FileProblem.h"

namespace torvane {

TDecodeError TDecodeError::Of(const std::string& file, uint8_t kind, int32_t code) {
    return {code, file, MovieErrorReason(file, kind, code)};
}

std::string TDecodeError::Detail() const {
    if (File.empty()) return Reason;
    return FullFileName(File) + "\n" + Reason;
}

std::string ErrorCaption(int32_t code) {
    return "#" + std::to_string(code);
}

}  // namespace torvane
