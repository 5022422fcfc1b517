/*
 * Runs the panel output's own sender thread. The controlling thread posts new targets, the
 * test-pattern switch and the stop request under Lock_, and the tick's thread posts frames through
 * a three-buffer mailbox. Run wakes on any of these, or at the earliest time a sender is due. Each
 * pass takes what was posted, rebuilds the senders when the targets changed, shows the test
 * pattern or the newest frame to every sender, and lets each sender do its due work. Only this
 * thread changes Senders_, and it does so under SendersLock_, so Health can read the list from
 * other threads.
 */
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
    // The thread starts in the body, after every member is constructed, because Run uses them from
    // its first pass.
    Thread_ = std::thread([this] { Run(); });
}

TPanelOutput::~TPanelOutput() {
    Stop();
}

void TPanelOutput::Configure(std::vector<TOutputTarget> targets, const TCid& cid) {
    {
        std::lock_guard lock(Lock_);
        // A second Configure before the thread wakes replaces the first one; only the latest
        // target list is applied.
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
        // A frame still waiting is dropped in favour of this one and counted as replaced. The swap
        // hands the old pending buffer back to be written next time.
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
    // The thread is joinable only the first time, so a second Stop, or the destructor after Stop,
    // does nothing more.
    if (Thread_.joinable()) Thread_.join();
}

std::vector<TPanelHealth> TPanelOutput::Health() const {
    std::lock_guard lock(SendersLock_);
    std::vector<TPanelHealth> health;
    for (const auto& sender : Senders_) health.push_back(sender->Health());
    return health;
}

void TPanelOutput::ShowToAll(const TPanelFrame& frame) {
    const auto now = TPanelSender::TClock::now();
    // The frame counts only when there is at least one sender and every sender has it. Putting the
    // call first in the && makes each sender get Show, even after an earlier one failed.
    bool everywhere = !Senders_.empty();
    for (auto& sender : Senders_) everywhere = sender->Show(frame, now) && everywhere;
    if (everywhere) ++FramesSent_;
}

void TPanelOutput::EndStreams() {
    for (auto& sender : Senders_) sender->End();
    // Streams end before SendersLock_ is taken, so Health is not held up while they end; only the
    // clearing of the list happens under the lock.
    std::lock_guard lock(SendersLock_);
    Senders_.clear();
}

void TPanelOutput::ApplyTargets(std::vector<TOutputTarget> targets, const TCid& cid) {
    EndStreams();
    std::vector<std::unique_ptr<TPanelSender>> senders;
    for (const TOutputTarget& target : targets) {
        senders.push_back(std::make_unique<TPanelSender>(target, cid, Report_));
        // A new sender is not open yet, so this only renders Last_ into its values; the sender
        // sends them as soon as it connects.
        senders.back()->Show(Last_, TPanelSender::TClock::now());
    }
    std::lock_guard lock(SendersLock_);
    Senders_ = std::move(senders);
}

void TPanelOutput::Run() {
    using Clock = TPanelSender::TClock;
    // The frame leaves right after its tick: the sender asks for the timer's real-time
    // scheduling, one step below it, and keeps normal scheduling when refused.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 9;
    pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param);
    auto lastPattern = Clock::now();
    auto due = Clock::now();
    int patternStep = 0;
    bool patternWasOn = false;
    while (true) {
        std::optional<std::vector<TOutputTarget>> targets;
        TCid cid{};
        bool fresh = false;
        {
            std::unique_lock lock(Lock_);
            // The wait lasts at most RepeatMs, and less when a sender is due sooner or the next
            // pattern step comes first. Flipping the test-pattern switch also ends it.
            auto until = std::min(due, Clock::now() + std::chrono::milliseconds(RepeatMs));
            if (TestPattern_)
                until = std::min(until, lastPattern + std::chrono::milliseconds(PatternStepMs));
            Wake_.wait_until(lock, until, [&] {
                return Stopping_ || HasPending_ || NewTargets_.has_value() ||
                       TestPattern_ != patternWasOn;
            });
            if (Stopping_) break;
            // Moving from an optional leaves it engaged, holding a moved-from vector, so it must
            // also be reset.
            targets = std::move(NewTargets_);
            NewTargets_.reset();
            cid = NewCid_;
            if (HasPending_) {
                // The pending buffer becomes the working one and the old working buffer becomes
                // pending, so ShowFrame never writes into the buffer being read here.
                std::swap(Pending_, Working_);
                HasPending_ = false;
                fresh = true;
            }
        }
        if (fresh) Last_ = *Working_;
        if (targets) ApplyTargets(std::move(*targets), cid);
        const bool pattern = TestPattern_;
        if (pattern) {
            if (!patternWasOn) patternStep = 0;
            const bool step =
                Clock::now() >= lastPattern + std::chrono::milliseconds(PatternStepMs);
            // The pattern goes out on each step, right after it is switched on, and after the
            // targets are rebuilt, so that new senders get it at once.
            if (step || !patternWasOn || targets) {
                ShowToAll(TestPatternFrame(patternStep));
                // PatternShown_ wraps at PanelHeight, while patternStep keeps counting and is
                // passed to TestPatternFrame unwrapped.
                PatternShown_ = patternStep++ % PanelHeight;
                lastPattern = Clock::now();
            }
        } else if (fresh || patternWasOn) {
            PatternShown_ = -1;
            ShowToAll(Last_);
        }
        patternWasOn = pattern;
        const auto now = Clock::now();
        // With no senders, due stays at max and only RepeatMs limits the wait.
        due = Clock::time_point::max();
        for (auto& sender : Senders_) due = std::min(due, sender->Run(now));
    }
    EndStreams();
}

}  // namespace torvane
