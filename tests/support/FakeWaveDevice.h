#pragma once
// A wave device that plays nothing: it keeps the queued headers, plays or finishes them when the
// test says so, and reports them like a real device (WHDR_DONE set, MM_WOM_DONE through
// PostAlways). Window thread only, like the real device.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/WaveDevice.h"
#include "platform/WindowMessages.h"

namespace torvane::test {

class TFakeWaveDevice : public TWaveDevice {
  public:
    bool Open(TMessagePoster* window, const TWaveFormatEx& format) override {
        Close();
        ++Opens;
        if (RefuseOpen) return false;
        Window_ = window;
        Formats.push_back(format);
        Played_ = 0;
        FrontPlayed_ = 0;
        SilenceDue = 0;
        Open_ = true;
        return true;
    }
    bool Write(TWaveHdr* header) override {
        if (!Open_ || !header || RefuseWrite) return false;
        header->Flags &= ~WHDR_DONE;
        Queue_.push_back(header);
        Written.push_back(header);
        WrittenBytes += header->BufferLength;
        if (header->Data)
            WrittenData.insert(WrittenData.end(), header->Data,
                               header->Data + header->BufferLength);
        return true;
    }
    void Reset() override {
        ++Resets;
        while (!Queue_.empty()) Report();
    }
    void Close() override {
        if (!Open_) return;
        Reset();
        ++Closes;
        Open_ = false;
    }
    bool IsOpen() const override { return Open_; }
    uint64_t PlayedBytes() const override { return Played_; }
    uint64_t Skip(uint64_t bytes) override {
        if (!Open_) return 0;
        const uint64_t before = Played_;
        Advance(bytes);
        Skipped += Played_ - before;
        return Played_ - before;
    }
    void InsertSilence(uint64_t bytes) override {
        if (Open_) SilenceDue += bytes;
    }

    // Plays the rest of the oldest queued block and reports it; false when none is queued.
    bool FinishOne() {
        if (Queue_.empty()) return false;
        Played_ += Queue_.front()->BufferLength - FrontPlayed_;
        Report();
        return true;
    }
    // Plays `bytes` bytes: first the silence due, then the queued blocks in order, reporting each
    // block played to its end; what the queue lacks is silence and not counted.
    void PlayBytes(uint64_t bytes) {
        const uint64_t silence = std::min(bytes, SilenceDue);
        SilenceDue -= silence;
        Advance(bytes - silence);
    }
    std::size_t Queued() const { return Queue_.size(); }

    bool RefuseOpen = false;
    bool RefuseWrite = false;
    int Opens = 0;
    int Resets = 0;
    int Closes = 0;
    uint64_t SilenceDue = 0;  // silence inserted and not yet played
    uint64_t Skipped = 0;     // bytes dropped by Skip
    std::vector<TWaveFormatEx> Formats;
    std::vector<TWaveHdr*> Written;    // headers as queued (the blocks may be freed since)
    uint64_t WrittenBytes = 0;         // bytes of all blocks queued
    std::vector<uint8_t> WrittenData;  // the bytes of all blocks queued, in order

  private:
    // Takes up to `bytes` bytes of the queued blocks as played.
    void Advance(uint64_t bytes) {
        while (bytes > 0 && !Queue_.empty()) {
            const uint64_t now =
                std::min<uint64_t>(bytes, Queue_.front()->BufferLength - FrontPlayed_);
            FrontPlayed_ += now;
            Played_ += now;
            bytes -= now;
            if (FrontPlayed_ >= Queue_.front()->BufferLength) Report();
        }
    }
    void Report() {
        TWaveHdr* header = Queue_.front();
        Queue_.pop_front();
        FrontPlayed_ = 0;
        header->Flags |= WHDR_DONE;
        Window_->PostAlways(MM_WOM_DONE, 0, reinterpret_cast<intptr_t>(header));
    }

    bool Open_ = false;
    uint64_t Played_ = 0;
    uint64_t FrontPlayed_ = 0;  // bytes of the front block played
    TMessagePoster* Window_ = nullptr;
    std::deque<TWaveHdr*> Queue_;
};

}  // namespace torvane::test
