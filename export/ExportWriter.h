#pragma once
// Where the exported pictures and sound go: a video file written as it is made. The export hands
// one picture per engine tick, in order, with the sound of that tick.
//
// Threads: one thread at a time (the export's). Ownership: the writer owns its file until Finish
// or destruction; a writer destroyed without Finish leaves an incomplete file, which the export
// removes.

#include <cstdint>
#include <string>

namespace torvane {

// A picture of 32-bit pixels, bytes blue, green, red, unused (Qt's RGB32 on little-endian
// machines), rows top first.
struct TPictureView {
    const uint8_t* Bits = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0;  // bytes from one row to the next
};

class TExportWriter {
  public:
    virtual ~TExportWriter() = default;
    // The picture of the next tick, and its sound: `samples` samples per channel, interleaved
    // stereo at 48 kHz (null when the export has no sound).
    virtual void WriteTick(const TPictureView& picture, const float* sound, int samples) = 0;
    // Ends the file (flushes the encoders, writes the trailer). Throws TExportError on failure.
    virtual void Finish() = 0;
    virtual std::string VideoCodec() const = 0;
    virtual std::string AudioCodec() const = 0;  // "none" without sound
};

}  // namespace torvane
