/*
 * Routes termination signals through a non-blocking pipe. The handler only writes the signal's
 * number, and the notifier on the read end drains it on the window thread. WriteEnd is set before
 * the handlers go in and cleared only after they are restored.
 */
#include "player/SignalCloser.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <QSocketNotifier>

namespace torvane {
namespace {

// A global because a signal handler can reach no instance.
volatile sig_atomic_t WriteEnd = -1;  // the pipe's write end while a closer is installed

void WriteSignal(int signal) {
    // Saved and restored so the interrupted code sees its own errno.
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    if (WriteEnd >= 0) (void)!write(WriteEnd, &number, 1);  // a full pipe: one is pending anyway
    errno = saved;
}

}  // namespace

TSignalCloser::TSignalCloser(std::function<void(int)> onSignal) : OnSignal_(std::move(onSignal)) {
    // Non-blocking, so the handler's write never stalls and the read loop ends when the pipe is
    // empty.
    if (pipe2(Pipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
    Notifier_ = std::make_unique<QSocketNotifier>(Pipe_[0], QSocketNotifier::Read);
    connect(Notifier_.get(), &QSocketNotifier::activated, this, &TSignalCloser::ReadSignals);
    WriteEnd = Pipe_[1];
    struct sigaction action {};
    action.sa_handler = &WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < Signals.size(); ++i) sigaction(Signals[i], &action, &Previous_[i]);
    Installed_ = true;
}

TSignalCloser::~TSignalCloser() {
    if (Installed_)
        for (std::size_t i = 0; i < Signals.size(); ++i)
            sigaction(Signals[i], &Previous_[i], nullptr);
    WriteEnd = -1;
    Notifier_.reset();
    for (const int end : Pipe_)
        if (end >= 0) close(end);
}

void TSignalCloser::ReadSignals() {
    unsigned char numbers[16];
    for (;;) {
        const ssize_t got = read(Pipe_[0], numbers, sizeof numbers);
        // With the pipe empty, read fails with EAGAIN, which ends the drain.
        if (got <= 0) return;
        for (ssize_t i = 0; i < got; ++i)
            if (OnSignal_) OnSignal_(numbers[i]);
    }
}

}  // namespace torvane
