#pragma once
// Finds regular patterns on the panel (stripes, bars, checkerboards) and the stretches in which
// one stays on show long enough to fail.
//
// A picture shows a regular pattern when at least PatternAreaShare of the panel's pixels lie in
// patterned runs. A patterned run is found along a row (vertical stripes, checkerboards, slanted
// bars) or a column (horizontal stripes) of the panel's relative luminance:
// - edges: walking along the line, an edge is where the luminance has risen by at least
//   PatternContrast from the lowest point since the last edge (or fallen by that much from the
//   highest point), so light and dark bars differ by at least that contrast and the edges
//   alternate between light-to-dark and dark-to-light;
// - bars: edges at least PatternMinBar panel pixels apart; a finer alternation is the panel's
//   ordered dithering (one-pixel checkers that blend into a mixed colour at viewing distance),
//   and no run goes across it;
// - regular: a run of edges whose spacings (bar widths in panel pixels) all lie within a factor
//   of two of each other;
// - more than PatternPairs light-dark pairs: a run of at least 2 x (PatternPairs + 1) - 1 edges,
//   which bound at least 2 x (PatternPairs + 1) bars.
// The run covers the line from one mean bar width before its first edge to one after its last.
// Patterns finer than the panel's pixels average out in the measure and are not seen; the panel
// cannot show them either.
//
// A stretch fails (kind Pattern) when pictures with a pattern stay on show, one after another,
// for PatternSeconds or more: from the time the first goes on show to the time the first picture
// without one does (or the end of the pass).
//
// Owned by one check on one thread.

#include <cstdint>
#include <optional>
#include <vector>

#include "checks/CheckResult.h"
#include "checks/PanelLight.h"

namespace torvane {

constexpr float PatternContrast = 0.1f;
constexpr int PatternPairs = 5;
constexpr int PatternMinBar = 2;
constexpr double PatternAreaShare = 0.25;
constexpr double PatternSeconds = 0.5;

class TPatternDetector {
  public:
    // The share of the panel (0..1) that lies in patterned runs.
    static double PatternShare(const TPanelLight& picture);

    // The picture goes on show at `timeNs`.
    void Show(int64_t timeNs, const TPanelLight& picture);
    // The pass ends at `timeNs`: a pattern on show closes there.
    void Finish(int64_t timeNs);
    bool Patterned() const { return Since_.has_value(); }
    const std::vector<TFailStretch>& Stretches() const { return Stretches_; }

  private:
    void Close(int64_t timeNs);

    std::optional<int64_t> Since_;  // when the pictures with a pattern began
    bool Finished_ = false;
    std::vector<TFailStretch> Stretches_;
};

}  // namespace torvane
