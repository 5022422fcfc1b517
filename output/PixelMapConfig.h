#pragma once
// How the panel's pixels are laid onto DMX channels: pixels per universe, channel order,
// the wiring (rows or columns, straight or serpentine, from which corner), the level table of the
// four panel levels and the brightness limit. Plain value type.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/Panel.h"

namespace torvane {

enum class TWiring { Rows, Columns };
enum class TCorner { TopLeft, TopRight, BottomLeft, BottomRight };

struct TPixelMapConfig {
    int PixelsPerUniverse = 170;  // 1..170: three channels each, at most 510 of 512
    std::array<uint8_t, 3> Order{0, 1,
                                 2};  // which colour (0 red, 1 green, 2 blue) each channel carries
    TWiring Wiring = TWiring::Rows;
    bool Serpentine = false;  // every other row (column) runs back
    TCorner Start = TCorner::TopLeft;
    // Output values of levels 0..3 for every colour; unset: the colours the player displays
    // (0, 85, 170, 255, or with gamma correction on, the corrected colours).
    std::optional<std::array<uint8_t, 4>> Levels;
    int LimitPercent = 100;  // 1..100: every output value scaled by it

    // Universes the panel takes.
    int Universes() const { return (PanelPixels + PixelsPerUniverse - 1) / PixelsPerUniverse; }
    // Channels used in a universe (the last one may be shorter).
    int ChannelsIn(int universe) const;

    bool operator==(const TPixelMapConfig&) const = default;
};

// The texts of the settings as URLs and the configuration file write them: "rgb", "grb", ...;
// "rows", "serpentine-columns", ...; "top-left", ...
std::string OrderText(const std::array<uint8_t, 3>& order);
std::string WiringText(TWiring wiring, bool serpentine);
std::string CornerText(TCorner corner);

}  // namespace torvane
