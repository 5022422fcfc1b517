#pragma once
// Writes IMG movies (decoders/ImgFormat.h): frames of the 64 x 40 panel with their hold counts,
// encoded as chunks of run codes that repaint only what changed since the frame before, packed into
// blocks of whole frames. The first frame repaints every pixel, so a movie never shows what was on
// the panel before it, and the return from the last frame to the first is a full repaint too.
//
// Chunks are chosen by cost: a gap of unchanged pixels between two changed runs starts a new
// chunk only when the chunk's 5-byte header and the run codes on both sides are shorter than
// painting straight through the gap; a frame with more than 255 chunks joins the neighbours whose
// joining costs the fewest bytes until 255 remain.
//
// Frames are packed as they come: a frame goes into the current block unless it does not fit
// (65535 bytes at most) or the caller asks for a new block; a frame never spans two blocks.
// Single-threaded; plain value type. Keeps the encoded bytes (at most the 255 blocks of a file),
// not the pictures.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "decoders/ImgFormat.h"
#include "encoder/PanelPicture.h"

namespace torvane {

class TImgEncoder {
  public:
    // Adds a frame painted over the one added before; hold: ticks on show, 1..255 (0 throws
    // std::invalid_argument). newBlock: the frame starts a new block (ignored for the first).
    // Returns false, and adds nothing, when the frame would need a 256th block.
    bool AddFrame(const TPanelPicture& picture, uint8_t hold, bool newBlock = false);

    int Frames() const { return static_cast<int>(Frames_.size()); }
    int Blocks() const { return static_cast<int>(BlockStarts_.size()); }
    // The size of the file Finish() writes.
    std::size_t FileBytes() const;

    // The whole file with the blocks as AddFrame packed them. Throws std::runtime_error when
    // there is no frame.
    std::vector<uint8_t> Finish() const;
    // The whole file with the frames spread over about blockCount blocks of about equal size
    // (never more than 255, none larger than 65535 bytes; new-block requests are ignored).
    // Throws std::runtime_error when the frames do not fit.
    std::vector<uint8_t> Finish(int blockCount) const;

    // The chunks of one frame painted over previous (or over anything when previous is null).
    static std::vector<uint8_t> EncodeFrame(const TPanelPicture* previous,
                                            const TPanelPicture& picture, uint8_t hold);
    // Run codes painting picture's pixels [from, to).
    static void EncodeRuns(const TPanelPicture& picture, int from, int to,
                           std::vector<uint8_t>& out);
    // The number of bytes EncodeRuns writes for a run of n pixels of one colour.
    static std::size_t RunCost(int n);

  private:
    std::vector<std::vector<uint8_t>> Frames_;  // each frame's chunks
    std::vector<std::size_t> BlockStarts_;      // the first frame of each block
    std::size_t BlockBytes_ = 0;                // bytes in the last block
    std::size_t DataBytes_ = 0;                 // bytes of all frames
    std::optional<TPanelPicture> Last_;
};

}  // namespace torvane
