#pragma once
// How the demo movies paint the panel in RGB: a colour dithered onto the panel's four even levels
// per channel, and a panel picture back as RGB bytes for the preview sheets.
// Plain functions; any thread.

#include <cstdint>
#include <vector>

#include "encoder/PanelPicture.h"

namespace torvane::gen {

// The colour code nearest to an RGB colour (channels 0..1), with ordered dithering at (x, y) so
// that smooth shades between the four levels come out as fine patterns.
uint8_t Dithered(float red, float green, float blue, int x, int y);

// The picture as RGB bytes without gamma correction (levels 0, 85, 170, 255), top row first.
std::vector<uint8_t> ToRgb(const TPanelPicture& picture);

}  // namespace torvane::gen
