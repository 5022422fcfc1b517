#pragma once
// One slot of the frame ring and its flags: what a decoder fills and the window draws.
// Ownership by thread is described with the ring (engine/FrameRing.h).

#include <atomic>
#include <cstdint>

#include "common/Panel.h"

namespace torvane {

constexpr int RingSlots = 35;
constexpr int FramePixels = PanelPixels;  // one byte a pixel of a panel frame

// Slot flags.
constexpr uint8_t sfInUse = 4;     // holds a frame not yet released
constexpr uint8_t sfMovieEnd = 8;  // last frame of a pass through the movie
constexpr uint8_t sfAVI = 16;      // committed by the AVI decoder

struct TFrameSlot {
    int32_t FrameNumber = 0;                // 1 = first frame of a pass; written by the decoder
    uint32_t DueTime = 0;                   // TimeGetTime() when taken; stamped for frame 1 only
    uint8_t* PixelBuffer = nullptr;         // FramePixels bytes owned by the engine
    std::atomic<int32_t> SequenceIndex{0};  // 1-based sequence position; 0 = none
    int32_t HoldCount = 0;                  // ticks on show
    int32_t SlotIndex = 0;                  // own index, 0..34
    std::atomic<uint8_t> Flags{0};          // slot flags; 0 = free
};

}  // namespace torvane
