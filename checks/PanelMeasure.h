#pragma once
// Measures a decoded picture as the panel shows it. The picture is the panel picture value
// (common/TickPicture.h): an IMG frame's colour codes with their colours, or an AVI frame's RGB
// rows at its own size. The panel has 64 x 40 pixels; a
// picture of another size is fitted to it as the presentation stretches it: each panel pixel
// takes the mean light of the picture pixels it covers (a picture smaller than the panel gives
// each panel pixel the picture pixel it lies on).
//
// Colours: a channel's value v (0..255, the displayed colour) is taken as sRGB and turned into
// linear light, c = v / 255, c / 12.92 up to 0.04045, else ((c + 0.055) / 1.055)^2.4. Relative
// luminance, the red measure and the saturated-red test use linear light. A channel's panel level
// is the nearest of the panel's four levels (0, 85, 170, 255 on the sRGB scale) to the displayed
// value; for a mean of several pixels, the nearest to the sRGB value of that mean. An IMG frame's
// colour codes thereby give exactly their own levels, with or without gamma correction.
//
// Plain function object; no state between calls. Any thread.

#include <cstdint>

#include "checks/PanelLight.h"
#include "common/TickPicture.h"

namespace torvane {

class TPanelMeasure {
  public:
    // Fills `panel` from the picture. False (panel untouched) for an empty picture or an AVI
    // picture whose rows are missing.
    static bool Measure(const TTickPicture& picture, TPanelLight& panel);

    // Fills `panel` from linear light: red, green and blue 0..1 of each panel pixel, row by row,
    // top row first (TPanelLight::Pixels x 3 values).
    static void MeasureLinear(const float* rgb, TPanelLight& panel);

    // sRGB value 0..255 to linear light 0..1.
    static float Linear(uint8_t value);
};

}  // namespace torvane
