#include "platform/avi/AvErrorText.h"

extern "C" {
#include <libavutil/error.h>
}

namespace torvane {

std::string AvErrorText(int code) {
    // Larger than AV_ERROR_MAX_STRING_SIZE: a system's text for an errno is never cut either.
    char text[256] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace torvane
