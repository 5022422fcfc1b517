#pragma once
// Turns a picture in linear light into panel colour codes. The panel shows each code in its
// displayed colour: the player's colour table with gamma correction on (the default) or off.
//
// - None: each pixel gets the code whose displayed colour is nearest in a perceptual distance
//   (Euclidean distance in the Oklab colour space).
// - Ordered: each channel of each pixel takes one of the two displayed levels around its value,
//   the upper one where the pixel's share of the way between them, in linear light, exceeds a
//   4 x 4 Bayer threshold. The pattern's mean light is the source's, and it depends on the pixel's
//   place only, so a still part of a video keeps its pattern from frame to frame. Given the
//   previous picture of a movie, a channel that was on one of the same two levels keeps it while
//   its share stays within OrderedHold of the threshold: noise and slow changes of the source
//   then do not flip pixels back and forth between panel levels (which would flicker).
// - Diffusion: nearest as with None, the error in linear light spread to the neighbours
//   (Floyd-Steinberg, serpentine).
// A pixel already in a displayed colour keeps that colour's code in every mode.
//
// Single-threaded; plain value type, immutable after construction.

#include <array>
#include <cstdint>

#include "encoder/LinearPicture.h"
#include "encoder/PanelPicture.h"

namespace torvane {

enum class TDither { None, Ordered, Diffusion };

class TPanelQuantizer {
  public:
    TPanelQuantizer(bool gammaCorrection, TDither dither);

    // previous: the movie's picture before this one, for Ordered (null: none).
    TPanelPicture Quantize(const TLinearPicture& picture,
                           const TPanelPicture* previous = nullptr) const;

    // How far, as a share of the way between two levels, a channel's value must pass the
    // threshold before an ordered pixel leaves the level it had in the previous picture.
    static constexpr float OrderedHold = 0.125f;

    // The displayed colour of a code: red, green, blue 0..255.
    const std::array<uint8_t, 3>& Displayed(uint8_t code) const { return Displayed_[code & 0x3F]; }
    // The code whose displayed colour is perceptually nearest to a colour in linear light.
    uint8_t Nearest(const float* linear) const;
    // The peak signal-to-noise ratio, in dB, of the displayed panel picture against the source
    // converted to screen values; 100 when they are equal.
    double Psnr(const TLinearPicture& source, const TPanelPicture& panel) const;

  private:
    uint8_t OrderedCode(const float* linear, int x, int y, int previous) const;
    TPanelPicture Diffuse(const TLinearPicture& picture) const;

    TDither Dither_;
    std::array<std::array<uint8_t, 3>, 64> Displayed_;
    std::array<std::array<float, 4>, 3> Levels_;  // per channel, each level in linear light
    std::array<std::array<float, 3>, 64> Lab_;    // each code's displayed colour in Oklab
};

}  // namespace torvane
