#include <cmath>
#include <numbers>

#include "tools/generators/DemoMovies.h"
#include "tools/generators/PanelColours.h"

namespace torvane::gen {

namespace {

constexpr int kLoopFrames = 100;

constexpr float kTau = 2 * std::numbers::pi_v<float>;

TPanelPicture PaintPlasma(int frame) {
    const float t = kTau * frame / kLoopFrames;
    TPanelPicture p;
    for (int y = 0; y < kPanelRows; ++y)
        for (int x = 0; x < kPanelColumns; ++x) {
            const float d = std::hypot(x - 32.0f - 10 * std::cos(t), y - 20.0f - 8 * std::sin(t));
            const float v = std::sin(x / 7.0f + t) + std::sin(y / 5.0f - 2 * t) +
                            std::sin((x + y) / 9.0f + t) + std::sin(d / 4.5f - t);
            // A rainbow ramp that turns once per loop, darkened in the plasma's valleys; the
            // ordered dithering spreads the shades over all 64 panel colours.
            const float phase = (v + 4) / 8 + static_cast<float>(frame) / kLoopFrames;
            const float light = 0.45f + 0.55f * (0.5f + 0.5f * std::sin(x / 11.0f - y / 8.0f + t));
            const float r = light * (0.5f + 0.5f * std::cos(kTau * phase));
            const float g = light * (0.5f + 0.5f * std::cos(kTau * (phase - 1 / 3.0f)));
            const float b = light * (0.5f + 0.5f * std::cos(kTau * (phase - 2 / 3.0f)));
            p.Set(x, y, Dithered(r, g, b, x, y));
        }
    return p;
}

}  // namespace

std::vector<TMovieFrame> MakePlasmaMovie() {
    std::vector<TMovieFrame> frames;
    for (int i = 0; i < kLoopFrames; ++i) {
        // Starts slowly and settles at 25 frames a second.
        const uint8_t hold = static_cast<uint8_t>(i < 4 ? 5 : i < 8 ? 4 : i < 12 ? 3 : 2);
        frames.push_back({PaintPlasma(i), hold});
    }
    return frames;
}

}  // namespace torvane::gen
