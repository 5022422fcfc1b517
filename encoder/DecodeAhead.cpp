/*
 * Wraps a TFrameAhead over a TVideoSource, rethrowing any TMediaError from Next as a TEncodeError
 * of kind Failed with the same message.
 */
#include "encoder/DecodeAhead.h"

#include "encoder/EncodeError.h"
#include "encoder/VideoSource.h"
#include "media/MediaError.h"

namespace torvane {

TDecodeAhead::TDecodeAhead(TVideoSource& source) : Ahead_(source) {}

bool TDecodeAhead::Next(const AVFrame*& frame, int64_t& tick, int64_t& length) {
    try {
        return Ahead_.Next(frame, tick, length);
    } catch (const TMediaError& error) {  // the reading thread's own failure
        throw TEncodeError(TEncodeError::Failed, error.what());
    }
}

}  // namespace torvane
