#pragma once
// TMovieLengths: how long the movies of the sequence play, measured once per file and tick rate
// and kept for the run. An IMG movie is measured by one pass through its frames (the holds are in
// the file); an AVI movie from its frame count and frame rate, with the holds the player gives its
// frames at that tick rate. A movie that cannot be read is remembered as such; its measure says
// so instead of showing a box (the player reports it when it plays the movie).
//
// Threads: window thread only (measuring reads the file on the calling thread; an IMG pass is a
// few milliseconds for an ordinary movie). Ownership: plain values.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Panel.h"

namespace torvane {

struct TMovieLength {
    int32_t Frames = 0;  // frames of one pass
    int64_t Ticks = 0;   // ticks of one pass
    TTickRate Rate = TTickRate::Rate50();
    // Ticks before each frame (frame n at index n - 1); empty for an AVI movie, whose holds
    // follow from FrameStep.
    std::vector<int64_t> StartTicks;
    double FrameStep = 0;  // AVI: ticks per frame (the player's holds add up to whole ticks)

    // The moment frame n (1-based) comes on screen, in ticks after the first frame.
    int64_t StartTick(int32_t frame) const;
    int64_t LengthUs() const { return Rate.TicksToUs(Ticks); }
    int64_t StartUs(int32_t frame) const { return Rate.TicksToUs(StartTick(frame)); }
    // The frame on screen us microseconds after the first frame came on (1..Frames; a time
    // before the start gives 1, one at or past the end the last frame).
    int32_t FrameAtUs(int64_t us) const;
};

class TMovieLengths {
  public:
    // The measure of the named movie of kind rkIMG or rkAVI at a tick rate; nothing when it
    // cannot be read.
    const std::optional<TMovieLength>& Get(const std::string& name, uint8_t kind, TTickRate rate);
    // Whether Get would answer without reading the file.
    bool Known(const std::string& name, TTickRate rate) const;

    static std::optional<TMovieLength> Measure(const std::string& name, uint8_t kind,
                                               TTickRate rate);

  private:
    // Keyed by name and tick length (ms).
    std::map<std::pair<std::string, int32_t>, std::optional<TMovieLength>> Known_;
};

// "m:ss.cc" (minutes, seconds, hundredths) of a number of microseconds.
std::string MinutesText(int64_t us);

}  // namespace torvane
