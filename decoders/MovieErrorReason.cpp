/*
 * Turns a decoder's error code into one sentence for the user. FileProblem's finding about the
 * file name wins; otherwise rkAVI codes go through AviReason and every other kind through
 * ImgReason. Codes neither helper knows fall back to a sentence that quotes the number.
 */
#include "decoders/MovieErrorReason.h"

#include <cerrno>
#include <cstring>

#include "common/MovieKind.h"
#include "platform/FileProblem.h"

namespace torvane {
namespace {

constexpr int32_t InvalidDataError = -1094995529;  // FFmpeg's AVERROR_INVALIDDATA

std::string ImgReason(int32_t code) {
    switch (code) {
        case 1:
            return "The file cannot be opened.";
        case 3:
            return "Its first byte, the number of blocks, cannot be read.";
        case 4:
            return "The file is empty.";
        case 5:
            return "It holds no blocks: it is not an IMG movie.";
        case 7:
            return "The file ends inside a block's size field: it is cut short or not an IMG "
                   "movie.";
        case 8:
            return "There is not enough memory for a block of the movie.";
        case 9:
            return "A block has the size 0: the file is damaged or not an IMG movie.";
        case 10:
            return "The file ends before a block's data does: it is cut short or not an IMG "
                   "movie.";
        // Codes with no case here, such as 2 or 6, get the generic sentence with the number.
        default:
            return "The IMG movie cannot be read (error " + std::to_string(code) + ").";
    }
}

std::string AviReason(int32_t code) {
    if (code == InvalidDataError) return "It is not an AVI file, or the file is damaged.";
    if (code == -ENOENT) return "The file does not exist.";
    if (code == -EFBIG) return "Its pictures are larger than the player can draw.";
    // Negative codes from -1 to -4095 are read as negated errno values; for example -EACCES gives
    // "The AVI file cannot be read: " followed by strerror(EACCES) and a full stop.
    if (code < 0 && code > -4096)
        return std::string("The AVI file cannot be read: ") + std::strerror(-code) + ".";
    return "The AVI file cannot be read (error " + std::to_string(code) + ").";
}

}  // namespace

std::string MovieErrorReason(const std::string& fileName, uint8_t kind, int32_t code) {
    if (std::string reason = FileProblem(fileName); !reason.empty()) return reason;
    // Any kind other than rkAVI is read as IMG.
    return kind == rkAVI ? AviReason(code) : ImgReason(code);
}

}  // namespace torvane
