#include "output/CapturedPicture.h"

#include <cstdlib>
#include <cstring>

namespace torvane {

bool TCapturedPicture::Capture(bool avi, const TBitmapInfoHeader* header, const uint8_t* rows) {
    if (!header || !rows || header->Width <= 0 || header->Height == 0) return false;
    const auto* colours =
        reinterpret_cast<const TRGBQuad*>(reinterpret_cast<const uint8_t*>(header) + header->Size);
    Avi = avi;
    if (!avi) {
        if (header->BitCount != 8 || header->Width != PanelWidth ||
            std::abs(header->Height) != PanelHeight)
            return false;
        for (int code = 0; code < 64; ++code) {
            const TRGBQuad& entry = colours[192 + code];
            Frame.Displayed[code] = {entry.Red, entry.Green, entry.Blue};
        }
        Frame.Coded = true;
        const bool bottomUp = header->Height > 0;
        for (int y = 0; y < PanelHeight; ++y) {
            const uint8_t* row = rows + (bottomUp ? PanelHeight - 1 - y : y) * PanelWidth;
            for (int x = 0; x < PanelWidth; ++x)
                Frame.Codes[y * PanelWidth + x] = static_cast<uint8_t>(row[x] & 0x3f);
        }
        return true;
    }
    const int bits = header->BitCount;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    Header = *header;
    if (bits == 8) std::memcpy(Palette.data(), colours, sizeof Palette);
    const std::size_t size =
        static_cast<std::size_t>(RowStride(header->Width, bits)) * std::abs(header->Height);
    Bits.assign(rows, rows + size);
    return true;
}

}  // namespace torvane
