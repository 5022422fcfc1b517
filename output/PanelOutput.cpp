#include "output/PanelOutput.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>

#include "output/PanelSender.h"
#include "output/TestPattern.h"

namespace torvane {

TPanelOutput::TPanelOutput(TReport report)
    : Report_(std::move(report)),
      Writing_(std::make_unique<TPanelFrame>()),
      Pending_(std::make_unique<TPanelFrame>()),
      Working_(std::make_unique<TPanelFrame>()) {
    Thread_ = std::thread([this] { Run(); });
}

TPanelOutput::~TPanelOutput() {
    Stop();
}

void TPanelOutput::Configure(std::vector<TOutputTarget> targets, const TCid& cid) {
    {
        std::lock_guard lock(Lock_);
        NewTargets_ = std::move(targets);
        NewCid_ = cid;
    }
    Wake_.notify_one();
}

void TPanelOutput::SetTestPattern(bool on) {
    TestPattern_ = on;
    Wake_.notify_one();
}

void TPanelOutput::ShowFrame(const TPanelFrame& frame) {
    *Writing_ = frame;
    {
        std::lock_guard lock(Lock_);
        if (HasPending_) ++Replaced_;
        std::swap(Writing_, Pending_);
        HasPending_ = true;
    }
    Wake_.notify_one();
}

void TPanelOutput::Stop() {
    {
        std::lock_guard lock(Lock_);
        Stopping_ = true;
    }
    Wake_.notify_one();
    if (Thread_.joinable()) Thread_.join();
}

void TPanelOutput::SendToAll(const TPanelFrame& frame) {
    for (auto& sender : Senders_) sender->Send(frame);
    if (!Senders_.empty()) ++FramesSent_;
}

void TPanelOutput::EndStreams() {
    for (auto& sender : Senders_) {
        sender->Send(TPanelFrame::Black());
        sender->Terminate();
    }
    Senders_.clear();
}

void TPanelOutput::ApplyTargets(std::vector<TOutputTarget> targets, const TCid& cid) {
    EndStreams();
    for (const TOutputTarget& target : targets) {
        auto sender = std::make_unique<TPanelSender>(target, cid, Report_);
        sender->Open();  // a failure is reported; the sender then sends nothing
        Senders_.push_back(std::move(sender));
    }
}

void TPanelOutput::Run() {
    using Clock = std::chrono::steady_clock;
    // The frame leaves right after its tick: the sender asks for the timer's real-time
    // scheduling, one step below it, and keeps normal scheduling when refused.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 9;
    pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param);
    auto lastSent = Clock::now();
    int patternStep = 0;
    bool patternWasOn = false;
    while (true) {
        std::optional<std::vector<TOutputTarget>> targets;
        TCid cid{};
        bool fresh = false;
        {
            std::unique_lock lock(Lock_);
            const bool pattern = TestPattern_;
            const auto wait = pattern ? std::chrono::milliseconds(PatternStepMs)
                                      : std::chrono::milliseconds(RepeatMs);
            Wake_.wait_until(lock, lastSent + wait, [&] {
                return Stopping_ || HasPending_ || NewTargets_.has_value() ||
                       TestPattern_ != patternWasOn;
            });
            if (Stopping_) break;
            targets = std::move(NewTargets_);
            NewTargets_.reset();
            cid = NewCid_;
            if (HasPending_) {
                std::swap(Pending_, Working_);
                HasPending_ = false;
                fresh = true;
            }
        }
        if (targets) ApplyTargets(std::move(*targets), cid);
        if (fresh) Last_ = *Working_;
        const bool pattern = TestPattern_;
        if (pattern) {
            if (!patternWasOn) patternStep = 0;
            const bool due = Clock::now() >= lastSent + std::chrono::milliseconds(PatternStepMs);
            if (due || !patternWasOn || targets) {
                SendToAll(TestPatternFrame(patternStep++));
                lastSent = Clock::now();
            }
        } else if (fresh || targets || patternWasOn ||
                   Clock::now() >= lastSent + std::chrono::milliseconds(RepeatMs)) {
            SendToAll(Last_);
            lastSent = Clock::now();
        }
        patternWasOn = pattern;
    }
    EndStreams();
}

}  // namespace torvane
