/*
 * Drives one target through a small state machine. Run starts a lookup (sACN multicast opens at
 * once instead), takes the finished result and opens the transport, which moves the sender to
 * Sending; any failure moves it to Retrying until NextAttempt_, when Run starts over. Show renders
 * each frame into Next_ and swaps it with Values_, so a sender that is not open yet still sends
 * the latest picture once it connects. SendNow is where frames leave: it counts them, records
 * transport errors in the health record and reports a failure spell once. Run returns the time it
 * is next needed.
 */
#include "output/PanelSender.h"

#include <algorithm>

#include "output/Protocols.h"
#include "output/Transport.h"

namespace torvane {
namespace {

const char* StateName(int state) {
    // Indexed by TState's value, so this order must match the enum: Resolving, Sending, Retrying,
    // Stopped.
    static const char* const names[] = {"resolving", "sending", "retrying", "stopped"};
    return names[state];
}

}  // namespace

TPanelSender::TPanelSender(const TOutputTarget& target, const TCid& cid, TReport report)
    : Target_(target),
      Cid_(cid),
      Report_(std::move(report)),
      Map_(target.Map),
      Transport_(ProtocolInfo(target.Protocol).Create(target, cid)),
      Values_(static_cast<std::size_t>(Map_.Universes()) * 512, 0),
      Next_(Values_.size(), 0) {
    // Values_ start black, so a panel reached before any Show receives a black frame.
    Map_.Render(TPanelFrame::Black(), Values_.data());
    Health_.Url = target.Url();
    Health_.State = StateName(static_cast<int>(State_));
    Since_ = WindowStart_ = TClock::now();
}

TPanelSender::~TPanelSender() = default;

void TPanelSender::SetState(TState state, TClock::time_point now) {
    // Since_ is kept when the state does not change, so StateSeconds measures the time since the
    // last real change of state.
    if (state == State_) return;
    State_ = state;
    std::lock_guard lock(HealthLock_);
    Health_.State = StateName(static_cast<int>(state));
    Since_ = now;
}

void TPanelSender::StartAttempt(TClock::time_point now) {
    SetState(TState::Resolving, now);
    if (Target_.Multicast()) {
        // Multicast needs no lookup: the transport is opened at once with a default-constructed
        // address.
        Opened(TSocketAddress{}, now);
        return;
    }
    Resolver_.Start(Target_.Host, Target_.Port);
}

void TPanelSender::Opened(const TSocketAddress& address, TClock::time_point now) {
    if (const TResult<void> opened = Transport_->Open(address); !opened) {
        Fail(opened.Failure(), now);
        return;
    }
    Open_ = true;
    SetState(TState::Sending, now);
    NextService_ = now;
    // A fresh connection sends the frame on show three times, just as a changed frame is sent.
    RepeatsLeft_ = 3;
    const bool wasFailing = Failing_;
    Failing_ = false;
    SendNow(now);  // the frame on show, at once
    // Open_ is checked again because SendNow may have failed and closed the sender. "Sending
    // again" is reported only when a failure had been reported before.
    if (Open_ && wasFailing) {
        if (Report_) Report_("panel output " + Target_.Url() + ": sending again");
    }
}

void TPanelSender::Fail(const TFailure& failure, TClock::time_point now) {
    const std::string error = failure.Line();
    Open_ = false;
    SetState(TState::Retrying, now);
    // The next attempt comes RetryMs after this failure; Run starts it and looks the name up
    // again.
    NextAttempt_ = now + std::chrono::milliseconds(RetryMs);
    {
        std::lock_guard lock(HealthLock_);
        Health_.LastError = error;
        ++Health_.Errors;
    }
    // Only the first failure of a spell is reported; Opened clears Failing_ once the target takes
    // packets again.
    if (!Failing_ && Report_)
        Report_("panel output " + Target_.Url() + ": " + error +
                "; the show plays on, trying again every second");
    Failing_ = true;
}

bool TPanelSender::SendNow(TClock::time_point now) {
    if (!Open_) return false;
    // The transport can count errors even while a send succeeds, so the difference across the send
    // is added to the health record.
    const uint64_t errorsBefore = Transport_->Errors();
    const bool sent = Transport_->SendFrame(Values_.data());
    LastSend_ = now;
    if (!sent) {
        Fail(Transport_->LastError(), now);
        return false;
    }
    // Each successful send uses one repeat. A changed frame (RepeatsLeft_ = 3) goes out once from
    // Show and twice more from Run, RepeatMs apart.
    RepeatsLeft_ = std::max(0, RepeatsLeft_ - 1);
    {
        std::lock_guard lock(HealthLock_);
        ++Health_.Frames;
        ++WindowFrames_;
        if (Transport_->Errors() != errorsBefore) {
            Health_.LastError = Transport_->LastError().Line();
            Health_.Errors += Transport_->Errors() - errorsBefore;
        }
    }
    // Packets that left, though the host answered an earlier one with an error (refusing the
    // port): said once.
    if (Transport_->Errors() != errorsBefore && !Failing_) {
        Failing_ = true;
        if (Report_)
            Report_("panel output " + Target_.Url() + ": " + Transport_->LastError().Line() +
                    "; the show plays on");
    }
    return true;
}

bool TPanelSender::Show(const TPanelFrame& frame, TClock::time_point now) {
    Map_.Render(frame, Next_.data());
    // The comparison is made before the swap. After it, Values_ holds the new frame and Next_
    // holds the old one, which becomes the next render buffer.
    const bool changed = Next_ != Values_;
    std::swap(Next_, Values_);
    if (changed) RepeatsLeft_ = 3;
    // A closed sender keeps the rendered frame in Values_ and returns false; Opened sends that
    // frame once the target connects.
    if (!Open_) return false;
    // An unchanged frame still goes out while repeats remain or resend=tick is set. Otherwise the
    // panel already has it, and the method returns true without sending.
    if (changed || Target_.ResendTick || RepeatsLeft_ > 0) return SendNow(now);
    return true;
}

TPanelSender::TClock::time_point TPanelSender::Run(TClock::time_point now) {
    // The first Run starts the first attempt; after that, a new attempt starts only when the retry
    // time has come in the Retrying state.
    if (!Started_ || (State_ == TState::Retrying && now >= NextAttempt_)) {
        Started_ = true;
        StartAttempt(now);
    }
    if (State_ == TState::Resolving) {
        // A result comes only once the lookup has ended. Until then the state stays Resolving, and
        // Run checks again after LookupCheckMs.
        if (auto result = Resolver_.Take()) {
            if (*result)
                Opened(**result, now);
            else
                Fail(result->Failure(), now);
        }
    }
    if (Open_) {
        const bool quick = Target_.ResendTick || RepeatsLeft_ > 0;
        // For example, a changed frame sent at t repeats at t+20 ms and t+40 ms; once the repeats
        // run out, the next send is a keep-alive at 900 ms after the last one.
        const auto due = LastSend_ + std::chrono::milliseconds(quick ? RepeatMs : KeepAliveMs);
        if (now >= due) SendNow(now);
    }
    // The transport's own work runs only while it is open, and only once the time it last returned
    // has come.
    if (Open_ && now >= NextService_) NextService_ = Transport_->Service(now);
    {
        std::lock_guard lock(HealthLock_);
        Health_.Packets = Transport_->Packets();
        const double window = std::chrono::duration<double>(now - WindowStart_).count();
        // The rate is averaged over a window of at least one second: 52 frames in 1.04 s gives
        // 50.0.
        if (window >= 1.0) {
            Health_.FramesPerSecond = static_cast<double>(WindowFrames_) / window;
            WindowFrames_ = 0;
            WindowStart_ = now;
        }
    }
    // The returned time is this sender's next deadline; TPanelOutput sleeps until the earliest
    // deadline of all its senders.
    switch (State_) {
        case TState::Resolving:
            return now + std::chrono::milliseconds(LookupCheckMs);
        case TState::Retrying:
            return NextAttempt_;
        case TState::Sending: {
            const bool quick = Target_.ResendTick || RepeatsLeft_ > 0;
            return std::min(LastSend_ + std::chrono::milliseconds(quick ? RepeatMs : KeepAliveMs),
                            NextService_);
        }
        case TState::Stopped:
            break;
    }
    return TClock::time_point::max();
}

void TPanelSender::End() {
    // Only an open sender blanks the panel and ends its stream; a sender still resolving or
    // retrying just becomes Stopped.
    if (Open_) {
        Map_.Render(TPanelFrame::Black(), Values_.data());
        Transport_->SendFrame(Values_.data());
        Transport_->Terminate();
    }
    Open_ = false;
    SetState(TState::Stopped, TClock::now());
    std::lock_guard lock(HealthLock_);
    Health_.Packets = Transport_->Packets();
}

TPanelHealth TPanelSender::Health() const {
    std::lock_guard lock(HealthLock_);
    TPanelHealth health = Health_;
    const auto now = TClock::now();
    health.StateSeconds = std::chrono::duration<double>(now - Since_).count();
    // A sender that has sent nothing for over two seconds sends no frames a second.
    if (now - WindowStart_ > std::chrono::seconds(2)) health.FramesPerSecond = 0;
    return health;
}

}  // namespace torvane
