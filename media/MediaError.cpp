/*
 * Builds the user's line from file and reason: "'name': reason", or the reason alone when no file
 * is named.
 */
#include "media/MediaError.h"

namespace torvane {
namespace {

std::string Line(const std::string& file, const std::string& reason) {
    return file.empty() ? reason : "'" + file + "': " + reason;
}

}  // namespace

TMediaError::TMediaError(TCode code, const std::string& file, const std::string& reason,
                         int avError)
    : TTorvaneError(Line(file, reason)), Code(code), File(file), Reason(reason), AvError(avError) {}

}  // namespace torvane
