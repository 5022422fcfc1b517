#pragma once
// The real playback engine (reader thread, decoders, frame ring, wave output) driven one tick at a
// time by the export instead of the periodic timer. Before each tick it waits until the reader has
// what the tick needs, so every run shows the same frames at the same ticks: the frame the tick
// takes is the frame the player shows at that tick. The export thread acts as the player's window
// thread: it has each taken frame's picture drawn (the `draw` callback, in the tick step), receives
// the frame announcements, delivers each frame (logbook, sound hand-over, release) and hands
// finished wave blocks back.
//
// Threads: every operation on the export's thread; the engine's reader runs on its own.
// Ownership: owns the engine, its message queue and its timer service.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Panel.h"
#include "common/TickPicture.h"
#include "engine/Engine.h"
#include "engine/EngineEvents.h"
#include "engine/EngineMessages.h"
#include "export/SteppedTimerService.h"
#include "platform/MessageQueue.h"
#include "platform/WaveDevice.h"
#include "show/Show.h"

namespace torvane {

class TPacedPlayback {
  public:
    // What one tick did.
    struct TTick {
        bool Taken = false;      // a new frame went on show
        bool PassEnded = false;  // it was the last frame of a pass through its movie
        int32_t Hold = 0;        // its hold count (ticks on show)
        bool Stopped = false;    // the stop check asked to stop before the tick ran
    };
    // draw: called with the picture of the frame taken at a tick, in the tick step (the picture
    // is the engine's, read only during the call). device: the wave device (null: no sound).
    using TDraw = std::function<void(const TTickPicture& picture)>;
    TPacedPlayback(std::unique_ptr<TWaveDevice> device, TDraw draw);
    ~TPacedPlayback();

    // Adds the names as a drop (movies, list files, patterns), sets the tick rate and the gamma
    // correction, and opens the first movie. Throws TExportError when there is nothing to play.
    void Start(const std::vector<std::string>& names, TTickRate rate, bool gamma);
    // Movies in the sequence.
    int32_t Movies();
    // Asked while a tick waits for the reader; true stops the wait (the tick then reports
    // Stopped). For a cancel or a signal that must not wait for a slow reader.
    void SetStopCheck(std::function<bool()> stop) { Stop_ = std::move(stop); }
    // One tick. Throws TExportError when the engine cannot go on (a movie that cannot be read).
    TTick Step();
    // Handles the engine's messages waiting: frames announced (drawn and delivered) and finished
    // wave blocks (handed back after the device has played).
    void Pump();
    // The engine.
    TEngine& Engine() { return Show_->Engine(); }

  private:
    bool WaitForReader();
    std::string CurrentName();
    // "cannot play NAME", with the engine's first failure when it told one.
    std::string CannotPlay();

    TMessageQueue Window_{100000};
    TSteppedTimerService Timers_;
    std::unique_ptr<TPictureEvents> Pictures_;  // the show's host: draws each picture taken
    std::unique_ptr<TShow> Show_;               // the engine and the handling of its messages
    TDraw Draw_;
    std::function<bool()> Stop_;
    TTick Last_;                // the tick being stepped
    std::string FirstFailure_;  // the engine's first failure, on one line; empty: none
};

}  // namespace torvane
