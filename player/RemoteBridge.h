#pragma once
// TRemoteBridge: the player window as the session bus sees it. It carries out the bus's requests
// with the window's own commands and entries (so menu check marks, caption and screen saver stay
// right), reports the movie the caption names and the play state from the engine, and, when given a
// bus, puts the player on it (TRemoteService) and passes the window's change notices on to it.
//
// Threads: window thread only. The window must outlive the bridge; the bridge owns the service.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QObject>

#include "remote/RemoteService.h"
#include "show/RemoteTarget.h"

namespace torvane {

class TStretchWindow;

class TRemoteBridge : public TRemoteTarget {
  public:
    // bus: where to offer the player; nothing: no remote control (the window works alone).
    TRemoteBridge(TStretchWindow& window, std::optional<QDBusConnection> bus);
    ~TRemoteBridge() override;
    TRemoteBridge(const TRemoteBridge&) = delete;
    TRemoteBridge& operator=(const TRemoteBridge&) = delete;

    // The service on the bus; null without a bus.
    const TRemoteService* Service() const { return Service_.get(); }

    void NextMovie() override;
    void PreviousMovie() override;
    void Play() override;
    void Pause() override;
    void TogglePause() override;
    // Pauses, starts the movie on screen again and steps until its first frame is shown.
    void Stop() override;
    // The names go to the window as a drop does (the answer says what was added and refused);
    // the boxes asked for meanwhile (a movie that does not open, a list that cannot be read)
    // show after the answer.
    TNamesOpened OpenNames(const std::vector<std::string>& names) override;
    bool OpenMovie(const std::string& name, int32_t maxBlocks) override;
    void Raise() override;
    void Quit() override;
    // The movie the caption names (the sequence's current movie) and the play state.
    TRemoteState State() const override;
    // The window's seeking and sound level (TStretchWindow::SeekToUs, SetVolume).
    bool SeekTo(int64_t positionUs) override;
    void SetVolume(double volume) override;
    void SetFullScreen(bool on) override;

  private:
    void StepToFirstFrame(int attemptsLeft);

    TStretchWindow& Window_;
    std::unique_ptr<QObject> Context_;  // receives the bridge's deferred work; dies with it
    std::unique_ptr<TRemoteService> Service_;
};

}  // namespace torvane
