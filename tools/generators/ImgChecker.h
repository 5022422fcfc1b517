#pragma once
// Reads an IMG movie strictly and says whether it is well formed: a block count of 1..255, every
// block present with 1..65535 bytes of whole frames, every chunk inside its block, every frame
// ended by a nonzero end byte within 255 chunks, no run painting past the last pixel, no bytes
// after the last block, and a first frame that paints every pixel. Decodes the frames on the way.
// Single-threaded; stateless.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "encoder/PanelPicture.h"

namespace torvane::gen {

struct TImgReport {
    bool Ok = false;
    std::string Error;  // what is wrong, with the block and offset; empty when Ok
    std::vector<std::size_t> BlockSizes;
    std::vector<int> BlockFrames;  // frames in each block
    std::vector<TPanelPicture> Frames;
    std::vector<uint8_t> Holds;
    int Ticks() const;
};

class TImgChecker {
  public:
    static TImgReport Check(const std::vector<uint8_t>& file);
};

}  // namespace torvane::gen
