#pragma once
// The error that ends an addition whose names expand to more entries than one addition may add
// (a few short lists can multiply a pattern into millions of entries and exhaust time and
// memory), or whose patterns make it look at more folder entries than one addition may.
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
    // The other bound: directory entries looked at while searching the names' patterns.
    static TExpansionLimitError Searched(int64_t limit) {
        return TExpansionLimitError(
            "Searching for the names looked at more than " + std::to_string(limit) +
                " folder entries; the adding stopped there and the movies found until then were "
                "added.",
            static_cast<int32_t>(limit));
    }

    int32_t Limit() const { return Limit_; }

  private:
    TExpansionLimitError(const std::string& text, int32_t limit)
        : std::runtime_error(text), Limit_(limit) {}
    int32_t Limit_;
};

// The user cancelled an addition while it ran; what was added until then stays with it.
class TAdditionCancelled : public std::runtime_error {
  public:
    TAdditionCancelled() : std::runtime_error("The adding of names was cancelled.") {}
};

}  // namespace torvane
