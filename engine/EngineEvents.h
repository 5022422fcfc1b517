#pragma once
// TEngineEvents: what the engine tells its host. The host (the show) implements it and hands it
// to the engine when it creates it; every event has an empty default.
//
// Threads: every event but PictureShown is called on the show's thread (the thread that runs the
// engine's operations), never with an engine lock held. Failed: a failure of an operation before
// the operation returns, a failure the reader met when the show's thread handles the engine's
// WM_ENGINEFAILED message. PictureShown: on the tick's thread (the timer's, or the thread of a
// manual step). The events object belongs to the host and outlives the engine.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "common/RollEntry.h"
#include "common/TickPicture.h"
#include "engine/EngineFailure.h"
#include "platform/WindowMessages.h"

namespace torvane {

// The reader has failures for the show's thread (handled by TEngine::Handle).
constexpr uint32_t WM_ENGINEFAILED = WM_USER + 203;

// A pass through a movie that has ended, as the logbook records it.
struct TEndedMovie {
    int32_t Position = 0;             // in the sequence, 1-based
    std::optional<TRollEntry> Entry;  // the entry at that position when it ended (none: removed)
    uint32_t FirstStamp = 0;          // ms stamp of its first frame on show
    uint32_t NextStamp = 0;           // ms stamp of the frame that followed its last
    double EndClock = 0.0;            // time of day its last frame was delivered, in days
};

class TEngineEvents {
  public:
    // StateChanged's bits.
    static constexpr uint32_t ShownMovieChanged = 1;  // another movie's frame is on screen
    static constexpr uint32_t PlayStateChanged = 2;   // paused, playing or idle

    virtual ~TEngineEvents() = default;
    // Tick's thread: the picture of a frame just put on show. The listener copies what it needs
    // and returns at once; the picture is reused for the next frame.
    virtual void PictureShown(const TTickPicture& picture) { (void)picture; }
    // Show's thread: the movie on show or the play state changed (the bits above).
    virtual void StateChanged(uint32_t changes) { (void)changes; }
    // Show's thread: the first frame of a pass through the movie at a position was delivered.
    virtual void MovieStarted(int32_t position, const std::string& name) {
        (void)position, (void)name;
    }
    // Show's thread: a pass through a movie ended (its last frame gave way to the next pass's
    // first); the record is written to the logbook when logging is on, before this is told.
    virtual void MovieEnded(const TEndedMovie& movie) { (void)movie; }
    // A movie that cannot be opened or read, the reader's end on an error, a timer that did not
    // start; the show goes on as it can (see TEngineFailure::DuringShow).
    virtual void Failed(const TEngineFailure& failure) { (void)failure; }
};

// Events that pass each picture on and nothing else: for a host that only draws (the window's
// presenter, the export). The function runs on the tick's thread.
class TPictureEvents : public TEngineEvents {
  public:
    explicit TPictureEvents(std::function<void(const TTickPicture& picture)> shown)
        : Shown_(std::move(shown)) {}
    void PictureShown(const TTickPicture& picture) override { Shown_(picture); }

  private:
    std::function<void(const TTickPicture& picture)> Shown_;
};

}  // namespace torvane
