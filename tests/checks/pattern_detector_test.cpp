// The regular-pattern detector on panel pictures built here.

#include <gtest/gtest.h>

#include "checks/MovieCheck.h"
#include "checks/PatternDetector.h"

namespace torvane {
namespace {

// Vertical bars of `width` panel pixels across columns [0, span), light `high`, dark `low`;
// `checker`: rows alternate in phase, a checkerboard.
TPanelLight Bars(int width, int span, float low, float high, bool checker = false,
                 int rows = TPanelLight::Height) {
    // The whole panel is set to `low` first, so rows from `rows` down and columns from `span` on
    // stay dark; with a span of 0 the picture is flat.
    TPanelLight p;
    p.Luminance.fill(low);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < span; ++x) {
            // Band x / width decides light or dark: with width 4, columns 0..3 are dark and 4..7
            // light, so a span of 64 gives 16 bars. The checker term shifts the phase every
            // `width` rows, and a width of 1 alternates every pixel.
            const bool light = ((x / width) + (checker ? y / width : 0)) % 2 == 1;
            p.Luminance[y * TPanelLight::Width + x] = light ? high : low;
        }
    return p;
}

// Only the top-left Height x Height square is mirrored about its diagonal, so columns become rows
// there; everything outside that square stays 0.
TPanelLight Transposed(const TPanelLight& in) {
    TPanelLight out;
    out.Luminance.fill(0);
    for (int y = 0; y < TPanelLight::Height; ++y)
        for (int x = 0; x < TPanelLight::Height; ++x)
            out.Luminance[y * TPanelLight::Width + x] = in.Luminance[x * TPanelLight::Width + y];
    return out;
}

// The cases sit on either side of each bound: six light-dark pairs count and five do not, contrast
// 0.1 counts and 0.09 does not, 10 striped rows count and 9 do not.
TEST(PatternDetector, WhatIsARegularPattern) {
    struct {
        const char* Name;
        TPanelLight Picture;
        bool Pattern;
    } cases[] = {
        {"16 bars of 4", Bars(4, 64, 0, 1), true},
        {"12 bars of 2 (six pairs)", Bars(2, 24, 0, 1), true},
        {"10 bars of 2 (five pairs)", Bars(2, 20, 0, 1), false},
        {"contrast 0.1", Bars(4, 64, 0.0f, 0.1f), true},
        {"contrast 0.09", Bars(4, 64, 0.0f, 0.09f), false},
        {"checkerboard of 3", Bars(3, 64, 0, 1, true), true},
        {"one-pixel dither", Bars(1, 64, 0, 1, true), false},
        {"stripes on 9 of 40 rows (22 %)", Bars(4, 64, 0, 1, false, 9), false},
        {"stripes on 10 of 40 rows (25 %)", Bars(4, 64, 0, 1, false, 10), true},
        {"horizontal stripes", Transposed(Bars(3, 40, 0, 1)), true},
        {"flat", Bars(4, 0, 0.5f, 0.5f), false},
    };
    // The share is printed with the name so a failing case shows how far it lies from
    // PatternAreaShare.
    for (const auto& c : cases)
        EXPECT_EQ(TPatternDetector::PatternShare(c.Picture) >= PatternAreaShare, c.Pattern)
            << c.Name << " share " << TPatternDetector::PatternShare(c.Picture);
}

TEST(PatternDetector, FailsWhenOnShowHalfASecond) {
    // 24 ticks of pattern must pass and 25 must fail. At 20 ms a tick, 25 ticks are 0.5 s.
    for (const auto& [ticks, fails] : {std::pair{24, false}, {25, true}}) {
        TMovieCheck check{TCheckOptions{}};
        TPanelLight flat;
        flat.Luminance.fill(0.5f);
        // 50 flat ticks come first, so the failing stretch starts at 1.0 s and ends 25 ticks
        // later, at 1.5 s.
        check.Show(flat, 50);
        check.Show(Bars(4, 64, 0, 1), ticks);
        check.Show(flat, 50);
        // The pass is closed with EndPass before Finish takes the result.
        check.EndPass();
        const TCheckResult r = check.Finish();
        EXPECT_EQ(r.HasPattern(), fails) << ticks;
        EXPECT_EQ(r.Passes(), !fails);
        if (fails) {
            ASSERT_EQ(r.Stretches.size(), 1u);
            EXPECT_DOUBLE_EQ(r.Stretches[0].FromSeconds, 1.0);
            EXPECT_DOUBLE_EQ(r.Stretches[0].ToSeconds, 1.5);
        }
    }
}

}  // namespace
}  // namespace torvane
