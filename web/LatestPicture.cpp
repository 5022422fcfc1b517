/*
 * Three-slot handoff: indices 0 to 2 move between writer, shared word and reader, the Fresh bit
 * marking an untaken picture.
 */
#include "web/LatestPicture.h"

namespace torvane {

TLatestPicture::TLatestPicture() = default;

void TLatestPicture::Put(const TPanelRgb& picture, uint64_t tick) {
    Slots_[Back_].Picture = picture;
    Slots_[Back_].Tick = tick;
    // Publish the filled slot marked Fresh and take the previous shared slot as the next one to
    // fill.
    Back_ = Shared_.exchange(Back_ | Fresh, std::memory_order_acq_rel) & ~Fresh;
}

bool TLatestPicture::Take(TPanelRgb& picture, uint64_t& tick) {
    // Nothing new: keep the current slot without swapping.
    if ((Shared_.load(std::memory_order_acquire) & Fresh) == 0) return false;
    Front_ = Shared_.exchange(Front_, std::memory_order_acq_rel) & ~Fresh;
    picture = Slots_[Front_].Picture;
    tick = Slots_[Front_].Tick;
    return true;
}

}  // namespace torvane
