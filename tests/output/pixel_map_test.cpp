// The pixel map against the wiring worked out by hand: where the chain's pixels sit on the panel
// for each wiring and corner, the channel order, the level table and the limit.

#include <gtest/gtest.h>

#include <vector>

#include "output/OutputTarget.h"
#include "output/PixelMap.h"

namespace torvane {
namespace {

struct TXY {
    int X, Y;
};

// Each case checks a few hand-worked chain positions on the 64 by 40 panel. For example, in
// serpentine rows from the top left, position 64 starts row 1, which runs right to left, so it
// lands at x 63, y 1, which is pixel 127.
TEST(PixelMap, WiringPutsTheChainWhereTheSettingsSay) {
    struct TCase {
        const char* Query;
        std::vector<std::pair<int, TXY>> Positions;  // chain position -> panel pixel
    };
    const TCase cases[] = {
        {"wiring=rows&start=top-left",
         {{0, {0, 0}}, {63, {63, 0}}, {64, {0, 1}}, {2559, {63, 39}}}},
        {"wiring=serpentine-rows&start=top-left",
         {{0, {0, 0}},
          {63, {63, 0}},
          {64, {63, 1}},
          {127, {0, 1}},
          {128, {0, 2}},
          {2559, {0, 39}}}},
        {"wiring=rows&start=bottom-right", {{0, {63, 39}}, {1, {62, 39}}, {64, {63, 38}}}},
        {"wiring=serpentine-rows&start=top-right", {{0, {63, 0}}, {63, {0, 0}}, {64, {0, 1}}}},
        {"wiring=columns&start=top-left", {{0, {0, 0}}, {39, {0, 39}}, {40, {1, 0}}}},
        {"wiring=serpentine-columns&start=bottom-left",
         {{0, {0, 39}}, {39, {0, 0}}, {40, {1, 0}}, {79, {1, 39}}, {2559, {63, 39}}}},
    };
    for (const TCase& c : cases) {
        // Only the query's map settings matter to these checks. The host and universe just make
        // the address parse.
        const auto target = ParseOutputUrl(std::string("sacn://h/1?") + c.Query);
        ASSERT_TRUE(target) << target.Failure().Line();
        const TPixelMap map(target->Map);
        for (const auto& [position, xy] : c.Positions)
            EXPECT_EQ(map.PixelAt(position), xy.Y * 64 + xy.X) << c.Query << " at " << position;
        // Every pixel once.
        std::vector<int> seen(2560, 0);
        // Each pixel's hit count must be exactly 1. A pixel mapped twice would leave a 2 here and
        // a 0 elsewhere, so the count of ones would fall below 2560.
        for (int i = 0; i < 2560; ++i) ++seen[map.PixelAt(i)];
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 2560) << c.Query;
    }
}

// Traced through the last case: levels 0,10,20,30 give red 10, green 20 and blue 30. The displayed
// colours are ignored. Limit 50 halves these to 5, 10 and 15, and order brg sends 15, 5, 10. With
// limit 60 alone, 85 becomes 51.
TEST(PixelMap, ChannelsFollowOrderLevelsAndLimit) {
    struct TCase {
        const char* Query;
        uint8_t Code;  // the whole panel in this colour code
        std::array<uint8_t, 3> Displayed;
        std::array<uint8_t, 3> FirstChannels;
    };
    // Code 0x39: red level 1, green level 2, blue level 3.
    const TCase cases[] = {
        {"order=rgb", 0x39, {85, 170, 255}, {85, 170, 255}},
        {"order=grb", 0x39, {85, 170, 255}, {170, 85, 255}},
        {"order=bgr", 0x39, {85, 170, 255}, {255, 170, 85}},
        {"order=rgb&limit=60", 0x39, {85, 170, 255}, {51, 102, 153}},
        {"order=rgb&levels=0,10,20,30", 0x39, {85, 170, 255}, {10, 20, 30}},
        // Without levels of its own the map takes the displayed (gamma-corrected) colours.
        {"order=rgb", 0x39, {125, 206, 255}, {125, 206, 255}},
        {"order=brg&levels=0,10,20,30&limit=50", 0x39, {1, 2, 3}, {15, 5, 10}},
    };
    for (const TCase& c : cases) {
        const auto target = ParseOutputUrl(std::string("sacn://h/1?") + c.Query);
        ASSERT_TRUE(target) << target.Failure().Line();
        const TPixelMap map(target->Map);
        TPanelFrame frame;
        frame.Coded = true;
        frame.Codes.fill(c.Code);
        frame.Displayed[c.Code] = c.Displayed;
        // Filling with 0xEE shows any channel that Render leaves unwritten. Channels past the last
        // pixel of a universe must be written as zero.
        std::vector<uint8_t> out(16 * 512, 0xEE);
        map.Render(frame, out.data());
        for (int u = 0; u < 16; ++u) {
            // The last universe holds 2560 - 15 * 170 = 10 pixels, which is 30 channels.
            const int channels = u < 15 ? 510 : (2560 - 15 * 170) * 3;
            for (int ch = 0; ch < 512; ++ch) {
                const uint8_t want = ch < channels ? c.FirstChannels[ch % 3] : 0;
                ASSERT_EQ(out[u * 512 + ch], want) << c.Query << " universe " << u << " ch " << ch;
            }
        }
    }
}

// The default of 170 pixels per universe needs 16 universes, the last holding 10 pixels. With 128
// pixels, 2560 splits into exactly 20 full universes of 384 channels.
TEST(PixelMap, PixelsPerUniverseDecidesTheUniverses) {
    TPixelMapConfig config;
    EXPECT_EQ(config.Universes(), 16);
    EXPECT_EQ(config.ChannelsIn(15), 10 * 3);
    config.PixelsPerUniverse = 128;
    EXPECT_EQ(config.Universes(), 20);
    EXPECT_EQ(config.ChannelsIn(19), 384);
}

}  // namespace
}  // namespace torvane
