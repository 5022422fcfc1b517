#pragma once
// One picture of the 64 x 40 display panel as colour codes: red level in bits 0-1, green in bits
// 2-3, blue in bits 4-5, each level 0..3. Row 0 is the top row. Plain value type.

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/Panel.h"

namespace torvane {

constexpr int kPanelColumns = PanelWidth;
constexpr int kPanelRows = PanelHeight;
constexpr int kPanelPixels = PanelPixels;

class TPanelPicture {
  public:
    TPanelPicture() { Codes_.fill(0); }

    uint8_t At(int x, int y) const {
        return Codes_[static_cast<std::size_t>(y) * kPanelColumns + x];
    }
    uint8_t operator[](std::size_t i) const { return Codes_[i]; }
    // Pixels outside the panel are ignored.
    void Set(int x, int y, uint8_t code);
    void Fill(uint8_t code) { Codes_.fill(code & 0x3F); }
    bool operator==(const TPanelPicture&) const = default;

    static uint8_t Code(int red, int green, int blue) { return PanelCode(red, green, blue); }

  private:
    std::array<uint8_t, kPanelPixels> Codes_;
};

}  // namespace torvane
