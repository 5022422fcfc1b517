#pragma once
// Lays the input's pictures on the tick grid and scales the ones that show to the panel, on a
// thread of its own, a few pictures ahead of the caller, which quantizes and assembles them. The
// input itself is decoded on a further thread (TDecodeAhead), so decoding, scaling and the
// caller's work overlap.
//
// Timing, as TMovieMaker describes it: picture i covers tick positions [tick(i), tick(i+1)),
// never going back; the last one its own length (else the length of the picture before); a
// single picture the still length. Each cover is cut to [start, end) and handed over in order;
// a cover outside the cut comes without a picture (for the progress).
//
// Threads: the constructor, Next and the destructor on the caller's thread; the source and the
// scaler are used only by the scaling thread. Blocking: Next waits for the next cover; the
// scaling thread waits while Depth covers are ready (media/Ahead.h). The destructor stops the
// thread (after the picture it is working on) and joins it. Ownership: owns the thread, the scaler
// and the scaled pictures; borrows the source, which must be open and outlive this object.

#include <array>
#include <cstdint>
#include <string>

#include "encoder/LinearPicture.h"
#include "encoder/PanelScaler.h"
#include "media/Ahead.h"

namespace torvane {

class TVideoSource;

class TScaleAhead {
  public:
    static constexpr size_t Depth = 4;

    // One picture's place on the tick grid.
    struct TCover {
        int64_t Start = 0, End = 0;  // the part inside the cut; End <= Start: none
        bool Shown() const { return End > Start; }
    };

    // fit, background: as TPanelScaler's. cutStart, cutEnd: the cut as tick positions; stillTicks:
    // a single picture's length. input: the input's name, quoted, for the messages.
    TScaleAhead(TVideoSource& source, TFit fit, std::array<uint8_t, 3> background, int64_t cutStart,
                int64_t cutEnd, int64_t stillTicks, std::string input);

    // The next cover and, when it is shown, its picture scaled to the panel (valid until the next
    // call); false after the last. Throws what decoding or scaling threw (TEncodeError), at the
    // place of the picture that failed. No cover at all: the input had no picture.
    bool Next(TCover& cover, const TLinearPicture*& picture);

  private:
    struct TScaled {
        TCover Cover;
        TLinearPicture Picture;
    };

    // On the scaling thread.
    void Run(TAhead<TScaled>& ahead);
    void Cover(TAhead<TScaled>& ahead, const AVFrame& frame, int64_t from, int64_t to);

    TVideoSource& Source_;
    TPanelScaler Scaler_;
    const int64_t CutStart_, CutEnd_, StillTicks_;
    const std::string Input_;
    int64_t LastLength_ = 2;  // scaling thread: ticks of the last picture whose length is known
    TAhead<TScaled> Ahead_;   // last: its thread uses the members above
};

}  // namespace torvane
