#pragma once
// Fits an AVI picture (RGB rows at the movie's own size) to the 64 x 40 panel the way the IMG
// encoder fits video (the whole picture, centred, black bars, averaged in linear light) and gives
// it as the panel frame's RGB values. One thread at a time; keeps its scaling context between
// frames.

#include "common/TickPicture.h"
#include "encoder/PanelScaler.h"
#include "output/PanelFrame.h"

namespace torvane {

class TAviFitter {
  public:
    TAviFitter();
    // Fills frame with RGB values; false when the picture cannot be converted (frame unchanged).
    bool Fit(const TTickPicture& picture, TPanelFrame& frame);

  private:
    TPanelScaler Scaler_;
    TFramePtr Frame_;
};

}  // namespace torvane
