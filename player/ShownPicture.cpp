#include "player/ShownPicture.h"

#include <cstdlib>
#include <cstring>

namespace torvane {
namespace {

constexpr uint32_t BitFields = 3;  // compression: three colour masks follow the header

std::size_t ColourTableBytes(const TBitmapInfoHeader& header) {
    if (header.BitCount <= 8) {
        const uint32_t entries = header.ClrUsed != 0 ? header.ClrUsed : 1u << header.BitCount;
        return std::size_t{entries} * sizeof(TRGBQuad);
    }
    return header.Compression == BitFields ? 3 * sizeof(uint32_t) : 0;
}

std::size_t PixelBytes(const TBitmapInfoHeader& header) {
    return static_cast<std::size_t>(RowStride(header.Width, header.BitCount)) *
           static_cast<std::size_t>(std::abs(header.Height));
}

}  // namespace

void TShownPicture::Fill(TCopy& copy, const TBitmapInfoHeader& header, const uint8_t* rows,
                         const TRect32& area) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
    const std::size_t headerBytes = header.Size + ColourTableBytes(header);
    copy.Header.assign(bytes, bytes + headerBytes);
    if (!rows) rows = bytes + headerBytes;
    copy.Pixels.assign(rows, rows + PixelBytes(header));
    copy.Area = area;
    copy.Valid = true;
}

bool TShownPicture::View(const TCopy& copy, const TBitmapInfoHeader*& header,
                         const uint8_t*& rows) {
    header = copy.Valid ? reinterpret_cast<const TBitmapInfoHeader*>(copy.Header.data()) : nullptr;
    rows = copy.Valid ? copy.Pixels.data() : nullptr;
    return copy.Valid;
}

void TShownPicture::Capture(const TBitmapInfoHeader* header, const uint8_t* rows,
                            const TRect32& area, uint8_t kind) {
    std::lock_guard lock(Lock_);
    ++Generation_;
    if (!header || header->Size < sizeof(TBitmapInfoHeader)) {
        Taken_.Valid = false;
        return;
    }
    Fill(Taken_, *header, rows, area);
    Taken_.Kind = kind;
}

bool TShownPicture::Taken(const TBitmapInfoHeader*& header, const uint8_t*& rows,
                          TRect32& area) const {
    area = Taken_.Area;
    return View(Taken_, header, rows);
}

bool TShownPicture::ForPaint(const TBitmapInfoHeader*& header, const uint8_t*& rows,
                             TRect32& area) {
    uint64_t generation;
    {
        std::lock_guard lock(Lock_);
        generation = Generation_;
        Paint_.Valid = Taken_.Valid;
        if (Taken_.Valid) {
            Paint_.Header = Taken_.Header;
            Paint_.Pixels = Taken_.Pixels;
        }
    }
    if (!View(Paint_, header, rows)) return false;
    if (!Colours_.empty() && ColoursOf_ == generation &&
        Colours_.size() == ColourTableBytes(*header))
        std::memcpy(Paint_.Header.data() + header->Size, Colours_.data(), Colours_.size());
    area = {0, 0, header->Width, std::abs(header->Height)};
    return true;
}

void TShownPicture::ReplaceColours(uint8_t kind, const TBitmapInfoHeader& header) {
    std::lock_guard lock(Lock_);
    if (!Taken_.Valid || Taken_.Kind != kind) return;
    const auto& shown = *reinterpret_cast<const TBitmapInfoHeader*>(Taken_.Header.data());
    if (shown.BitCount != header.BitCount || header.Size != shown.Size) return;
    const auto* table = reinterpret_cast<const uint8_t*>(&header) + header.Size;
    Colours_.assign(table, table + ColourTableBytes(header));
    ColoursOf_ = Generation_;
}

void TShownPicture::Clear() {
    std::lock_guard lock(Lock_);
    ++Generation_;
    Taken_.Valid = false;
}

}  // namespace torvane
