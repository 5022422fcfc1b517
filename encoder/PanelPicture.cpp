/*
 * Set drops pixels outside the panel and keeps only a code's low six bits.
 */
#include "encoder/PanelPicture.h"

namespace torvane {

void TPanelPicture::Set(int x, int y, uint8_t code) {
    if (x < 0 || y < 0 || x >= kPanelColumns || y >= kPanelRows) return;
    Codes_[static_cast<size_t>(y) * kPanelColumns + x] = code & 0x3F;
}

}  // namespace torvane
