#pragma once
// What the panel output's sender tests share: the source identifier they send as, a target read
// from its URL, and a frame of colour codes that differ from pixel to pixel.

#include <gtest/gtest.h>

#include <string>

#include "common/Panel.h"
#include "output/OutputTarget.h"
#include "output/PanelFrame.h"
#include "output/SacnPacket.h"

namespace torvane::test {

inline const TCid TestCid = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

// The target of a URL the test knows to be good (a failed check when it is not).
inline TOutputTarget Target(const std::string& url) {
    const TResult<TOutputTarget> target = ParseOutputUrl(url);
    EXPECT_TRUE(target) << target.Failure().Line();
    return target ? *target : TOutputTarget{};
}

// Colour codes that differ from pixel to pixel, shown in the levels 0, 85, 170, 255.
inline TPanelFrame CodedFrame(int seed) {
    TPanelFrame frame;
    frame.Coded = true;
    for (int i = 0; i < PanelPixels; ++i)
        frame.Codes[i] = static_cast<uint8_t>((i * 5 + seed) % PanelColours);
    for (int code = 0; code < PanelColours; ++code)
        for (int c = 0; c < 3; ++c)
            frame.Displayed[code][c] = static_cast<uint8_t>(((code >> (2 * c)) & 3) * 85);
    return frame;
}

}  // namespace torvane::test
