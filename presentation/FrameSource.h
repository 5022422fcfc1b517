#pragma once
// What the presentation needs of the player: the picture on show for a paint, and a way to pause
// playback when a picture cannot be drawn. The player window implements it on the pictures its
// engine hands out; the export and tests give pictures of their own.

#include "common/TickPicture.h"

namespace torvane {

class TFrameSource {
  public:
    virtual ~TFrameSource() = default;
    // The picture on show, for a paint of the whole scene; null when nothing is on show. Called
    // on the thread that paints (the window thread); the picture stays valid until the next call.
    virtual const TTickPicture* PictureForPaint() = 0;
    // Pauses playback after a drawing error (without touching the caption or the check mark).
    // Any thread.
    virtual void PauseForError() = 0;
};

}  // namespace torvane
