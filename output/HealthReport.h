#pragma once
// When a show running without a window says how its panels are: a status line naming each
// panel's health, due when a panel's state changes or a new error appears (the last error's text
// changes), and otherwise once every QuietSeconds so that a log shows the output is alive. Plain
// value type; one thread.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "output/PanelHealth.h"

namespace torvane {

class TPanelHealthReport {
  public:
    using TClock = std::chrono::steady_clock;

    // The line due at now for these panels ("URL: HealthText; URL: ..."), or nothing.
    std::optional<std::string> Due(const std::vector<TPanelHealth>& panels, TClock::time_point now);

    static constexpr int QuietSeconds = 60;

  private:
    std::vector<std::string> Shown_;  // each panel's state and last error, as shown last
    std::optional<TClock::time_point> ShownAt_;
};

}  // namespace torvane
