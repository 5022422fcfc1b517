#pragma once
// Records the engine's events (engine/EngineEvents.h) for tests: the failures in the order told.
// Failed is called on the thread that runs the engine's operations; the record may be read from
// any thread.

#include <mutex>
#include <vector>

#include "engine/EngineEvents.h"

namespace torvane::test {

class TRecordingEngineEvents : public TEngineEvents {
  public:
    void Failed(const TEngineFailure& failure) override {
        std::lock_guard lock(Lock_);
        Failures_.push_back(failure);
    }
    std::vector<TEngineFailure> Failures() const {
        std::lock_guard lock(Lock_);
        return Failures_;
    }

  private:
    mutable std::mutex Lock_;
    std::vector<TEngineFailure> Failures_;
};

}  // namespace torvane::test
