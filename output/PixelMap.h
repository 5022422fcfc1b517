#pragma once
// Lays a panel frame onto the DMX channels of its universes as a TPixelMapConfig says. Built once
// per configuration (the pixel order is computed up front); Render allocates nothing. Not shared
// between threads.

#include <array>
#include <cstdint>
#include <vector>

#include "output/PanelFrame.h"
#include "output/PixelMapConfig.h"

namespace torvane {

class TPixelMap {
  public:
    explicit TPixelMap(const TPixelMapConfig& config);

    const TPixelMapConfig& Config() const { return Config_; }
    int Universes() const { return Config_.Universes(); }

    // The channel values of every universe, 512 bytes each (unused channels 0), universe by
    // universe from the first; out must hold Universes() * 512 bytes.
    void Render(const TPanelFrame& frame, uint8_t* out) const;

    // The panel pixel (y * PanelWidth + x) wired at position i of the chain.
    int PixelAt(int i) const { return Chain_[static_cast<std::size_t>(i)]; }

    // The wiring position's panel pixel, computed from the settings (what the constructor fills
    // Chain_ with).
    static int WiredPixel(const TPixelMapConfig& config, int position);

  private:
    TPixelMapConfig Config_;
    std::vector<int> Chain_;          // panel pixel of each wiring position
    std::array<uint8_t, 256> Limit_;  // value after the brightness limit
};

}  // namespace torvane
