/*
 * PatternShare marks the pixels in patterned runs, row by row and then column by column, into one
 * shared mark array, so a pixel found in either direction counts once. Show and Close turn each
 * picture's share into timed stretches: Since_ holds the start of the current patterned spell, and
 * Finish closes it and ignores every later picture.
 */
#include "checks/PatternDetector.h"

#include <algorithm>
#include <array>

namespace torvane {
namespace {

// With PatternPairs at 5 this is 11: the fewest edges markRun accepts as a run.
constexpr int MinEdges = 2 * (PatternPairs + 1) - 1;

// Marks the patterned runs of one line of `count` values, `step` apart in `values`, in `marks`.
void MarkLine(const float* values, int count, int step, uint8_t* marks) {
    // At most count - 1 edges arise, one per value after the first, so neither a row (64) nor a
    // column (40) can overflow this array.
    std::array<int, TPanelLight::Width + TPanelLight::Height> edges{};
    int edgeCount = 0;
    float low = values[0], high = values[0];
    int last = 0;  // 0 none yet, 1 rose, -1 fell
    for (int i = 1; i < count; ++i) {
        const float v = values[i * step];
        if (last != 1 && v - low >= PatternContrast) {
            edges[edgeCount++] = i;
            last = 1;
            low = high = v;
        } else if (last != -1 && high - v >= PatternContrast) {
            edges[edgeCount++] = i;
            last = -1;
            low = high = v;
        } else {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    auto markRun = [&](int first, int lastEdge) {  // edges[first..lastEdge]
        if (lastEdge - first + 1 < MinEdges) return;
        // The mean edge spacing, rounded to the nearest. Edges 10, 13, ..., 40 (11 edges) give (30
        // + 5) / 10 = 3, so pixels 7 to 42 are marked, clipped to the line.
        const int width = (edges[lastEdge] - edges[first] + (lastEdge - first) / 2) /
                          std::max(lastEdge - first, 1);
        const int from = std::max(edges[first] - width, 0);
        const int to = std::min(edges[lastEdge] + width, count);
        for (int i = from; i < to; ++i) marks[i * step] = 1;
    };
    int runStart = 0, minGap = 0, maxGap = 0;
    for (int e = 1; e < edgeCount; ++e) {
        const int gap = edges[e] - edges[e - 1];
        if (gap < PatternMinBar) {  // dithering, not a bar: no run goes across it
            markRun(runStart, e - 1);
            runStart = e;
            continue;
        }
        const bool first = e - 1 == runStart;
        // With gaps 3, 3, 7, the 7 exceeds twice the smallest gap. The run so far closes, and a
        // new one starts at the shared edge e - 1 with its spacing range reset below.
        if (!first && (gap > 2 * minGap || 2 * gap < maxGap)) {
            markRun(runStart, e - 1);
            runStart = e - 1;
        }
        if (e - 1 == runStart) {
            minGap = maxGap = gap;
        } else {
            minGap = std::min(minGap, gap);
            maxGap = std::max(maxGap, gap);
        }
    }
    if (edgeCount > 0) markRun(runStart, edgeCount - 1);
}

}  // namespace

double TPatternDetector::PatternShare(const TPanelLight& picture) {
    constexpr int W = TPanelLight::Width, H = TPanelLight::Height;
    std::array<uint8_t, TPanelLight::Pixels> marks{};
    for (int y = 0; y < H; ++y) MarkLine(&picture.Luminance[y * W], W, 1, &marks[y * W]);
    for (int x = 0; x < W; ++x) MarkLine(&picture.Luminance[x], H, W, &marks[x]);
    int marked = 0;
    for (uint8_t m : marks) marked += m;
    return static_cast<double>(marked) / TPanelLight::Pixels;
}

void TPatternDetector::Show(int64_t timeNs, const TPanelLight& picture) {
    if (Finished_) return;
    const bool patterned = PatternShare(picture) >= PatternAreaShare;
    if (patterned && !Since_) Since_ = timeNs;
    if (!patterned) Close(timeNs);
}

void TPatternDetector::Finish(int64_t timeNs) {
    if (Finished_) return;
    Close(timeNs);
    Finished_ = true;
}

void TPatternDetector::Close(int64_t timeNs) {
    if (!Since_) return;
    constexpr double ns = 1e9;
    // A spell counts from 500,000,000 ns on (PatternSeconds 0.5); the 1e-3 ns slack keeps an exact
    // length from being lost to floating rounding.
    if (static_cast<double>(timeNs - *Since_) >= PatternSeconds * ns - 1e-3)
        Stretches_.push_back({TFlashKind::Pattern, static_cast<double>(*Since_) / ns,
                              static_cast<double>(timeNs) / ns, 0});
    Since_.reset();
}

}  // namespace torvane
