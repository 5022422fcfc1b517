#pragma once
// The two ways a picture's colours are spread over the few a display can show, written once for
// the panel quantizer and the resource generators' palette pictures:
// - ordered: BayerThreshold gives each pixel a threshold in (0, 1) from the 4 x 4 Bayer matrix;
//   a value between two levels takes the upper one where its share of the way exceeds it;
// - error diffusion: DiffuseErrors walks the picture in serpentine order (even rows left to
//   right, odd rows right to left) and spreads each pixel's error over the neighbours not yet
//   visited with the Floyd-Steinberg weights 7/16, 3/16, 5/16 and 1/16.
// Plain functions; any thread.

#include <array>

namespace torvane {

// The ordered-dither threshold at pixel (x, y): (rank + 0.5) / 16 of the pixel's place in the
// 4 x 4 Bayer matrix, which repeats across the picture.
constexpr float BayerThreshold(int x, int y) {
    constexpr std::array<std::array<int, 4>, 4> Bayer = {
        {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};
    return (static_cast<float>(Bayer[y & 3][x & 3]) + 0.5f) / 16.0f;
}

// Error diffusion over a width x height picture. choose(x, y) picks the pixel's output colour
// and returns its error (any type); spread(x, y, error, weight) adds weight x error to a pixel
// that is not yet chosen (only ever called for pixels inside the picture).
template <typename Choose, typename Spread>
void DiffuseErrors(int width, int height, Choose choose, Spread spread) {
    for (int y = 0; y < height; ++y) {
        const int dir = y % 2 ? -1 : 1;
        for (int i = 0; i < width; ++i) {
            const int x = dir > 0 ? i : width - 1 - i;
            const auto error = choose(x, y);
            const auto to = [&](int nx, int ny, float weight) {
                if (nx >= 0 && nx < width && ny < height) spread(nx, ny, error, weight);
            };
            to(x + dir, y, 7 / 16.0f);
            to(x - dir, y + 1, 3 / 16.0f);
            to(x, y + 1, 5 / 16.0f);
            to(x + dir, y + 1, 1 / 16.0f);
        }
    }
}

}  // namespace torvane
