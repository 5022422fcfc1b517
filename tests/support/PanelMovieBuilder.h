#pragma once
// Builds IMG movies of whole-panel pictures for tests and benchmarks: each frame paints the full
// 64 x 40 panel, the top rows in one colour code and the rest in another, and is held for a
// number of ticks. Blocks are started as they fill.

#include <cstdint>

#include "tests/support/ImgBuilder.h"

namespace torvane::test {

// Colour codes: red level in bits 0-1, green 2-3, blue 4-5.
constexpr uint8_t PanelColour(int red, int green, int blue) {
    return static_cast<uint8_t>(red | green << 2 | blue << 4);
}

class TPanelMovieBuilder {
  public:
    // The whole panel in one colour for `hold` ticks (1..255).
    TPanelMovieBuilder& Fill(uint8_t colour, uint8_t hold);
    // The top `rows` rows (0..40) in `top`, the others in `rest`.
    TPanelMovieBuilder& Split(int rows, uint8_t top, uint8_t rest, uint8_t hold);
    // Repeats the frames added since `from` (a FrameCount() taken before) `times` more times.
    TPanelMovieBuilder& Repeat(int from, int times);
    int FrameCount() const { return static_cast<int>(Frames_.size()); }
    TBytes Bytes() const;

  private:
    struct TFrame {
        int Rows;
        uint8_t Top, Rest, Hold;
    };
    std::vector<TFrame> Frames_;
};

}  // namespace torvane::test
