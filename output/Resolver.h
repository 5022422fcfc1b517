#pragma once
// Looks a host name up without holding its caller: the lookup runs on a thread of its own, and
// the caller asks now and then whether it has finished. An address literal is answered at once.
// A lookup still running when its resolver goes away finishes on its own and is forgotten, so
// stopping never waits for a slow name server.
// One owning thread (the output's sender thread) calls Start and Take.

#include <memory>
#include <optional>
#include <string>

#include "common/Result.h"
#include "output/UdpDestination.h"

namespace torvane {

class TResolver {
  public:
    TResolver() = default;
    ~TResolver();
    TResolver(const TResolver&) = delete;
    TResolver& operator=(const TResolver&) = delete;

    // Begins looking host up (an earlier lookup still running is forgotten).
    void Start(const std::string& host, uint16_t port);
    // The address found (with the port given to Start) once the lookup has finished, or a
    // failure (TOutputErrc::HostNotFound) saying why; none while it runs (or when none was
    // started).
    std::optional<TResult<TSocketAddress>> Take();
    bool Running() const { return static_cast<bool>(State_); }

  private:
    struct TState;
    std::shared_ptr<TState> State_;
};

}  // namespace torvane
