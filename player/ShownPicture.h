#pragma once
// The picture on show, kept by the window side: a copy of the header (with its colour table) and
// the pixels of the frame the tick took last, so that a repaint draws that frame however long it
// stays on show, while the engine refills its slot with later frames.
//
// Threads: Capture and Taken run in the tick step of the timer thread (or of a manual step on the
// window thread); the ring's Busy flag keeps those apart. ForPaint, ReplaceColours and Clear run
// on the window thread. Capture and the window thread's operations exclude each other with the
// picture's own lock, held only for copying; ForPaint hands out a second copy that belongs to the
// window thread.

#include <cstdint>
#include <mutex>
#include <vector>

#include "common/PictureTypes.h"

namespace torvane {

class TShownPicture {
  public:
    // Copies the picture (rows null: they follow the colour table) of a movie of the kind (rkIMG,
    // rkAVI). A null header forgets the picture: nothing is on show.
    void Capture(const TBitmapInfoHeader* header, const uint8_t* rows, const TRect32& area,
                 uint8_t kind);
    // The copy as captured, for the taker's drawing of it. False when nothing is on show.
    bool Taken(const TBitmapInfoHeader*& header, const uint8_t*& rows, TRect32& area) const;
    // The copy for a paint on the window thread; valid until the next ForPaint. The changed area
    // becomes the whole picture: a repaint draws all of it.
    bool ForPaint(const TBitmapInfoHeader*& header, const uint8_t*& rows, TRect32& area);
    // New colours of the same pixels (gamma correction switched): the colour table of `header`
    // replaces the copy's in the paints of the picture on show, when that is of the kind and both
    // have the same layout.
    void ReplaceColours(uint8_t kind, const TBitmapInfoHeader& header);
    void Clear();

  private:
    struct TCopy {
        std::vector<uint8_t> Header;  // the header and its colour table
        std::vector<uint8_t> Pixels;
        TRect32 Area;
        uint8_t Kind = 0;
        bool Valid = false;
    };
    static void Fill(TCopy& copy, const TBitmapInfoHeader& header, const uint8_t* rows,
                     const TRect32& area);
    static bool View(const TCopy& copy, const TBitmapInfoHeader*& header, const uint8_t*& rows);

    mutable std::mutex Lock_;
    TCopy Taken_;                   // written by the taker under Lock_
    uint64_t Generation_ = 0;       // guarded by Lock_: counts the captures
    TCopy Paint_;                   // window thread
    std::vector<uint8_t> Colours_;  // window thread: the replaced colour table, when any
    uint64_t ColoursOf_ = 0;        // window thread: the capture the colours belong to
};

}  // namespace torvane
