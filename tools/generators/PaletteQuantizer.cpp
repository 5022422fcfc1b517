/*
 * Builds a palette by median cut over the picture's colours and refines the free entries with
 * twelve rounds of k-means. Fixed entries compete for pixels in those rounds but never move. The
 * free colours are then ordered by brightness and placed around the fixed indices. Dither maps
 * pixels through Nearest while DiffuseErrors feeds each pixel's error to its neighbours. All
 * comparisons use the same weighted distance.
 */
#include "tools/generators/PaletteQuantizer.h"

#include <algorithm>
#include <cmath>

#include "encoder/Dither.h"

namespace torvane::gen {

namespace {

float Distance(const TRgb& a, const TRgb8& b) {
    const float dr = a.R - b[0], dg = a.G - b[1], db = a.B - b[2];
    // This is a squared distance weighted 3:4:2 for red, green and blue; a step of 10 in green
    // alone costs 400, while the same step in blue costs 200.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

float Channel(const TRgb& c, int axis) {
    return axis == 0 ? c.R : axis == 1 ? c.G : c.B;
}

TRgb8 ToRgb8(const TRgb& c) {
    // Rounds to the nearest integer and clamps, so 255.6 becomes 255 and -0.4 becomes 0.
    auto q = [](float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return {q(c.R), q(c.G), q(c.B)};
}

TRgb Mean(const std::vector<TRgb>& px, size_t from, size_t to) {
    TRgb sum;
    for (size_t i = from; i < to; ++i) sum = Add(sum, px[i]);
    return Scale(sum, 1.0f / static_cast<float>(to - from));
}

// Median cut: splits the box with the widest spread (weighted by its size) until count boxes.
std::vector<TRgb> MedianCut(std::vector<TRgb> px, int count) {
    // Each box is a range [From, To) of px, and the splits reorder px so that each box's pixels
    // lie together.
    struct TBox {
        size_t From, To;
    };
    std::vector<TBox> boxes = {{0, px.size()}};
    // The score is the widest channel range times the square root of the pixel count, and axis is
    // set to that channel; 16 pixels spanning 100 in red score 400.
    auto spread = [&](const TBox& b, int& axis) {
        float best = -1;
        for (int a = 0; a < 3; ++a) {
            float lo = 1e9f, hi = -1e9f;
            for (size_t i = b.From; i < b.To; ++i) {
                lo = std::min(lo, Channel(px[i], a));
                hi = std::max(hi, Channel(px[i], a));
            }
            if (hi - lo > best) best = hi - lo, axis = a;
        }
        return best * std::sqrt(static_cast<float>(b.To - b.From));
    };
    while (static_cast<int>(boxes.size()) < count) {
        int pick = -1, axis = 0;
        float widest = 0;
        for (size_t k = 0; k < boxes.size(); ++k) {
            int a = 0;
            // Single-pixel boxes score 0 and are never split.
            const float s = boxes[k].To - boxes[k].From > 1 ? spread(boxes[k], a) : 0;
            if (s > widest) widest = s, pick = static_cast<int>(k), axis = a;
        }
        // When no box has any spread left, the loop stops and fewer than count centres come back.
        if (pick < 0) break;
        TBox b = boxes[pick];
        // nth_element leaves each pixel before mid no greater on axis than those after it, so [0,
        // 9) splits into [0, 4) and [4, 9).
        const size_t mid = (b.From + b.To) / 2;
        std::nth_element(
            px.begin() + b.From, px.begin() + mid, px.begin() + b.To,
            [&](const TRgb& p, const TRgb& q) { return Channel(p, axis) < Channel(q, axis); });
        boxes[pick] = {b.From, mid};
        boxes.push_back({mid, b.To});
    }
    std::vector<TRgb> out;
    for (const TBox& b : boxes) out.push_back(Mean(px, b.From, b.To));
    return out;
}

}  // namespace

int TPaletteQuantizer::Nearest(const TRgb& c, const std::vector<TRgb8>& palette) {
    // Scans linearly, and on equal distance the lower index wins.
    int best = 0;
    float bestDistance = 1e30f;
    for (size_t i = 0; i < palette.size(); ++i) {
        const float d = Distance(c, palette[i]);
        if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
    }
    return best;
}

std::vector<TRgb8> TPaletteQuantizer::Build(const std::vector<TRgb>& pixels) const {
    const int freeCount = Size_ - static_cast<int>(Fixed_.size());
    std::vector<TRgb> centres = MedianCut(pixels, freeCount);
    std::vector<TRgb8> all;
    for (const auto& [index, colour] : Fixed_) all.push_back(colour);
    const size_t fixedCount = all.size();

    // k-means refinement; fixed entries attract pixels but never move.
    for (int round = 0; round < 12; ++round) {
        // The fixed colours sit first in all, at positions 0..fixedCount-1 rather than at their
        // palette indices. The moved centres are rounded and appended after them, so pixels are
        // assigned by the colours the palette will really hold.
        all.resize(fixedCount);
        for (const TRgb& c : centres) all.push_back(ToRgb8(c));
        std::vector<TRgb> sums(all.size());
        std::vector<int> counts(all.size(), 0);
        float worst = -1;
        TRgb worstPixel;
        for (const TRgb& p : pixels) {
            const int n = Nearest(p, all);
            sums[n] = Add(sums[n], p);
            ++counts[n];
            const float d = Distance(p, all[n]);
            if (d > worst) worst = d, worstPixel = p;
        }
        for (size_t k = 0; k < centres.size(); ++k) {
            const size_t n = fixedCount + k;
            // An entry that won no pixels jumps to the pixel worst served this round, so it goes
            // where the error is largest instead of idling.
            centres[k] = counts[n] ? Scale(sums[n], 1.0f / counts[n]) : worstPixel;
        }
    }
    std::vector<TRgb8> chosen;
    for (const TRgb& c : centres) chosen.push_back(ToRgb8(c));
    // 3R + 6G + B serves as brightness, so the entries run from dark to light.
    std::sort(chosen.begin(), chosen.end(), [](const TRgb8& a, const TRgb8& b) {
        return 3 * a[0] + 6 * a[1] + a[2] < 3 * b[0] + 6 * b[1] + b[2];
    });
    std::vector<TRgb8> palette(Size_);
    size_t next = 0;
    // With Size_ 4 and index 1 fixed, indices 0, 2 and 3 take the chosen colours from darkest to
    // lightest.
    for (int i = 0; i < Size_; ++i) {
        auto fixed = Fixed_.find(i);
        palette[i] = fixed != Fixed_.end() ? fixed->second : chosen[next++];
    }
    return palette;
}

std::vector<uint8_t> TPaletteQuantizer::Dither(const std::vector<TRgb>& pixels, int width,
                                               int height, const std::vector<TRgb8>& palette,
                                               float diffusion) {
    // Error builds up in this copy, so pixels keeps the original colours.
    std::vector<TRgb> work = pixels;
    std::vector<uint8_t> out(pixels.size());
    const auto choose = [&](int x, int y) {
        const TRgb& c = work[static_cast<size_t>(y) * width + x];
        const int n = Nearest(c, palette);
        out[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(n);
        return TRgb{c.R - palette[n][0], c.G - palette[n][1], c.B - palette[n][2]};
    };
    // Each weight comes from DiffuseErrors and is scaled by diffusion, so a diffusion of 0 carries
    // no error. The clamp keeps the accumulated error within 0..255.
    const auto spread = [&](int x, int y, const TRgb& error, float weight) {
        TRgb& w = work[static_cast<size_t>(y) * width + x];
        w = Add(w, Scale(error, weight * diffusion));
        w = {std::clamp(w.R, 0.0f, 255.0f), std::clamp(w.G, 0.0f, 255.0f),
             std::clamp(w.B, 0.0f, 255.0f)};
    };
    DiffuseErrors(width, height, choose, spread);
    return out;
}

}  // namespace torvane::gen
