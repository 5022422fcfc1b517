#pragma once
// The encoder's input read a few pictures ahead on a thread of its own (media/FrameAhead.h), so
// that decoding goes on while the caller scales and quantizes the picture before. Its errors are
// the encoder's (TEncodeError).
//
// Threads, blocking and ownership as TFrameAhead: constructor, Next and destructor on the
// caller's thread; borrows the source, which must be open and outlive this object.

#include <cstdint>

#include "media/FrameAhead.h"

namespace torvane {

class TVideoSource;

class TDecodeAhead {
  public:
    explicit TDecodeAhead(TVideoSource& source);

    // As TVideoSource::Next, in the same order with the same values; the frame stays valid until
    // the next call. Throws what the source threw (after the pictures read before the failure).
    bool Next(const AVFrame*& frame, int64_t& tick, int64_t& length);

  private:
    TFrameAhead Ahead_;
};

}  // namespace torvane
