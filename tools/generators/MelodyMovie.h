#pragma once
// The demo AVI's content: a short tune of plucked notes with a bass line, and pictures for the
// 64 x 40 panel in which every note sends out a ring of its own colour and lights its key.

#include <cstdint>
#include <vector>

#include "common/Panel.h"

namespace torvane::gen {

struct TMelodyMovie {
    static constexpr int kWidth = PanelWidth, kHeight = PanelHeight;
    static constexpr int kFramesPerSecond = 25;
    static constexpr int kSampleRate = 22050;
    static constexpr int kSamplesPerFrame = kSampleRate / kFramesPerSecond;

    std::vector<std::vector<uint8_t>> Pictures;  // RGB, top row first
    std::vector<std::vector<int16_t>> Sound;     // kSamplesPerFrame samples per picture
};

TMelodyMovie MakeMelodyMovie();

}  // namespace torvane::gen
