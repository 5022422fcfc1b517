#pragma once
// Reads an IMG file back through the player's own decoder, one pass, and gives each frame's
// picture as colour codes and its hold count; also splits a file into its blocks and frames, to
// check the layout the encoder chose.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/FrameSlot.h"
#include "decoders/DecoderIMG.h"
#include "encoder/PanelPicture.h"
#include "tests/support/RecordingMessageBox.h"

namespace torvane::test {

struct TShownFrame {
    TPanelPicture Picture;
    int Hold = 0;
    bool operator==(const TShownFrame&) const = default;
};

inline std::vector<TShownFrame> ReadBack(const std::string& path) {
    TRecordingMessageBox boxes;
    TDecoderIMG decoder(50.0f);
    if (!decoder.Open(path, 0)) throw std::runtime_error("cannot open " + path);
    std::vector<uint8_t> pixels(FramePixels);
    TFrameSlot slot;
    slot.PixelBuffer = pixels.data();
    std::vector<TShownFrame> frames;
    for (;;) {
        if (!decoder.PrepareFrame(0)) throw std::runtime_error("decoder stopped");
        const bool last = decoder.CommitFrame(slot);
        TShownFrame frame;
        for (int y = 0; y < kPanelRows; ++y)
            for (int x = 0; x < kPanelColumns; ++x)
                frame.Picture.Set(x, y, pixels[(kPanelRows - 1 - y) * kPanelColumns + x] - 192);
        frame.Hold = slot.HoldCount;
        frames.push_back(frame);
        if (last) return frames;
    }
}

// The layout of a file: for each block, the byte size of each of its frames and the number of
// chunks in each.
struct TFileLayout {
    std::vector<std::vector<int>> FrameBytes;
    std::vector<std::vector<int>> FrameChunks;
    std::size_t Blocks() const { return FrameBytes.size(); }
};

inline TFileLayout Layout(const std::vector<uint8_t>& file) {
    TFileLayout layout;
    std::size_t at = 1;
    for (int b = 0; b < file.at(0); ++b) {
        const std::size_t size = file.at(at) | file.at(at + 1) << 8;
        std::size_t p = at + 2;
        const std::size_t end = p + size;
        layout.FrameBytes.emplace_back();
        layout.FrameChunks.emplace_back();
        while (p < end) {
            const std::size_t start = p;
            int chunks = 0;
            for (;;) {
                const uint8_t endByte = file.at(p);
                const std::size_t length = file.at(p + 3) | file.at(p + 4) << 8;
                p += 5 + length;
                ++chunks;
                if (endByte != 0) break;
            }
            if (p > end) throw std::runtime_error("a frame spans two blocks");
            layout.FrameBytes.back().push_back(static_cast<int>(p - start));
            layout.FrameChunks.back().push_back(chunks);
        }
        at = end;
    }
    if (at != file.size()) throw std::runtime_error("bytes after the last block");
    return layout;
}

}  // namespace torvane::test
