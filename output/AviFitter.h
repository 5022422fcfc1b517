#pragma once
// Fits a captured AVI bitmap to the 64 x 40 panel the way the IMG encoder fits video (the whole
// picture, centred, black bars, averaged in linear light) and gives it as RGB values. Sender
// thread only; keeps its scaling context between frames.

#include "encoder/PanelScaler.h"
#include "output/CapturedPicture.h"

namespace torvane {

class TAviFitter {
  public:
    TAviFitter();
    // Fills picture.Frame with RGB values; false when the bitmap cannot be converted.
    bool Fit(TCapturedPicture& picture);

  private:
    TPanelScaler Scaler_;
    TFramePtr Frame_;
    std::array<uint32_t, 256> Palette_{};
};

}  // namespace torvane
