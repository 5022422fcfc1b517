#pragma once
// A show for the front ends' tests and benchmarks: a playlist of names, commands that move
// through it as the real show does, and a picture that depends only on the movie on the panel
// (and, when asked, the tick stamped in the top-left pixel). Ticks are driven by the test (Tick)
// or by a thread of its own at the show's rate (StartTicking), which records each tick's
// lateness against its deadline.
// Threads: every operation from any thread; picture listeners are called on the ticking thread
// with the listeners' lock held (so RemovePictureListener waits for a call in progress).

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "show/ShowControl.h"

namespace torvane::test {

class TFakeShow : public TShowControl {
  public:
    explicit TFakeShow(std::vector<std::string> names = {"dawn.img", "noon.img", "dusk.img"},
                       std::string movieFolder = "/tmp");
    ~TFakeShow() override;

    TShowStatus Status() const override;
    std::vector<TShowEntry> Playlist() const override;
    TPanelRgb Picture() const override;
    std::vector<TScheduleItem> Schedule(const std::string& date, TShowReply& reply) const override;
    std::string MovieFolder() const override { return MovieFolder_; }
    TTickRate Rate() const override;
    TShowReply AddNames(const std::vector<std::string>& names) override;
    TShowReply RemoveEntry(int32_t position) override;
    TShowReply PlayEntry(int32_t position) override;
    TShowReply MoveEntry(int32_t from, int32_t to) override;
    TShowReply Command(TShowCommand command, double value = 0) override;
    int AddPictureListener(TPictureListener listener) override;
    void RemovePictureListener(int id) override;

    // The picture of an entry (1-based) as Picture() gives it while that entry is on the panel.
    static TPanelRgb EntryPicture(int32_t entry, uint64_t tick, bool stampTick);
    // The tick stamped in a picture by StampTicks.
    static uint64_t StampedTick(const uint8_t* rgb);

    // One tick: the frame moves on while playing and the listeners get the picture.
    void Tick();
    // Ticks on a thread of its own at the show's rate until StopTicking or destruction.
    void StartTicking();
    void StopTicking();
    void StampTicks(bool on) { Stamp_ = on; }
    uint64_t Ticks() const { return TickCount_; }
    // Nanoseconds each tick started after its deadline, since StartTicking.
    std::vector<int64_t> Lateness() const;
    // The commands received, in order (for tests).
    std::vector<TShowCommand> Commands() const;

  private:
    mutable std::mutex Lock_;
    std::vector<std::string> Names_;          // guarded by Lock_
    int32_t Entry_ = 1;                       // guarded by Lock_; 0: empty list
    int32_t Frame_ = 1;                       // guarded by Lock_
    TShowState State_ = TShowState::Playing;  // guarded by Lock_
    bool TestPattern_ = false;                // guarded by Lock_
    TTickRate Rate_ = TTickRate::Rate50();    // guarded by Lock_
    std::vector<TShowCommand> Commands_;      // guarded by Lock_
    std::vector<int64_t> Lateness_;           // guarded by Lock_
    std::string MovieFolder_;                 // written once

    std::mutex ListenerLock_;
    std::map<int, TPictureListener> Listeners_;  // guarded by ListenerLock_
    int NextListener_ = 1;                       // guarded by ListenerLock_

    std::atomic<uint64_t> TickCount_{0};
    std::atomic<bool> Stamp_{false};
    std::atomic<bool> Ticking_{false};
    std::thread Ticker_;
};

}  // namespace torvane::test
