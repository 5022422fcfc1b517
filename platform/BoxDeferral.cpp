/*
 * Only the outermost TBoxDeferral on a thread is stored in the thread-local Current_. Keep and
 * Take act on that one, so nested deferrals leave it unchanged, and its destructor shows the boxes
 * that are still kept.
 */
#include "platform/BoxDeferral.h"

#include <utility>

#include "platform/MessageBoxService.h"

namespace torvane {

thread_local TBoxDeferral* TBoxDeferral::Current_ = nullptr;

TBoxDeferral::TBoxDeferral() : Outermost_(Current_ == nullptr) {
    if (Outermost_) Current_ = this;
}

TBoxDeferral::~TBoxDeferral() {
    if (!Outermost_) return;
    // Current_ is cleared before the boxes are shown, so ShowBox sees no active deferral and shows
    // them instead of keeping them again in the object being destroyed.
    Current_ = nullptr;
    for (const TKeptBox& box : Kept_) ShowBox(box.Text, box.Caption, box.Type, box.Detail);
}

bool TBoxDeferral::Active() {
    return Current_ != nullptr;
}

void TBoxDeferral::Keep(const std::string& text, const std::string& caption, unsigned type,
                        const std::string& detail) {
    if (Current_) Current_->Kept_.push_back({text, caption, type, detail});
}

std::vector<TBoxDeferral::TKeptBox> TBoxDeferral::Take() {
    if (!Current_) return {};
    return std::exchange(Current_->Kept_, {});
}

}  // namespace torvane
