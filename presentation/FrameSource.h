#pragma once
// What the presentation needs of the playback engine: a slot's picture, the kind of movie playing
// and a way to pause playback when a picture cannot be drawn. The player window implements it on
// its engine; tests give pictures of their own.

#include <cstdint>

#include "common/PictureTypes.h"

namespace torvane {

class TFrameSource {
  public:
    virtual ~TFrameSource() = default;
    // The slot's picture header (with its colour table after it), its rows (null: they follow the
    // colour table) and its changed area; false when there is no picture (no movie, slot -1).
    // Called on the timer thread and the window thread; the pointers stay valid while the slot
    // is not released.
    virtual bool GetFrame(int32_t slot, const TBitmapInfoHeader*& header, const uint8_t*& rows,
                          TRect32& area) = 0;
    // 0 IMG, 1 AVI, 4 none. Any thread.
    virtual uint8_t CurrentKind() const = 0;
    // Pauses playback after a drawing error (without touching the caption or the check mark).
    // Any thread.
    virtual void PauseForError() = 0;
};

}  // namespace torvane
