#pragma once
// TFrameIterator: one movie played through a decoder frame by frame, as the engine's reader and
// window play it but without a ring, a timer or a window. Next reads ahead, prepares the next
// frame and commits it into the iterator's own slot (frame number, hold count, flags; an IMG
// frame's pixels); the frame's picture and sound stay with the decoder until the iterator
// releases the slot (its sound taken and dropped), which it does before the next frame, at Open
// and when it goes. The checks, torvane-tool, the fuzzers and the benchmarks play movies this way.
//
// Errors are values: Open's result, and Error() once Next gave false because a read error closed
// the movie. Nothing is shown.
//
// Threads: one at a time; nothing else uses the decoder meanwhile. Not copyable.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/FrameSlot.h"
#include "common/PictureTypes.h"
#include "common/TickPicture.h"
#include "common/WaveTypes.h"
#include "decoders/DecodeResult.h"
#include "decoders/DecoderMovie.h"

namespace torvane {

class TFrameIterator {
  public:
    // Attempts in a row at the next frame before Next gives up while the movie stays open: the
    // AVI decoder passes a frame over after TDecoderAVI::MaxFetchAttempts failed fetches, and a
    // frame that found no memory is simply asked for again.
    static constexpr int MaxAttempts = 8;
    // The slot the iterator commits into: the one the engine fills first.
    static constexpr int32_t SlotIndex = RingSlots - 1;

    struct TPicture {
        const TBitmapInfoHeader* Header = nullptr;  // null: the frame has no picture
        const uint8_t* Rows = nullptr;  // bottom row first; null: after the header's colour table
    };
    struct TSound {
        const TWaveFormatEx* Format = nullptr;  // the format to open the output with; null: none
        TWaveBlock* Block = nullptr;            // null: no sound for this frame
    };

    // Plays through decoder, which outlives the iterator; its settings (gamma, file buffering)
    // are the caller's.
    explicit TFrameIterator(TDecoderMovie& decoder);
    // Plays through a decoder of its own.
    explicit TFrameIterator(std::unique_ptr<TDecoderMovie> decoder);
    ~TFrameIterator();
    TFrameIterator(const TFrameIterator&) = delete;
    TFrameIterator& operator=(const TFrameIterator&) = delete;

    // Releases the frame held and opens the movie (maxBlocks as TDecoderMovie::Open).
    TDecodeResult Open(const std::string& fileName, int32_t maxBlocks = 0);
    // Releases the frame held, then holds the next one. False when none can be prepared: the
    // movie is closed (Error() tells why when a read error closed it) or its data is not there.
    bool Next();
    // Gives the frame held back to the decoder; harmless when none is held.
    void Release();

    // The frame held, from a true Next until Release: FrameNumber, HoldCount, Flags and, for IMG,
    // the pixels (PixelBuffer, bottom row first).
    const TFrameSlot& Slot() const { return Slot_; }
    // The movie starts again after the frame held (its pass ends with it).
    bool PassEnds() const { return PassEnds_; }
    TPicture Picture() const;
    // The frame held as the panel picture value (codes and colours, or RGB rows); false when it
    // has no picture (the value is then unchanged). The value's buffers are reused.
    bool Picture(TTickPicture& picture) const;
    TSound Sound() const;
    // The share of the present pass read so far, 0..1.
    double Progress() const { return Decoder_.PassProgress(); }
    // The error that ended the movie (Open's or a read error while playing); empty when none.
    const std::optional<TDecodeError>& Error() const { return Error_; }
    TDecoderMovie& Decoder() const { return Decoder_; }

  private:
    std::unique_ptr<TDecoderMovie> Owned_;
    TDecoderMovie& Decoder_;
    std::array<uint8_t, FramePixels> Pixels_{};
    TFrameSlot Slot_;
    bool Held_ = false;
    bool PassEnds_ = false;
    std::optional<TDecodeError> Error_;
};

}  // namespace torvane
