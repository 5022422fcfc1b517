#pragma once
// The frames of the demo IMG movies, each a loop of a few seconds for the 64 x 40 panel.

#include <cstdint>
#include <vector>

#include "encoder/PanelPicture.h"

namespace torvane::gen {

struct TMovieFrame {
    TPanelPicture Picture;
    uint8_t Hold;  // ticks of 20 ms
};

// "TORVANE" typed letter by letter over an evening sky, a shine across it, then running text.
std::vector<TMovieFrame> MakeTitleMovie();
// A plasma whose colour ramp walks through all 64 panel colours.
std::vector<TMovieFrame> MakePlasmaMovie();
// A countdown, then a shaded ball bouncing across a tiled floor.
std::vector<TMovieFrame> MakeBallMovie();

}  // namespace torvane::gen
