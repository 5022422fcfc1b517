#pragma once
// The picture of a frame as the tick hands it to the panel output: an IMG frame turned into colour
// codes at once (cheap), or a copy of an AVI frame's bitmap, fitted to the panel later on the
// sender thread (TAviFitter). Capture runs on the tick's thread and allocates only while the
// buffers grow to the largest picture seen. Plain value type.

#include <array>
#include <cstdint>
#include <vector>

#include "common/PictureTypes.h"
#include "output/PanelFrame.h"

namespace torvane {

struct TCapturedPicture {
    bool Avi = false;
    TPanelFrame Frame;  // the IMG frame; for AVI, filled by the fitter
    TBitmapInfoHeader Header;
    std::array<TRGBQuad, 256> Palette{};
    std::vector<uint8_t> Bits;  // the AVI bitmap's rows, bottom row first, as drawn

    // An IMG frame: 8 bits per pixel, 64 x 40, pixel values 192 + colour code, the colour table
    // after the header; an AVI frame: its bitmap of 8, 16, 24 or 32 bits. False when the picture
    // is of neither form (nothing captured).
    bool Capture(bool avi, const TBitmapInfoHeader* header, const uint8_t* rows);
};

}  // namespace torvane
