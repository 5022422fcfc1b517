#include "platform/BoxDeferral.h"

#include "platform/MessageBoxService.h"

namespace torvane {

thread_local TBoxDeferral* TBoxDeferral::Current_ = nullptr;

TBoxDeferral::TBoxDeferral() : Outermost_(Current_ == nullptr) {
    if (Outermost_) Current_ = this;
}

TBoxDeferral::~TBoxDeferral() {
    if (!Outermost_) return;
    Current_ = nullptr;
    for (const TKeptBox& box : Kept_) ShowBox(box.Text, box.Caption, box.Type);
}

bool TBoxDeferral::Active() {
    return Current_ != nullptr;
}

void TBoxDeferral::Keep(const std::string& text, const std::string& caption, unsigned type) {
    if (Current_) Current_->Kept_.push_back({text, caption, type});
}

}  // namespace torvane
