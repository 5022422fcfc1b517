#pragma once
// The plain words of a decoder's error: why a movie could not be opened or read, the reason a
// TDecodeError carries (decoders/DecodeError.h) into the detail text of the error box and the
// reports of names that could not be added. The box itself keeps the system's text and caption
// ("Bad IMG file", "#" and the code).
//
// Thread-safe: keeps no state; looks at the file system (the file's existence and kind).

#include <cstdint>
#include <string>

namespace torvane {

// One sentence: first what the file system says about the name (missing, not an ordinary file,
// not readable), otherwise what the decoder's code means for a movie of that kind (rkIMG: the IMG
// codes 1..10; rkAVI: the negative codes of the AVI file services).
std::string MovieErrorReason(const std::string& fileName, uint8_t kind, int32_t code);

}  // namespace torvane
