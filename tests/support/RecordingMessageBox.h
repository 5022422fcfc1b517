/*
 * Records message boxes instead of showing them. Each Show or ShowDetailed call is appended under
 * the lock as a TShownBox and answered with IDOK, and Boxes returns a copy.
 */
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/MessageBoxService.h"

namespace torvane::test {

struct TShownBox {
    std::string Text;
    std::string Caption;
    unsigned Type = 0;
    // Detail stays empty for boxes shown through Show.
    std::string Detail;
};

// Records every box instead of showing it, and installs itself for its lifetime.
class TRecordingMessageBox : public TMessageBoxService {
  public:
    TRecordingMessageBox() { SetMessageBoxService(this); }
    // The destructor sets the service to nullptr rather than restoring a previous one, so two
    // overlapping instances leave none installed once the first is destroyed.
    ~TRecordingMessageBox() override { SetMessageBoxService(nullptr); }

    int Show(const std::string& text, const std::string& caption, unsigned type) override {
        std::lock_guard lock(Lock_);
        Boxes_.push_back({text, caption, type, {}});
        // IDOK is returned whatever buttons the type asks for.
        return IDOK;
    }
    int ShowDetailed(const std::string& text, const std::string& caption, unsigned type,
                     const std::string& detail) override {
        std::lock_guard lock(Lock_);
        Boxes_.push_back({text, caption, type, detail});
        return IDOK;
    }
    std::vector<TShownBox> Boxes() const {
        std::lock_guard lock(Lock_);
        return Boxes_;
    }

  private:
    mutable std::mutex Lock_;
    std::vector<TShownBox> Boxes_;
};

}  // namespace torvane::test
