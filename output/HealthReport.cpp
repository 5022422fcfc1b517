/*
 * Decides when the panel status line is due by comparing each panel's state and last error with
 * those last shown, and by timing the quiet interval.
 */
#include "output/HealthReport.h"

namespace torvane {

std::optional<std::string> TPanelHealthReport::Due(const std::vector<TPanelHealth>& panels,
                                                   TClock::time_point now) {
    std::vector<std::string> kinds;
    for (const TPanelHealth& panel : panels) kinds.push_back(panel.State + "\n" + panel.LastError);
    const bool changed = kinds != Shown_;
    const bool quietOver = ShownAt_ && now - *ShownAt_ >= std::chrono::seconds(QuietSeconds);
    // An empty panel list never gives a line; the first call with panels always does, since Shown_
    // starts empty.
    if (panels.empty() || (!changed && !quietOver)) return std::nullopt;
    Shown_ = std::move(kinds);
    ShownAt_ = now;
    std::string line;
    for (const TPanelHealth& panel : panels)
        line += (line.empty() ? "" : "; ") + panel.Url + ": " + HealthText(panel);
    return line;
}

}  // namespace torvane
