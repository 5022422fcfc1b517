/*
 * Maps panel frames onto DMX universes. The constructor works out once which panel pixel sits at
 * each position along the wired chain, and builds a brightness-limit table. Render uses both
 * tables, together with the configured colour order and optional levels, to fill the channels 512
 * per universe. The text helpers give the URL spellings of colour order, wiring and start corner.
 */
#include "output/PixelMap.h"

#include <algorithm>
#include <cstring>

namespace torvane {

int TPixelMapConfig::ChannelsIn(int universe) const {
    // Each universe holds PixelsPerUniverse pixels, except the last, which holds only the pixels
    // left over; a universe that starts past the panel holds none.
    const int first = universe * PixelsPerUniverse;
    const int pixels = std::min(PixelsPerUniverse, PanelPixels - first);
    return pixels > 0 ? pixels * 3 : 0;
}

std::string OrderText(const std::array<uint8_t, 3>& order) {
    std::string text;
    // Each order entry picks red, green or blue by its value modulo 3.
    for (uint8_t colour : order) text += "rgb"[colour % 3];
    return text;
}

std::string WiringText(TWiring wiring, bool serpentine) {
    std::string text = serpentine ? "serpentine-" : "";
    return text + (wiring == TWiring::Rows ? "rows" : "columns");
}

std::string CornerText(TCorner corner) {
    switch (corner) {
        case TCorner::TopLeft:
            return "top-left";
        case TCorner::TopRight:
            return "top-right";
        case TCorner::BottomLeft:
            return "bottom-left";
        case TCorner::BottomRight:
            return "bottom-right";
    }
    return "top-left";
}

int TPixelMap::WiredPixel(const TPixelMapConfig& config, int position) {
    const bool rows = config.Wiring == TWiring::Rows;
    const int lineLength = rows ? PanelWidth : PanelHeight;
    const int line = position / lineLength;
    int along = position % lineLength;
    // Serpentine wiring runs every second line backwards, so row 1 goes from right to left.
    if (config.Serpentine && line % 2 == 1) along = lineLength - 1 - along;
    int x = rows ? along : line;
    int y = rows ? line : along;
    // The start corner mirrors the position: starting on the right flips x, and starting at the
    // bottom flips y.
    if (config.Start == TCorner::TopRight || config.Start == TCorner::BottomRight)
        x = PanelWidth - 1 - x;
    if (config.Start == TCorner::BottomLeft || config.Start == TCorner::BottomRight)
        y = PanelHeight - 1 - y;
    return y * PanelWidth + x;
}

TPixelMap::TPixelMap(const TPixelMapConfig& config) : Config_(config) {
    Chain_.resize(PanelPixels);
    for (int i = 0; i < PanelPixels; ++i) Chain_[i] = WiredPixel(config, i);
    for (int v = 0; v < 256; ++v)
        Limit_[v] = static_cast<uint8_t>((v * config.LimitPercent + 50) / 100);
}

void TPixelMap::Render(const TPanelFrame& frame, uint8_t* out) const {
    // Channels past the last pixel in the final universe stay 0.
    std::memset(out, 0, static_cast<std::size_t>(Universes()) * 512);
    std::array<std::array<uint8_t, 3>, PanelColours> codeColours;
    if (frame.Coded) {
        for (int code = 0; code < PanelColours; ++code) {
            for (int c = 0; c < 3; ++c) {
                // Each two-bit field of the code picks a level from 0 to 3: code 0b100111 gives
                // red 3, green 1 and blue 2.
                const int level = (code >> (2 * c)) & 3;
                // Configured levels take the place of the colours the player displays.
                codeColours[code][c] =
                    Config_.Levels ? (*Config_.Levels)[level] : frame.Displayed[code][c];
            }
        }
    }
    const int perUniverse = Config_.PixelsPerUniverse;
    for (int i = 0; i < PanelPixels; ++i) {
        const int pixel = Chain_[i];
        const uint8_t* rgb = frame.Coded ? codeColours[frame.Codes[pixel]].data()
                                         : &frame.Rgb[static_cast<std::size_t>(pixel) * 3];
        // Pixel i of the chain lands in universe i / perUniverse, at 3 channels per pixel from the
        // start of that universe's 512.
        uint8_t* channel = out + (i / perUniverse) * 512 + (i % perUniverse) * 3;
        // Order[c] picks the colour that feeds output channel c, so order grb puts green first.
        for (int c = 0; c < 3; ++c) channel[c] = Limit_[rgb[Config_.Order[c]]];
    }
}

}  // namespace torvane
