#pragma once
// The mapping from the scene's logical coordinates (picture or frame pixels) to the window's
// device pixels: one scale for both axes, s = min(client width / logical width, client height /
// logical height), origin at the client area's top-left corner, device points rounded to whole
// pixels. The identity map leaves coordinates as they are (stretching off).

#include "common/PictureTypes.h"

namespace torvane {

class TIsotropicMap {
  public:
    TIsotropicMap() = default;  // the identity
    TIsotropicMap(int logicalWidth, int logicalHeight, int clientWidth, int clientHeight);

    double Scale() const { return Scale_; }
    TRect32 ToDevice(const TRect32& logical) const;
    // The logical rectangle that covers the device rectangle (widened to whole logical pixels).
    TRect32 ToLogical(const TRect32& device) const;

  private:
    double Scale_ = 1.0;
};

}  // namespace torvane
