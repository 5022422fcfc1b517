#pragma once
// TEngineEvents: what the engine tells its host. The host (the show) implements it and hands it
// to the engine before the first movie; every event has an empty default.
//
// Threads: Failed is called on the show's thread (the thread that runs the engine's operations),
// never with an engine lock held: a failure of an operation before the operation returns, a
// failure the reader met when the show's thread handles the engine's WM_ENGINEFAILED message
// (TEngineMessages). The events object belongs to the host and outlives the engine.

#include "engine/EngineFailure.h"
#include "platform/WindowMessages.h"

namespace torvane {

// The reader has failures for the show's thread (TBufferIO::DeliverFailures).
constexpr uint32_t WM_ENGINEFAILED = WM_USER + 203;

class TEngineEvents {
  public:
    virtual ~TEngineEvents() = default;
    // A movie that cannot be opened or read, the reader's end on an error, a timer that did not
    // start; the show goes on as it can (see TEngineFailure::DuringShow).
    virtual void Failed(const TEngineFailure& failure) { (void)failure; }
};

}  // namespace torvane
