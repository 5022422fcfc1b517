#pragma once
// A source of decoded pictures with their times, read one after the other: what TFrameAhead
// (media/FrameAhead.h) reads on its thread. Implementations say their thread contract; the
// interface itself has none.

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

namespace torvane {

class TFrameSource {
  public:
    virtual ~TFrameSource() = default;
    // The next picture, its start and its length in the source's own units (0: unknown); false
    // at the end. The frame stays valid until the next call. May throw (TMediaError or the
    // implementation's own error type), which ends the stream.
    virtual bool Next(const AVFrame*& frame, int64_t& tick, int64_t& length) = 0;
};

}  // namespace torvane
