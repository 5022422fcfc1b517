#pragma once
// TSignalCloser: SIGTERM, SIGINT and SIGHUP end the player as closing its window does (the panel
// blanked, the streams ended, the logbook closed) instead of killing it with the roof still lit.
// The signal handler only writes the signal's number to a pipe; a QSocketNotifier on the pipe's
// other end calls the handler on the window thread, where ending is safe.
//
// Threads: create, use and destroy on the window thread (one instance at a time: the handlers
// write to its pipe). The handler runs on the window thread from its event loop. The signals'
// former dispositions come back when it is destroyed.

#include <array>
#include <csignal>
#include <functional>
#include <memory>

#include <QObject>

class QSocketNotifier;

namespace torvane {

class TSignalCloser : public QObject {
    Q_OBJECT
  public:
    static constexpr std::array<int, 3> Signals = {SIGTERM, SIGINT, SIGHUP};

    // onSignal: called with the signal's number, once for each signal received.
    explicit TSignalCloser(std::function<void(int signal)> onSignal);
    ~TSignalCloser() override;
    TSignalCloser(const TSignalCloser&) = delete;
    TSignalCloser& operator=(const TSignalCloser&) = delete;

    // False when the pipe could not be made; the signals then keep their default action.
    bool Installed() const { return Installed_; }

  private:
    void ReadSignals();

    std::function<void(int)> OnSignal_;
    std::array<int, 2> Pipe_{-1, -1};
    std::array<struct sigaction, Signals.size()> Previous_{};
    std::unique_ptr<QSocketNotifier> Notifier_;
    bool Installed_ = false;
};

}  // namespace torvane
