/*
 * Builds the title movie as a list of frames, each painted whole from a small state and held for a
 * number of ticks. MakeTitleMovie steps that state through four phases: empty sky, the title typed
 * letter by letter, the underline widening, then the running text scrolling in from the right
 * while one shine crosses the title. PaintTitle paints a frame from the state alone, sky and stars
 * first, then the title, underline, band and running text over them. Frame adds up the holds, so
 * the stars twinkle by movie time and not by frame count.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/generators/DemoMovies.h"
#include "tools/generators/PanelColours.h"
#include "tools/generators/PanelFont.h"
#include "tools/generators/RgbCanvas.h"

namespace torvane::gen {

namespace {

const std::string kTitle = "TORVANE";
const std::string kRunningText = "GOOD EVENING!";
constexpr int kTitleTop = 5;
constexpr int kUnderline = 14;
constexpr int kTextTop = 30;

struct TTitleState {
    int Letters = 0;       // letters of the title typed so far
    int Underline = 0;     // half-width of the underline
    float Shine = -100;    // column of the shine band's centre
    int Scroll = 1 << 20;  // left edge of the running text (far right = not yet in)
    int Frame = 0;         // for the twinkling stars
};

// The sky's red fraction is 0 down to row 16 and rises linearly to 1/3 at row 40, with blue fixed
// at 1/3. The stars are then set over the sky.
void PaintSky(TPanelPicture& p, int frame) {
    for (int y = 0; y < kPanelRows; ++y)
        for (int x = 0; x < kPanelColumns; ++x) {
            // Night blue above, a purple glow towards the horizon.
            const float red = std::clamp((y - 16) / 24.0f, 0.0f, 1.0f) / 3;
            p.Set(x, y, Dithered(red, 0, 1 / 3.0f, x, y));
        }
    // Star positions come from Hash01 with a fixed seed, so the 14 stars stay in the same places
    // in every frame; rows fall in 0..26.
    for (int i = 0; i < 14; ++i) {
        const int x = static_cast<int>(Hash01(i, 0, 5) * kPanelColumns);
        const int y = static_cast<int>(Hash01(i, 1, 5) * 27);
        // Each star runs a 16-step cycle of 6 ticks per step (96 ticks): bright for phases 0..2,
        // dim for 3..11, hidden for 12..15. The i * 5 term puts the stars out of step with each
        // other.
        const int phase = (frame / 6 + i * 5) % 16;
        if (phase < 12)
            p.Set(x, y, phase < 3 ? TPanelPicture::Code(3, 3, 3) : TPanelPicture::Code(1, 1, 2));
    }
}

uint8_t TitleColour(int x, int y, const TTitleState& s) {
    const int row = y - kTitleTop;
    // The shine is a band about three columns wide that slants half a column to the right per row
    // down. A title pixel inside it is painted in place of its ramp colour.
    if (std::fabs(x - s.Shine - row * 0.5f) < 1.6f) return TPanelPicture::Code(3, 3, 3);
    static const uint8_t ramp[7] = {TPanelPicture::Code(3, 3, 1), TPanelPicture::Code(3, 3, 0),
                                    TPanelPicture::Code(3, 3, 0), TPanelPicture::Code(3, 2, 0),
                                    TPanelPicture::Code(3, 2, 0), TPanelPicture::Code(3, 1, 0),
                                    TPanelPicture::Code(3, 1, 0)};
    // row must stay within 0..6, so the Large glyphs drawn at kTitleTop are expected to be at most
    // seven rows tall.
    return ramp[row];
}

TPanelPicture PaintTitle(const TTitleState& s) {
    TPanelPicture p;
    PaintSky(p, s.Frame);
    const int left = (kPanelColumns - TextWidth(kTitle, TFontSize::Large)) / 2;
    // Letters of 0 gives an empty string, so the first frame shows only the sky.
    const std::string typed = kTitle.substr(0, s.Letters);
    // The shadow is drawn one pixel down and right before the title, so the title covers all of it
    // except the lower-right edge.
    DrawText(p, typed, left + 1, kTitleTop + 1, TFontSize::Large,
             [](int, int, size_t) { return TPanelPicture::Code(0, 0, 1); });
    DrawText(p, typed, left, kTitleTop, TFontSize::Large,
             [&](int x, int y, size_t) { return TitleColour(x, y, s); });
    // The underline spans columns 32 - Underline up to but not including 32 + Underline, 2 x
    // Underline pixels, alternating two colours by column parity.
    for (int x = 32 - s.Underline; x < 32 + s.Underline; ++x)
        p.Set(x, kUnderline, TPanelPicture::Code(x % 2 ? 0 : 1, 2, 3));
    if (s.Underline > 0)
        DrawText(p, "PLAYER", 32 - TextWidth("PLAYER", TFontSize::Small) / 2, 17, TFontSize::Small,
                 [](int, int, size_t) { return TPanelPicture::Code(1, 3, 3); });
    for (int x = 0; x < kPanelColumns; ++x) {  // the band the text runs in
        p.Set(x, kTextTop - 2, TPanelPicture::Code(1, 0, 2));
        p.Set(x, kTextTop + 6, TPanelPicture::Code(1, 0, 2));
        for (int y = kTextTop - 1; y < kTextTop + 6; ++y) p.Set(x, y, TPanelPicture::Code(0, 0, 1));
    }
    static const uint8_t letters[4] = {TPanelPicture::Code(3, 3, 3), TPanelPicture::Code(0, 3, 3),
                                       TPanelPicture::Code(3, 3, 0), TPanelPicture::Code(3, 1, 3)};
    // The lambda's i is used as the character's position in kRunningText. Counting the spaces
    // before it gives the word number: "GOOD" is 0 and "EVENING!" is 1, and the space itself still
    // counts as word 0.
    DrawText(p, kRunningText, s.Scroll, kTextTop, TFontSize::Small, [](int, int, size_t i) {
        const auto word = std::count(kRunningText.begin(), kRunningText.begin() + i, ' ');
        return letters[word % 4];
    });
    return p;
}

}  // namespace

std::vector<TMovieFrame> MakeTitleMovie() {
    std::vector<TMovieFrame> frames;
    TTitleState s;
    auto add = [&](uint8_t hold) {
        frames.push_back({PaintTitle(s), hold});
        s.Frame += hold;
    };
    add(5);  // the empty sky
    // The loop leaves Letters one past the title length, so the next line sets it back before the
    // underline frames.
    for (s.Letters = 1; s.Letters <= static_cast<int>(kTitle.size()); ++s.Letters) add(5);
    s.Letters = static_cast<int>(kTitle.size());
    for (s.Underline = 4; s.Underline <= 28; s.Underline += 4) add(3);
    const int textWidth = TextWidth(kRunningText, TFontSize::Small);
    // The condition is tested before Scroll is set, so the last frame drawn has Scroll ==
    // -textWidth, with the text just past the left edge. That gives kPanelColumns + textWidth + 1
    // scroll frames.
    for (int step = 0; s.Scroll > -textWidth; ++step) {
        s.Scroll = kPanelColumns - step;
        // Over the first 40 steps the shine centre moves from column -8 to 70, two columns per
        // step. -100 then keeps it off the title.
        s.Shine = step < 40 ? -8 + step * 2.0f : -100;  // one shine while the text comes in
        add(2);
    }
    return frames;
}

}  // namespace torvane::gen
