#pragma once
// The mean linear light of each of the panel's 64 x 40 cells in a decoded picture, the picture
// stretched to the panel's shape: each cell takes the mean of the picture pixels it covers, each
// pixel's channels turned into linear light by the sRGB curve from their 16-bit RGB values.
//
// The 16-bit values are those FFmpeg's converter (libswscale, point sampling, accurate rounding)
// gives with the picture's own colour matrix and range: 8-bit 4:2:0, 4:2:2, 4:4:4 and 4:1:1
// pictures made of whole chroma blocks are computed here from the planes through tables that
// follow the converter's fixed-point steps (equal to the bit), with no copy of the picture; any
// other picture is converted by libswscale to packed 16-bit RGB first.
//
// Colour matrix: the picture's own (BT.709, BT.601, SMPTE 240M, FCC, BT.2020); unstated: BT.709
// from 720 rows up, else BT.601. Range: the picture's own; unstated: full for the JPEG pixel
// formats, else limited.
//
// Single-threaded; owns its tables and its converter.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "checks/PanelLight.h"
#include "platform/avi/AvHandles.h"

namespace torvane {

class TCellLight {
  public:
    // Three floats a cell (red, green, blue), cells row by row.
    using TCells = std::array<float, TPanelLight::Pixels * 3>;

    TCellLight();
    ~TCellLight();

    // False when the picture cannot be converted (an empty picture, a format libswscale does
    // not take); the cells are then left as they were.
    bool Measure(const AVFrame& frame, TCells& cells);

  private:
    struct TYuvTables;
    bool MeasureYuv8(const AVFrame& frame, TCells& cells);
    bool MeasureConverted(const AVFrame& frame, TCells& cells);
    const TYuvTables& Tables(int space, bool fullRange);

    std::unique_ptr<TYuvTables> Yuv_;
    TSwsContextPtr Sws_;
    int SwsWidth_ = 0, SwsHeight_ = 0, SwsFormat_ = -1, SwsSpace_ = -1, SwsRange_ = -1;
    std::vector<uint16_t> Rgb_;  // a converted picture, 3 channels a pixel
    // Per chroma sample of the row being measured: its red and blue table rows, its green part.
    std::vector<const float*> ChromaRed_, ChromaBlue_;
    std::vector<int64_t> ChromaGreen_;
};

}  // namespace torvane
