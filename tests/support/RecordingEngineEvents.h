#pragma once
// Records the engine's events (engine/EngineEvents.h) for tests: the failures in the order told,
// the changes, the movies started and ended, and the frame number and movie of each picture put
// on show. The events come on the show's thread and the tick's; the record may be read from any
// thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineEvents.h"

namespace torvane::test {

class TRecordingEngineEvents : public TEngineEvents {
  public:
    // A picture put on show: its movie's name and its frame number in the pass.
    struct TShown {
        std::string Movie;
        int32_t Frame = 0;
    };

    void Failed(const TEngineFailure& failure) override {
        std::lock_guard lock(Lock_);
        Failures_.push_back(failure);
    }
    void PictureShown(const TTickPicture& picture) override {
        if (OnPicture) OnPicture(picture);
        std::lock_guard lock(Lock_);
        Pictures_.push_back({picture.Movie ? *picture.Movie : std::string(), picture.Frame});
    }
    // Also called with each picture, on the tick's thread (set before the first tick).
    std::function<void(const TTickPicture& picture)> OnPicture;
    void StateChanged(uint32_t changes) override {
        std::lock_guard lock(Lock_);
        Changes_.push_back(changes);
    }
    void MovieStarted(int32_t position, const std::string& name) override {
        std::lock_guard lock(Lock_);
        Started_.emplace_back(position, name);
    }
    void MovieEnded(const TEndedMovie& movie) override {
        std::lock_guard lock(Lock_);
        Ended_.push_back(movie);
    }

    std::vector<TEngineFailure> Failures() const { return Read(Failures_); }
    std::vector<TShown> Pictures() const { return Read(Pictures_); }
    std::vector<uint32_t> Changes() const { return Read(Changes_); }
    std::vector<std::pair<int32_t, std::string>> Started() const { return Read(Started_); }
    std::vector<TEndedMovie> Ended() const { return Read(Ended_); }
    // Forgets everything recorded so far.
    void Clear() {
        std::lock_guard lock(Lock_);
        Failures_.clear(), Pictures_.clear(), Changes_.clear(), Started_.clear(), Ended_.clear();
    }

  private:
    template <typename T>
    T Read(const T& record) const {
        std::lock_guard lock(Lock_);
        return record;
    }

    mutable std::mutex Lock_;
    std::vector<TEngineFailure> Failures_;
    std::vector<TShown> Pictures_;
    std::vector<uint32_t> Changes_;
    std::vector<std::pair<int32_t, std::string>> Started_;
    std::vector<TEndedMovie> Ended_;
};

}  // namespace torvane::test
