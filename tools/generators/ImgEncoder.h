#pragma once
// Writes IMG movies: frames of the 64 x 40 panel with their hold counts, encoded as chunks of run
// codes that repaint only what changed since the frame before, packed into blocks of whole
// frames. The first frame repaints every pixel, so a movie never shows what was on the panel
// before it, and the return from the last frame to the first is a full repaint too.
// Single-threaded; plain value type.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/generators/PanelPicture.h"

namespace torvane::gen {

constexpr std::size_t kMaxBlockBytes = 65535;
constexpr int kMaxBlocks = 255;
constexpr int kMaxChunks = 255;

class TImgEncoder {
  public:
    // hold: ticks of 20 ms the frame stays on show, 1..255.
    void AddFrame(const TPanelPicture& picture, uint8_t hold);

    // The whole file, its frames packed into about blockCount blocks (never more than 255, none
    // larger than 65535 bytes). Throws std::runtime_error when the frames do not fit.
    std::vector<uint8_t> Finish(int blockCount) const;

    // The chunks of one frame painted over previous (or over anything when previous is null).
    static std::vector<uint8_t> EncodeFrame(const TPanelPicture* previous,
                                            const TPanelPicture& picture, uint8_t hold);
    // Run codes painting picture's pixels [from, to).
    static void EncodeRuns(const TPanelPicture& picture, int from, int to,
                           std::vector<uint8_t>& out);

  private:
    std::vector<TPanelPicture> Pictures_;
    std::vector<uint8_t> Holds_;
};

}  // namespace torvane::gen
