#pragma once
// The picture on show, kept by the window side: a copy of the tick's picture (common/
// TickPicture.h) the engine handed out last, so that a repaint draws that frame however long it
// stays on show, while the engine reuses its picture for later frames.
//
// Threads: Capture runs in the tick step of the timer thread (or of a manual step on the window
// thread); ForPaint, ReplaceColours and Clear run on the window thread. They exclude each other
// with the picture's own lock, held only for copying; ForPaint hands out a second copy that
// belongs to the window thread.

#include <array>
#include <cstdint>
#include <mutex>

#include "common/Panel.h"
#include "common/TickPicture.h"

namespace torvane {

class TShownPicture {
  public:
    using TColours = std::array<std::array<uint8_t, 3>, PanelColours>;

    // Keeps a copy of the picture (its buffers are reused: no allocation once they have grown).
    void Capture(const TTickPicture& picture);
    // The copy for a paint on the window thread, whole (its changed area is all of it); valid
    // until the next ForPaint. Null when nothing is on show.
    const TTickPicture* ForPaint();
    // New colours of the same codes (gamma correction switched): they replace the table of an
    // IMG picture on show in its paints, until the next picture is captured.
    void ReplaceColours(const TColours& colours);
    void Clear();

  private:
    mutable std::mutex Lock_;
    TTickPicture Taken_;       // guarded by Lock_
    bool TakenValid_ = false;  // guarded by Lock_
    bool Recoloured_ = false;  // guarded by Lock_: Colours_ replace the taken picture's table
    TColours Colours_{};       // guarded by Lock_
    TTickPicture Paint_;       // window thread
};

}  // namespace torvane
