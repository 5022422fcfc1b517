#pragma once
// A decoder's error as a value: the code the decoder gives (IMG: 1..10; AVI: a negative FFmpeg
// error), the movie's name as it was given to Open, and the reason in plain words
// (decoders/MovieErrorReason.h), taken when the error happened. Code 0 is the one error without a
// box: the decoder could not get memory of its own and opened nothing.
//
// Decoders show nothing: the programs turn the value into the system's error box, text "Bad IMG
// file", caption ErrorCaption(Code), with Detail() under it. Plain value type, any thread.

#include <cstdint>
#include <string>

namespace torvane {

struct TDecodeError {
    int32_t Code = 0;
    std::string File;
    std::string Reason;

    // The error of a movie of the given kind (rkIMG, rkAVI), its reason as the file system and the
    // code tell it now.
    static TDecodeError Of(const std::string& file, uint8_t kind, int32_t code);
    // The box's detail text: the file's full name, a line end and the reason; only the reason
    // when the name is empty.
    std::string Detail() const;

    bool operator==(const TDecodeError&) const = default;
};

// The caption of the error box for a code: "#" and the whole code in decimal (signed), never cut:
// a cut code names another error.
std::string ErrorCaption(int32_t code);

}  // namespace torvane
