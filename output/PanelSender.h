#pragma once
// Sends panel frames to one target through its protocol's transport (Protocols.h), and keeps the
// target reachable: the host's name is looked up off the sender thread (TResolver); a panel that
// cannot be looked up, opened or sent to is tried again every RetryMs, its name looked up again,
// for as long as the output runs. A frame that changed goes at once and twice more at the tick's
// pace (non-changing data is sent three times), then a keep-alive every KeepAliveMs while it
// holds; resend=tick sends the frame on show every tick. A failure is reported once through the
// report callback until the target takes packets again. The health record counts only what left.
//
// One thread (the output's sender thread) calls everything but Health, which any thread may call.
// Nothing blocks: sockets are non-blocking and lookups run on their own threads.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/Failure.h"
#include "output/OutputTarget.h"
#include "output/PanelFrame.h"
#include "output/PanelHealth.h"
#include "output/PixelMap.h"
#include "output/Resolver.h"
#include "output/SacnPacket.h"

namespace torvane {

class TTransport;

class TPanelSender {
  public:
    using TReport = std::function<void(const std::string& message)>;
    using TClock = std::chrono::steady_clock;

    TPanelSender(const TOutputTarget& target, const TCid& cid, TReport report);
    ~TPanelSender();

    // A frame goes on show at now: sent at once when the panel is reachable. True when the panel
    // has it (sent now, or unchanged and sent before).
    bool Show(const TPanelFrame& frame, TClock::time_point now);
    // Does what is due at now (a finished lookup, a retry, a repeat or keep-alive, the
    // protocol's own work); returns when it is next due.
    TClock::time_point Run(TClock::time_point now);
    // Blanks the panel and ends the streams, where it is reachable.
    void End();

    const TOutputTarget& Target() const { return Target_; }
    // Any thread.
    TPanelHealth Health() const;

    static constexpr int RetryMs = 1000;
    static constexpr int RepeatMs = 20;      // the repeats of a changed frame: about a tick
    static constexpr int KeepAliveMs = 900;  // within E1.31's 800..1000 ms
    static constexpr int LookupCheckMs = 50;

  private:
    enum class TState { Resolving, Sending, Retrying, Stopped };

    void StartAttempt(TClock::time_point now);
    void Opened(const TSocketAddress& address, TClock::time_point now);
    bool SendNow(TClock::time_point now);
    void Fail(const TFailure& failure, TClock::time_point now);
    void SetState(TState state, TClock::time_point now);
    void Note(TClock::time_point now);  // the transport's counts into the health record

    TOutputTarget Target_;
    TCid Cid_;
    TReport Report_;
    TPixelMap Map_;
    std::unique_ptr<TTransport> Transport_;
    TResolver Resolver_;

    // Sender thread only.
    TState State_ = TState::Resolving;
    bool Open_ = false;
    bool Failing_ = false;  // a failure was reported
    bool Started_ = false;
    TClock::time_point NextAttempt_{};
    TClock::time_point LastSend_{};
    TClock::time_point NextService_{};
    int RepeatsLeft_ = 0;
    std::vector<uint8_t> Values_;  // Universes() * 512, the frame on show
    std::vector<uint8_t> Next_;

    // The health record, guarded by HealthLock_.
    mutable std::mutex HealthLock_;
    TPanelHealth Health_;
    TClock::time_point Since_;
    TClock::time_point WindowStart_;
    uint64_t WindowFrames_ = 0;
};

}  // namespace torvane
