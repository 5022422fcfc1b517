/*
 * Builds the bouncing-ball demo movie. The first 15 frames are a countdown: digits 3, 2 and 1,
 * each shown over five shrinking rings and held 5 ticks. Then come 200 frames in which a ball
 * bounces four times across a dithered room and back. Every frame is painted from scratch in the
 * same order: room, then shadow, then ball. The ball's squash also stretches it sideways. Impact
 * frames are held 3 ticks and the others 1.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/generators/DemoMovies.h"
#include "tools/generators/PanelColours.h"
#include "tools/generators/PanelFont.h"

namespace torvane::gen {

namespace {

constexpr int kBounceFrames = 50;  // one bounce a second at one tick a frame
constexpr int kLoopFrames = 200;   // four bounces, once across the room and back
constexpr float kFloor = 31;       // the row where the back wall meets the floor
constexpr float kRadius = 5.5f;

void PaintRoom(TPanelPicture& p) {
    for (int y = 0; y < kPanelRows; ++y)
        for (int x = 0; x < kPanelColumns; ++x) {
            if (y < kFloor) {  // the back wall, a little lighter towards the floor
                // Green rises from 0 at row 12 to a third at row 30, and stays 0 above row 12.
                const float green = std::clamp((y - 12) / 18.0f, 0.0f, 1.0f) / 3;
                p.Set(x, y, Dithered(0, green, 1 / 3.0f, x, y));
                continue;
            }
            // Floor tiles in perspective.
            const float depth = 16.0f / (y - kFloor + 2);
            // Columns spread from the centre by depth. The +100 keeps u positive, so (u + v) % 2
            // is only 0 or 1.
            const int u = static_cast<int>(std::floor((x - 31.5f) * depth / 19 + 100));
            const int v = static_cast<int>(std::floor(depth / 1.5f));
            const bool near = y - kFloor > 4;
            p.Set(x, y,
                  (u + v) % 2 ? TPanelPicture::Code(0, 0, 1)
                              : TPanelPicture::Code(near ? 2 : 1, near ? 2 : 1, 2));
        }
}

// The ball's centre in frame i of the loop, and its squash (1 = round).
void BallAt(int i, float& cx, float& cy, float& squash) {
    // The height is a parabola over each bounce: 0 at phase 0 and 24 rows at phase 25.
    const int phase = i % kBounceFrames;
    const float t = static_cast<float>(phase) / kBounceFrames;
    const float height = 24 * 4 * t * (1 - t);
    const int across = i % kLoopFrames;
    // travel climbs 0 to 100 and back, so cx runs from 8 to 56 and returns.
    const float travel = across < kLoopFrames / 2 ? across : kLoopFrames - across;
    cx = 8 + travel * 48.0f / (kLoopFrames / 2);
    // The ball is squashed on phases 0, 1 and 49, around each landing.
    squash = phase < 2 || phase > kBounceFrames - 2 ? 0.75f : 1.0f;
    // The ball's bottom, cy + kRadius × squash, sits on row 34 at rest and rises by height.
    cy = kFloor + 3 - kRadius * squash - height;
}

void PaintBall(TPanelPicture& p, float cx, float cy, float squash) {
    const float floorY = kFloor + 3.5f;
    // The shadow shrinks as the ball rises: width from 1.3 to 0.7 radii and height from 1.6 to 1.0
    // rows, fully shrunk at 28 rows up.
    const float lift = std::clamp((floorY - cy) / 28, 0.0f, 1.0f);
    const float sw = kRadius * (1.3f - 0.6f * lift), sh = 1.6f - 0.6f * lift;
    for (int y = 0; y < kPanelRows; ++y)
        for (int x = 0; x < kPanelColumns; ++x) {
            const float dx = (x + 0.5f - cx) / sw, dy = (y + 0.5f - floorY) / sh;
            if (dx * dx + dy * dy < 1) p.Set(x, y, TPanelPicture::Code(0, 0, 1));
        }
    // A squash of 0.75 gives about 6.35 by 4.13 instead of 5.5 by 5.5.
    const float rx = kRadius / std::sqrt(squash), ry = kRadius * squash;
    for (int y = 0; y < kPanelRows; ++y)
        for (int x = 0; x < kPanelColumns; ++x) {
            const float nx = (x + 0.5f - cx) / rx, ny = (y + 0.5f - cy) / ry;
            const float rr = nx * nx + ny * ny;
            if (rr >= 1) continue;
            // nz is the sphere's depth there. Diffuse and power-12 highlight both come from the
            // upper left and front.
            const float nz = std::sqrt(1 - rr);
            const float diffuse = std::max(0.0f, -0.5f * nx - 0.6f * ny + 0.62f * nz);
            const float spec =
                std::pow(std::max(0.0f, -0.35f * nx - 0.45f * ny + 0.82f * nz), 12.0f);
            const float r = 0.25f + 0.85f * diffuse + spec, g = 0.05f + 0.25f * diffuse + spec;
            const float b = 0.10f + 0.15f * diffuse + spec;
            p.Set(x, y, Dithered(r, g, b, x, y));
        }
}

TPanelPicture PaintCountdown(int digit, int step) {
    TPanelPicture p;
    PaintRoom(p);
    // The ring shrinks from radius 16 at step 0 to 6 at step 4, drawn 1.6 pixels wide.
    const float radius = 16 - step * 2.5f;
    for (int y = 0; y < kPanelRows; ++y)
        for (int x = 0; x < kPanelColumns; ++x)
            if (std::fabs(std::hypot(x + 0.5f - 32, y + 0.5f - 16) - radius) < 0.8f)
                p.Set(x, y, TPanelPicture::Code(3, 3, 0));
    // The digit at twice the small font's size.
    const char ch = static_cast<char>('0' + digit);
    // Each pixel of the 3×5 glyph becomes a 2×2 block from (29, 11). The 6×10 digit fills columns
    // 29–34 and rows 11–20, around the ring's centre at (32, 16).
    for (int gy = 0; gy < 5; ++gy)
        for (int gx = 0; gx < 3; ++gx)
            if (GlyphPixel(ch, gx, gy, TFontSize::Small))
                for (int k = 0; k < 4; ++k)
                    p.Set(29 + gx * 2 + k % 2, 11 + gy * 2 + k / 2, TPanelPicture::Code(3, 3, 3));
    return p;
}

}  // namespace

std::vector<TMovieFrame> MakeBallMovie() {
    std::vector<TMovieFrame> frames;
    for (int digit = 3; digit >= 1; --digit)
        for (int step = 0; step < 5; ++step) frames.push_back({PaintCountdown(digit, step), 5});
    // After the last frame, frame 0 follows naturally: the ball is back at x = 8 and on the floor.
    for (int i = 0; i < kLoopFrames; ++i) {
        TPanelPicture p;
        PaintRoom(p);
        float cx, cy, squash;
        BallAt(i, cx, cy, squash);
        PaintBall(p, cx, cy, squash);
        // The moment of impact stays a little longer, as if the ball pressed into the floor.
        frames.push_back({p, static_cast<uint8_t>(i % kBounceFrames == 0 ? 3 : 1)});
    }
    return frames;
}

}  // namespace torvane::gen
