#pragma once
// Reads a frame source's pictures on a thread of its own, a few pictures ahead of the caller, so
// that decoding goes on while the caller works on the picture before (the encoder scales and
// quantizes it, the checks measure it).
//
// Threads: the constructor, Next and the destructor on the caller's thread; the source is used
// only by the reading thread from construction until the end of the stream, a failure or the
// destructor. Blocking: Next waits for the next picture; the reading thread waits while Depth
// pictures are ready (media/Ahead.h). The destructor stops the reading thread (after the picture
// it is decoding) and joins it. Ownership: owns the thread and the pictures handed over
// (references to the decoder's buffers); borrows the source, which must be open and outlive this
// object.

#include <cstdint>

#include "media/Ahead.h"
#include "media/FrameSource.h"
#include "platform/avi/AvHandles.h"

namespace torvane {

class TFrameAhead {
  public:
    static constexpr size_t Depth = 4;

    explicit TFrameAhead(TFrameSource& source);

    // As the source's Next, in the same order with the same values; the frame stays valid until
    // the next call. Throws what the source threw (after the pictures read before the failure).
    bool Next(const AVFrame*& frame, int64_t& tick, int64_t& length);

  private:
    struct TPicture {
        TFramePtr Frame;
        int64_t Tick = 0;
        int64_t Length = 0;
    };

    static void Read(TFrameSource& source, TAhead<TPicture>& ahead);

    TAhead<TPicture> Ahead_;
};

}  // namespace torvane
