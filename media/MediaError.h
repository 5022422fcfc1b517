#pragma once
// Why a media input could not be opened or read: a code for programs, the file it concerns and a
// plain reason for people; what() is the line for the user ("'name': reason"). Thrown by the
// media input (media/VideoInput.h) and its readers; callers above translate it into their own
// errors where they have them. Plain value type.

#include <string>

#include "common/TorvaneError.h"

namespace torvane {

class TMediaError : public TTorvaneError {
  public:
    enum TCode {
        NoSuchFile,     // no file of that name (nor a picture series)
        NotRegular,     // a folder, FIFO or device
        Refused,        // a member of the input that may not be read (named inside it)
        NotVideo,       // no format FFmpeg reads, or no pictures in a series
        NoVideoStream,  // a file without a video stream
        NoDecoder,      // a video this FFmpeg cannot decode
        OutOfMemory,
    };

    // avError: FFmpeg's error code behind it (a negative AVERROR), or 0.
    TMediaError(TCode code, const std::string& file, const std::string& reason, int avError = 0);

    TCode Code;
    std::string File;    // as named by the caller; empty when the error concerns no file
    std::string Reason;  // without the name
    int AvError;
};

}  // namespace torvane
