/*
 * Wraps the timed video so that its media errors reach callers as TEncodeError. Running out of
 * memory becomes Failed and any other code becomes BadInput, with the message kept.
 */
#include "encoder/VideoSource.h"

#include "encoder/EncodeError.h"
#include "media/MediaError.h"

namespace torvane {
namespace {

[[noreturn]] void Rethrow(const TMediaError& error) {
    throw TEncodeError(
        error.Code == TMediaError::OutOfMemory ? TEncodeError::Failed : TEncodeError::BadInput,
        error.what());
}

}  // namespace

void TVideoSource::Open(const std::string& name, double seriesRate, double start,
                        AVRational tickRate) {
    try {
        Video_.Open(name, seriesRate, start, tickRate);
    } catch (const TMediaError& error) {
        Rethrow(error);
    }
}

bool TVideoSource::Next(const AVFrame*& frame, int64_t& tick, int64_t& length) {
    try {
        // A failure inside the decode step comes out here as TEncodeError, through Rethrow.
        return Video_.Next(frame, tick, length);
    } catch (const TMediaError& error) {
        Rethrow(error);
    }
}

}  // namespace torvane
