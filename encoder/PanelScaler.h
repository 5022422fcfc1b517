#pragma once
// Scales decoded video frames of any size and pixel format down to the 64 x 40 panel in linear
// light. The source keeps its display aspect (sample aspect ratio included) and is fitted to the
// panel, whose pixels are square:
// - Contain: the whole picture, centred, with bars of the background colour;
// - Cover: the panel filled, the picture's overhang cut off evenly on both sides;
// - Stretch: the whole picture over the whole panel.
// Area averaging runs in two steps: libswscale averages the source down to k x k pixels per
// panel pixel (each covering at most a few source pixels, k 1..4), and those are averaged in
// linear light. Transparent pixels are laid over the background colour.
//
// Single-threaded; owns its scaling context, which it keeps while the frame size and format stay.

#include <array>
#include <cstdint>
#include <vector>

#include "encoder/LinearPicture.h"
#include "platform/avi/AvHandles.h"

namespace torvane {

enum class TFit { Contain, Cover, Stretch };

// Where a source picture lands on the panel.
struct TFitGeometry {
    int Left = 0, Top = 0, Width = 0, Height = 0;  // the panel pixels the picture covers
    int ImageWidth = 0, ImageHeight = 0;  // the whole picture in intermediate pixels (cover: wider)
    int CropLeft = 0, CropTop = 0;        // the visible part within it, in intermediate pixels
    int K = 1;                            // intermediate pixels per panel pixel, each way
};

class TPanelScaler {
  public:
    // background: red, green, blue 0..255, for the bars and under transparent pixels.
    TPanelScaler(TFit fit, std::array<uint8_t, 3> background);

    // Geometry for a source of width x height stored pixels with the given sample aspect ratio
    // (width / height of one stored pixel; 0 or less counts as 1).
    static TFitGeometry Geometry(TFit fit, int width, int height, double sampleAspect);

    // Scales one decoded frame; false when libswscale cannot convert its format.
    bool Scale(const AVFrame& frame, TLinearPicture& out);

  private:
    // The k x k intermediate pixels of each panel pixel averaged in linear light: of an opaque
    // picture, and of one with alpha laid over the background.
    void Average(const TFitGeometry& g, const uint8_t* const channel[4], int stride,
                 TLinearPicture& out) const;
    void AverageOverBackground(const TFitGeometry& g, const uint8_t* const channel[4], int stride,
                               TLinearPicture& out) const;

    TFit Fit_;
    std::array<float, 3> Background_;  // linear light
    std::array<float, 256> Linear_;    // screen value to linear light
    SwsContext* Context_ = nullptr;    // owned through ContextOwner_
    TSwsContextPtr ContextOwner_;
    std::vector<uint8_t> Buffer_;  // the intermediate picture
};

}  // namespace torvane
