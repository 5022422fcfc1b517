#include "platform/qt/WindowPoster.h"

#include <QMetaObject>

namespace torvane {

TWindowPoster::TWindowPoster(TDispatcher dispatcher, std::size_t capacity)
    : Dispatcher_(std::move(dispatcher)), Queue_(capacity), Context_(std::make_unique<QObject>()) {
    Queue_.SetWakeHandler([this] { Wake(); });
}

void TWindowPoster::Wake() {
    // One scheduled drain at a time: it takes everything that arrived before it ran.
    if (DrainScheduled_.exchange(true)) return;
    QMetaObject::invokeMethod(
        Context_.get(), [this] { Drain(); }, Qt::QueuedConnection);
}

void TWindowPoster::Drain() {
    DrainScheduled_ = false;
    // One message at a time: a handler may open a nested event loop (a message box), which may
    // run a drain of its own; both keep the queue's order.
    while (auto message = Queue_.TryTake()) Dispatcher_(*message);
}

}  // namespace torvane
