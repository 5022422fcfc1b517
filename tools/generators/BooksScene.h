#pragma once
// The background picture's scene: an evening street with a bookshop building whose roof carries
// the 64 x 40 display panel. Drawn in true colour; books_gen reduces it to the picture's palette.

#include "common/Panel.h"
#include "tools/generators/RgbCanvas.h"

namespace torvane::gen {

constexpr int kBooksWidth = 320;
constexpr int kBooksHeight = 200;
constexpr int kPanelLeft = 168;  // the panel's place in the picture, 64 x 40 pixels
constexpr int kPanelTop = 30;
constexpr int kPanelWidth = PanelWidth;
constexpr int kPanelHeight = PanelHeight;

// The scene at kBooksWidth x kBooksHeight.
TRgbCanvas PaintBooksScene();

}  // namespace torvane::gen
