#pragma once
// TEngineMessages: what a window thread does with the engine's messages, written once for every
// driver of the engine (the player window, the export, the headless tools):
// - WM_FRAMEREADY: the Draw handler learns what the announced frame is (its picture went to the
//   engine's picture listeners when the tick took it), then the engine delivers it
//   (TBufferIO::DeliverFrame: logbook record, sound hand-over, release, change handler), then the
//   Delivered handler gets the same facts;
// - WM_FRAMETICK: the engine compares the movie on screen and the play state with what its change
//   handler was told (TBufferIO::CheckChanges), then the Ticked handler learns whether the frame
//   on show holds on or the tick missed (nothing was due);
// - WM_ENGINEFAILED: the failures the reader met go to the engine's events
//   (TBufferIO::DeliverFailures);
// - MM_WOM_DONE: the finished wave block goes back to the engine's wave output.
// Every handler may be empty.
//
// Errors: a delivery that throws (the logbook's write error) has released its slot already; the
// engine's changes are still told, then the Error handler gets the error, or, without one, it is
// thrown on to the caller of Handle.
//
// Threads: Handle on the engine's window thread only (the thread that runs its movie operations).
// The engine must outlive the dispatcher.

#include <cstdint>
#include <exception>
#include <functional>

#include "engine/BufferIO.h"
#include "platform/MessagePoster.h"

namespace torvane {

class TEngineMessages {
  public:
    struct THandlers {
        // Before the delivery: the frame and the sound it hands to the wave output.
        std::function<void(const TBufferIO::TFrameFacts& frame)> Draw;
        // After the delivery (the sound handed on), with the same facts.
        std::function<void(const TBufferIO::TFrameFacts& frame)> Delivered;
        // WM_FRAMETICK, a tick without a new frame; held: the frame on show holds on (false: a
        // miss, nothing was due).
        std::function<void(bool held)> Ticked;
        // A delivery's error; null: thrown on.
        std::function<void(const std::exception& error)> Error;
    };

    TEngineMessages(TBufferIO& engine, THandlers handlers);

    // Handles one message; false when it is none of the engine's (nothing was done).
    bool Handle(const TWindowMessage& message);

  private:
    void FrameReady(int32_t slot);

    TBufferIO& Engine_;
    THandlers Handlers_;
};

}  // namespace torvane
