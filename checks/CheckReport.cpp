/*
 * Formats a check result as the text lines of the command-line report: one check line, then fail
 * and warn lines built from the result's stretches, and one sentence of advice per stretch kind.
 * Counts are kept as changes and printed as flashes through FlashesText.
 */
#include "checks/CheckReport.h"

#include <cstdio>

namespace torvane {

std::string FlashesText(int32_t transitions) {
    // Halves the change count with integer division and adds ".5" for an odd count: 7 changes give
    // "3" then ".5", so "3.5".
    return std::to_string(transitions / 2) + (transitions % 2 ? ".5" : "");
}

const char* FlashKindName(TFlashKind kind) {
    switch (kind) {
        case TFlashKind::Red:
            return "red";
        case TFlashKind::Pattern:
            return "pattern";
        // General, and any other value, falls here.
        default:
            return "general";
    }
}

const char* MeasuredName(TMeasured measured) {
    switch (measured) {
        case TMeasured::Source:
            return "source";
        case TMeasured::Shown:
            return "shown";
        default:
            return "panel";
    }
}

std::string CheckLine(const std::string& name, const TCheckOptions& options,
                      const TCheckResult& result) {
    char brightness[64];
    std::snprintf(brightness, sizeof brightness, "%.1f %.1f", result.BrightnessMean,
                  result.BrightnessMax);
    // For example "check a.img rate 50 ticks 3000 flashes 3.5 red 0 brightness 12.5 40.0 verdict
    // fail measured panel" when seven general changes exceed the six allowed.
    return "check " + name + " rate " + options.RateName() + " ticks " +
           std::to_string(result.Ticks) + " flashes " + FlashesText(result.GeneralTransitions) +
           " red " + FlashesText(result.RedTransitions) + " brightness " + brightness +
           " verdict " + (result.Passes() ? "pass" : "fail") + " measured " +
           MeasuredName(result.Measured);
}

namespace {

std::string Times(const TFailStretch& stretch) {
    char times[64];
    std::snprintf(times, sizeof times, "%.2f %.2f", stretch.FromSeconds, stretch.ToSeconds);
    return times;
}

}  // namespace

std::vector<std::string> FailLines(const TCheckResult& result) {
    std::vector<std::string> lines;
    for (const TFailStretch& stretch : result.Stretches) {
        std::string line =
            std::string("fail ") + FlashKindName(stretch.Kind) + " " + Times(stretch);
        // Pattern stretches carry no change count, so their lines end with the times.
        if (stretch.Kind != TFlashKind::Pattern) line += " " + FlashesText(stretch.Transitions);
        lines.push_back(line);
    }
    // Warn lines come after every fail line, whatever their times.
    for (const TFailStretch& stretch : result.Extended)
        lines.push_back("warn extended " + Times(stretch) + " " + FlashesText(stretch.Transitions));
    return lines;
}

// The sentence depends on the kind alone; the stretch's times and counts do not change it.
std::string AdviceText(const TFailStretch& stretch) {
    switch (stretch.Kind) {
        case TFlashKind::Red:
            return "Make the red flash no more than three times a second here, make the flashing "
                   "part cover no more than a quarter of the panel, or use a less saturated red.";
        case TFlashKind::Pattern:
            return "Show the pattern for less than half a second, use fewer stripes or less "
                   "contrast between them, or make it cover less than a quarter of the panel.";
        default:
            return "Make it flash no more than three times a second here, make the changing part "
                   "cover no more than a quarter of the panel, or lower the contrast between its "
                   "light and dark states.";
    }
}

}  // namespace torvane
