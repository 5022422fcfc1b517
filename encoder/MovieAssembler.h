#pragma once
// Lays panel pictures on the tick grid and hands them to the IMG encoder: consecutive equal
// pictures merge into one longer hold, a hold above 255 goes on in further frames that paint
// nothing, and with a block length set, the first frame at or after every multiple of it starts a
// new block. Once a frame no longer fits into the file (255 blocks), nothing more is taken and
// FittingTicks says how far the movie got.
// Single-threaded; plain value type.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "encoder/ImgEncoder.h"
#include "encoder/PanelPicture.h"

namespace torvane {

class TMovieAssembler {
  public:
    // Called for every frame given to the encoder, with its hold count.
    using TFrameSink = std::function<void(const TPanelPicture& picture, uint8_t hold)>;

    // blockTicks: ticks between block starts; 0 packs blocks full.
    explicit TMovieAssembler(double blockTicks = 0, TFrameSink sink = {});

    // A picture on show for ticks more ticks (0 adds nothing). False once the movie no longer
    // fits.
    bool Add(const TPanelPicture& picture, int64_t ticks);
    // Hands over the picture still held back; false when it does not fit.
    bool Flush();

    bool Fits() const { return Fits_; }
    // Ticks handed to the encoder (all of them when the movie fits).
    int64_t FittingTicks() const { return Position_; }
    const TImgEncoder& Encoder() const { return Encoder_; }

  private:
    double BlockTicks_;
    TFrameSink Sink_;
    TImgEncoder Encoder_;
    std::optional<TPanelPicture> Pending_;
    int64_t PendingTicks_ = 0;
    int64_t Position_ = 0;  // ticks already handed over
    double NextBlock_ = 0;  // tick position at which the next block starts
    bool Fits_ = true;
};

}  // namespace torvane
