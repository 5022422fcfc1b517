#pragma once
// The error that ends an addition whose names expand to more entries than one addition may add:
// a few short lists can multiply a pattern into millions of entries and exhaust time and memory.
// The entries added up to the limit stay. Reported like an input/output error: by the window
// thread's general error handling, or by the tool on stderr.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace torvane {

class TExpansionLimitError : public std::runtime_error {
  public:
    explicit TExpansionLimitError(int32_t limit)
        : std::runtime_error("The names expand to more than " + std::to_string(limit) +
                             " movies; the first " + std::to_string(limit) +
                             " were added and the rest left out."),
          Limit_(limit) {}

    int32_t Limit() const { return Limit_; }

  private:
    int32_t Limit_;
};

}  // namespace torvane
