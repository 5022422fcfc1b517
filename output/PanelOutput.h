#pragma once
// The panel output's face: takes the frame each tick puts on show and sends it to every
// configured target from a sender thread of its own, so that the tick never waits on the
// network. The tick's thread leaves the frame in a one-slot mailbox (a newer frame replaces one
// the sender has not taken yet); each panel's sender (TPanelSender) sends it at once, repeats it
// and keeps it alive while it holds (controllers go dark after a few seconds without data), and
// keeps trying a panel it cannot reach; one panel never holds another. Stopping or reconfiguring
// blanks the panel and ends the streams (sACN stream-terminated) without waiting for any lookup.
//
// Threads: ShowFrame on the tick's thread, or one thread at a time (the tick
// step's Busy flag keeps the timer's and the window's manual steps apart); they never wait for
// the network and take the mailbox lock only for a swap; Configure, SetTestPattern, Stop and the
// destructor on one controlling thread (the window's, or the tool's main thread); the report
// callback runs on the sender thread; Health and the counters on any thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "output/OutputTarget.h"
#include "output/PanelFrame.h"
#include "output/PanelHealth.h"
#include "output/SacnPacket.h"

namespace torvane {

class TPanelSender;

class TPanelOutput {
  public:
    using TReport = std::function<void(const std::string& message)>;

    // Starts the sender thread with no targets.
    explicit TPanelOutput(TReport report);
    ~TPanelOutput();  // Stop
    TPanelOutput(const TPanelOutput&) = delete;
    TPanelOutput& operator=(const TPanelOutput&) = delete;

    // Replaces the targets (empty: output off), sending as the source cid (InstallationCid). The
    // old targets are blanked and their streams ended; the new ones get the frame on show at once.
    void Configure(std::vector<TOutputTarget> targets, const TCid& cid);
    // While on, the test pattern is sent instead of the movie's frames, its line one row further
    // every PatternStepMs.
    void SetTestPattern(bool on);
    bool TestPattern() const { return TestPattern_; }
    // The step of the test pattern sent last (TestPatternFrame(step) is on the panel), -1 while
    // the pattern is off; any thread. A window shows the same picture from it.
    int PatternStep() const { return PatternShown_; }

    // Tick's (or any single) thread: the panel frame that went on show.
    void ShowFrame(const TPanelFrame& frame);

    // Blanks the panel, ends the streams and joins the sender. Idempotent.
    void Stop();

    // Counters, any thread.
    uint64_t FramesSent() const { return FramesSent_; }    // frames every target has on the wire
    uint64_t FramesReplaced() const { return Replaced_; }  // taken over in the mailbox, unsent
    // Each target's health, in the configured order; any thread.
    std::vector<TPanelHealth> Health() const;

    static constexpr int RepeatMs = 1000;  // the longest the sender sleeps
    static constexpr int PatternStepMs = 100;

  private:
    void Run();
    void ApplyTargets(std::vector<TOutputTarget> targets, const TCid& cid);
    void ShowToAll(const TPanelFrame& frame);
    void EndStreams();

    TReport Report_;

    // The mailbox. Writing_ belongs to the showing thread; Pending_ is guarded by Lock_;
    // Working_ belongs to the sender thread.
    std::unique_ptr<TPanelFrame> Writing_, Pending_, Working_;
    std::mutex Lock_;
    std::condition_variable Wake_;
    bool HasPending_ = false;                               // guarded by Lock_
    std::optional<std::vector<TOutputTarget>> NewTargets_;  // guarded by Lock_
    TCid NewCid_{};                                         // guarded by Lock_
    bool Stopping_ = false;                                 // guarded by Lock_

    std::atomic<bool> TestPattern_{false};
    std::atomic<int> PatternShown_{-1};
    std::atomic<uint64_t> FramesSent_{0};
    std::atomic<uint64_t> Replaced_{0};

    // Written by the sender thread under SendersLock_; read by it without the lock and by Health
    // under it.
    std::vector<std::unique_ptr<TPanelSender>> Senders_;
    mutable std::mutex SendersLock_;

    // Sender thread only.
    TPanelFrame Last_;  // the frame on show, sent again while it holds
    std::thread Thread_;
};

}  // namespace torvane
