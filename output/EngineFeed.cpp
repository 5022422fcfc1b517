/*
 * Hands one engine slot's frame to the panel output, with whether that slot holds AVI video.
 */
#include "output/EngineFeed.h"

#include "engine/BufferIO.h"
#include "output/PanelOutput.h"

namespace torvane {

void FeedPanel(TBufferIO& engine, TPanelOutput& output, int32_t slot) {
    // Negative slots, and slots with no frame, return without calling the output.
    if (slot < 0) return;
    const TBitmapInfoHeader* header = nullptr;
    const uint8_t* rows = nullptr;
    TRect32 area;
    if (!engine.GetFrame(slot, header, rows, area)) return;
    const bool avi = (engine.SlotInfo(slot).Flags & sfAVI) != 0;
    output.ShowPicture(avi, header, rows);
}

}  // namespace torvane
