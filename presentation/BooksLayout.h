#pragma once
// What the player reads from the background picture BOOKS (a bitmap file): the panel's place
// (the two reserved words of the file header, offsets 6 and 8) and the picture's size (the info
// header's width and height, offsets 18 and 22). Without a picture the defaults stay: a 320 x 200
// picture with the 64 x 40 panel at 168, 30.

#include <cstdint>
#include <span>

#include "common/Panel.h"
#include "common/PictureTypes.h"

namespace torvane {

struct TBooksLayout {
    TRect32 Picture{0, 0, 320, 200};
    TRect32 Panel{168, 30, 168 + PanelWidth, 30 + PanelHeight};
};

TBooksLayout ReadBooksLayout(std::span<const uint8_t> books);

// The picture's info header inside the bitmap file, or null when the bytes are too few for the
// header, its colour table and the rows it describes (the picture is then not drawn).
const TBitmapInfoHeader* BooksPicture(std::span<const uint8_t> books);

}  // namespace torvane
