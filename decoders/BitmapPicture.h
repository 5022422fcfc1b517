#pragma once
// Turns the bitmap a decoder keeps for a frame into the panel picture value (common/
// TickPicture.h): an IMG frame's 8-bit pixels (PanelColourBase + colour code, the colour table
// after the header) into codes and their shown colours; an AVI frame's 8-bit palette, 16-bit
// 5-5-5, 24- or 32-bit rows into RGB rows, top row first. The only reader of frame bitmaps
// besides drawing. Any thread; the picture's buffers grow to the largest frame seen and are
// reused, so that the tick allocates nothing once they have.

#include <cstdint>

#include "common/PictureTypes.h"
#include "common/TickPicture.h"

namespace torvane {

class TBitmapPicture {
  public:
    // Fills the picture's kind, pixels and table (rows null: they follow the colour table).
    // False when the bitmap is of no form a movie gives (the picture is then unchanged).
    static bool Fill(const TBitmapInfoHeader* header, const uint8_t* rows, bool avi,
                     TTickPicture& picture);

    // Fills only the table of an IMG frame's colours from its header (false: not an 8-bit
    // picture with a colour table).
    static bool FillColours(const TBitmapInfoHeader& header, TTickPicture& picture);

  private:
    static bool FillImg(const TBitmapInfoHeader& header, const uint8_t* rows,
                        TTickPicture& picture);
    static bool FillAvi(const TBitmapInfoHeader& header, const uint8_t* rows,
                        TTickPicture& picture);
};

}  // namespace torvane
