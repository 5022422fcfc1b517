#pragma once
// TRemoteTarget: what the session bus may ask of a running player. The player window and the
// headless show (TShow) implement it; the bus services (remote/RemoteService.h) call it. It lives
// with the show, below the bus, so that a show without Qt can implement it.
//
// Threads: every operation is called on the thread that owns the TRemoteService (the show's
// thread), one at a time; an operation may run a nested event loop (a message box), and the bus
// may call in again from inside it. The target owns nothing of the caller's; the caller keeps
// the target alive for the service's whole life.
//
// The target tells the service when the movie on screen or the play state has changed by calling
// TRemoteService::Changed (see RemoteService.h).

#include <cstdint>
#include <string>
#include <vector>

#include "show/RemoteState.h"

namespace torvane {

class TRemoteTarget {
  public:
    virtual ~TRemoteTarget() = default;

    // The next or previous movie of the sequence (as the window's Next movie / Previous movie).
    virtual void NextMovie() = 0;
    virtual void PreviousMovie() = 0;
    // Resumes a paused movie; with no movie open, starts the sequence's current movie.
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void TogglePause() = 0;
    // Pauses and shows the first frame of the current movie.
    virtual void Stop() = 0;
    // What OpenNames did: the entries added, and each name that brought nothing to play (it
    // matched nothing, or the movie it added did not open, so that the show went on as it was)
    // with the reason in a plain sentence.
    struct TNamesOpened {
        int32_t Added = 0;
        std::vector<std::string> Refused;
        std::vector<std::string> Reasons;  // one per refused name
    };
    // Local names (files, list files, patterns; never URLs) added to the sequence as if dropped on
    // the window: they replace the sequence (Replace on open) only when they add entries and the
    // first movie opens. The window comes to the front when something was added. Error boxes open
    // after the call has returned, so that they do not hold the caller's reply.
    virtual TNamesOpened OpenNames(const std::vector<std::string>& names) = 0;
    // The window's open-movie entry: true when the movie plays. Blocks until then (an error box
    // included).
    virtual bool OpenMovie(const std::string& name, int32_t maxBlocks) = 0;
    // Brings the window to the front.
    virtual void Raise() = 0;
    // Closes the player after the call has returned.
    virtual void Quit() = 0;
    virtual TRemoteState State() const = 0;

    // Shows the frame of the movie on screen that is on screen positionUs microseconds after its
    // start (the bus's Seek and SetPosition); the sound follows. False when nothing is on screen
    // (or the target cannot seek).
    virtual bool SeekTo(int64_t positionUs) {
        (void)positionUs;
        return false;
    }
    // Sets the sound's level, 0..1 (the bus's Volume; State gives it); kept for the run. A
    // target without sound ignores it.
    virtual void SetVolume(double volume) { (void)volume; }
    // Puts the player's window on full screen (or back); a target without a window ignores it.
    virtual void SetFullScreen(bool on) { (void)on; }
};

}  // namespace torvane
