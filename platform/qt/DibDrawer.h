#pragma once
// Draws pictures with Qt: device-independent bitmaps (the background resource: 8-bit pictures with
// a colour table, 16-bit 5-5-5, 24-bit and 32-bit, uncompressed, rows bottom first or top first
// when the height is negative) and the engine's tick pictures (common/TickPicture.h: an IMG
// frame's codes through its colour table, an AVI frame's RGB rows at its own size). A source
// rectangle of the picture is scaled into a destination rectangle with nearest-neighbour
// sampling, so that each panel pixel stays a sharp square.
//
// Threads: a drawer keeps a scratch image between calls, so one drawer serves one thread at a
// time (the player uses it under its drawing-surface lock).

#include <cstdint>

#include <QImage>
#include <QRect>

#include "common/PictureTypes.h"
#include "common/TickPicture.h"

class QPainter;

namespace torvane {

class TDibDrawer {
  public:
    // The pixel rows of a bitmap: rows as given, or those following the colour table when rows
    // is null.
    static const uint8_t* RowsOf(const TBitmapInfoHeader& header, const uint8_t* rows);

    // Converts the source rectangle (bitmap pixels, top row 0, clipped to the bitmap) into an
    // RGB32 image. False (and an untouched image) for an unsupported format or an empty rectangle.
    static bool ToImage(const TBitmapInfoHeader& header, const uint8_t* rows, const TRect32& source,
                        QImage& image);

    // Draws the source rectangle scaled into dest. The part of source outside the bitmap is left
    // out, dest shrinking in proportion. False when nothing could be drawn.
    bool Draw(QPainter& painter, const QRect& dest, const TBitmapInfoHeader& header,
              const uint8_t* rows, const TRect32& source);

    // The same for a tick's picture (its size: Width x Height).
    static bool ToImage(const TTickPicture& picture, const TRect32& source, QImage& image);
    bool Draw(QPainter& painter, const QRect& dest, const TTickPicture& picture,
              const TRect32& source);

  private:
    // Draws Scratch_, the clipped part of source, into dest cut in proportion.
    void DrawScratch(QPainter& painter, const QRect& dest, const TRect32& source,
                     const TRect32& clip);

    QImage Scratch_;
};

}  // namespace torvane
