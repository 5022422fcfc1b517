#pragma once
// The window's message queue on Qt: a TMessageQueue of the start-up capacity (35 undelivered
// messages) whose wake handler schedules a drain on the window thread. The drain takes the
// messages one by one, in the order they were posted, and hands each to the dispatcher.
//
// Threads: Post/PostAlways from any thread; the dispatcher runs on the window thread (the thread
// that constructed the poster). Construct and destroy on the window thread; drains scheduled
// before destruction are dropped with it.

#include <atomic>
#include <functional>
#include <memory>

#include <QObject>

#include "platform/MessageQueue.h"

namespace torvane {

class TWindowPoster {
  public:
    using TDispatcher = std::function<void(const TWindowMessage&)>;

    explicit TWindowPoster(TDispatcher dispatcher,
                           std::size_t capacity = TMessageQueue::DefaultCapacity);
    TWindowPoster(const TWindowPoster&) = delete;
    TWindowPoster& operator=(const TWindowPoster&) = delete;

    // The poster to hand to the engine and the wave output.
    TMessageQueue& Queue() { return Queue_; }
    // Delivers what waits now; window thread. Also what a scheduled drain runs.
    void Drain();

  private:
    void Wake();

    TDispatcher Dispatcher_;
    TMessageQueue Queue_;
    std::unique_ptr<QObject> Context_;  // the drains are queued to it
    std::atomic<bool> DrainScheduled_{false};
};

}  // namespace torvane
