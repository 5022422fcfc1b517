#pragma once
// TTickPicture: what one tick puts on show, as a value. The engine fills it from the frame it
// takes and hands it to its picture listeners; the panel output, the show's front ends and the
// checks take it without knowing how a movie stores its frames.
//
// An IMG frame is the panel's colour codes with the table of colours the player shows them in
// (with or without gamma correction); an AVI frame is its picture at its own size as RGB rows.
// Pixels row by row, top row first. Plain value type; one thread at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/Panel.h"
#include "common/PictureTypes.h"

namespace torvane {

struct TTickPicture {
    enum class TKind : uint8_t { Img, Avi };

    TKind Kind = TKind::Img;
    // The full name of the movie the frame belongs to; null: not known (a frame from before a
    // restart of the sequence).
    std::shared_ptr<const std::string> Movie;
    int32_t Frame = 0;     // 1 = the first frame of a pass through the movie
    uint64_t DueTick = 0;  // the engine's tick at which it went on show, counted from 1

    // IMG: colour codes 0..63 and the colour shown for each code.
    std::array<uint8_t, PanelPixels> Codes{};
    std::array<std::array<uint8_t, 3>, PanelColours> Table{};
    // The part that changed since the frame before, in the picture's pixels (IMG and AVI).
    TRect32 Changed;

    // AVI: Width x Height pixels of red, green, blue.
    int32_t Width = PanelWidth;
    int32_t Height = PanelHeight;
    std::vector<uint8_t> Rgb;

    bool IsImg() const { return Kind == TKind::Img; }
    // The colour of the pixel at (x, y), either kind.
    std::array<uint8_t, 3> ColourAt(int32_t x, int32_t y) const {
        if (IsImg()) return Table[Codes[static_cast<std::size_t>(y) * PanelWidth + x] & 63];
        const std::size_t at = (static_cast<std::size_t>(y) * Width + x) * 3;
        return {Rgb[at], Rgb[at + 1], Rgb[at + 2]};
    }
};

}  // namespace torvane
