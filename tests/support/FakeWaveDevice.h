#pragma once
// A wave device that plays nothing: it keeps the queued headers, finishes them when the test says
// so, and reports them like a real device (WHDR_DONE set, MM_WOM_DONE through PostAlways).
// Window thread only, like the real device.

#include <deque>
#include <vector>

#include "platform/WindowMessages.h"
#include "platform/av/WaveDevice.h"

namespace torvane::test {

class TFakeWaveDevice : public TWaveDevice {
  public:
    bool Open(TMessagePoster* window, const TWaveFormatEx& format) override {
        Close();
        ++Opens;
        if (RefuseOpen) return false;
        Window_ = window;
        Formats.push_back(format);
        Open_ = true;
        return true;
    }
    bool Write(TWaveHdr* header) override {
        if (!Open_ || !header || RefuseWrite) return false;
        header->Flags &= ~WHDR_DONE;
        Queue_.push_back(header);
        Written.push_back(header);
        return true;
    }
    void Reset() override {
        ++Resets;
        while (!Queue_.empty()) FinishOne();
    }
    void Close() override {
        if (!Open_) return;
        Reset();
        ++Closes;
        Open_ = false;
    }
    bool IsOpen() const override { return Open_; }

    // Reports the oldest queued block as played; false when none is queued.
    bool FinishOne() {
        if (Queue_.empty()) return false;
        TWaveHdr* header = Queue_.front();
        Queue_.pop_front();
        header->Flags |= WHDR_DONE;
        Window_->PostAlways(MM_WOM_DONE, 0, reinterpret_cast<intptr_t>(header));
        return true;
    }
    std::size_t Queued() const { return Queue_.size(); }

    bool RefuseOpen = false;
    bool RefuseWrite = false;
    int Opens = 0;
    int Resets = 0;
    int Closes = 0;
    std::vector<TWaveFormatEx> Formats;
    std::vector<TWaveHdr*> Written;

  private:
    bool Open_ = false;
    TMessagePoster* Window_ = nullptr;
    std::deque<TWaveHdr*> Queue_;
};

}  // namespace torvane::test
