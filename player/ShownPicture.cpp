/*
 * Keeps the last captured frame and an optional colour table under one lock. ForPaint copies them
 * into Paint_, so painting reads a window-thread copy while Capture may run again.
 */
#include "player/ShownPicture.h"

namespace torvane {

void TShownPicture::Capture(const TTickPicture& picture) {
    std::lock_guard lock(Lock_);
    Taken_ = picture;
    TakenValid_ = true;
    // A new picture brings its own table, so earlier replaced colours no longer apply.
    Recoloured_ = false;
}

const TTickPicture* TShownPicture::ForPaint() {
    {
        std::lock_guard lock(Lock_);
        if (!TakenValid_) return nullptr;
        Paint_ = Taken_;
        if (Recoloured_ && Paint_.IsImg()) Paint_.Table = Colours_;
    }
    // Set outside the lock because Paint_ belongs to the window thread alone.
    Paint_.Changed = {0, 0, Paint_.Width, Paint_.Height};
    return &Paint_;
}

void TShownPicture::ReplaceColours(const TColours& colours) {
    std::lock_guard lock(Lock_);
    if (!TakenValid_ || !Taken_.IsImg()) return;
    Colours_ = colours;
    Recoloured_ = true;
}

void TShownPicture::Clear() {
    std::lock_guard lock(Lock_);
    TakenValid_ = false;
    Recoloured_ = false;
}

}  // namespace torvane
