#pragma once
// The wiring test picture: each corner a different colour (top left red, top right green, bottom
// left blue, bottom right white, 4 x 4 pixels each) and a white line on one row, which walks
// down the rows step by step. Plain function.

#include "output/PanelFrame.h"

namespace torvane {

// The picture at the given step; the line is on row step % PanelHeight.
TPanelFrame TestPatternFrame(int step);

}  // namespace torvane
