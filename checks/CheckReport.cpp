#include "checks/CheckReport.h"

#include <cstdio>

namespace torvane {

std::string FlashesText(int32_t transitions) {
    return std::to_string(transitions / 2) + (transitions % 2 ? ".5" : "");
}

const char* FlashKindName(TFlashKind kind) {
    return kind == TFlashKind::Red ? "red" : "general";
}

std::string CheckLine(const std::string& name, const TCheckOptions& options,
                      const TCheckResult& result) {
    char brightness[64];
    std::snprintf(brightness, sizeof brightness, "%.1f %.1f", result.BrightnessMean,
                  result.BrightnessMax);
    return "check " + name + " rate " + options.RateName() + " ticks " +
           std::to_string(result.Ticks) + " flashes " + FlashesText(result.GeneralTransitions) +
           " red " + FlashesText(result.RedTransitions) + " brightness " + brightness +
           " verdict " + (result.Passes() ? "pass" : "fail");
}

std::vector<std::string> FailLines(const TCheckResult& result) {
    std::vector<std::string> lines;
    for (const TFailStretch& stretch : result.Stretches) {
        char times[64];
        std::snprintf(times, sizeof times, "%.2f %.2f", stretch.FromSeconds, stretch.ToSeconds);
        lines.push_back(std::string("fail ") + FlashKindName(stretch.Kind) + " " + times + " " +
                        FlashesText(stretch.Transitions));
    }
    return lines;
}

}  // namespace torvane
