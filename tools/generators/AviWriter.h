#pragma once
// Writes an AVI file with one Motion-JPEG video stream and one 16-bit PCM mono sound stream
// through libavformat/libavcodec. Frames are given as RGB pictures, each with the samples that
// play during it. Errors throw std::runtime_error. Single-threaded; owns the FFmpeg contexts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace torvane::gen {

class TAviWriter {
  public:
    TAviWriter(const std::string& path, int width, int height, int framesPerSecond, int sampleRate);
    ~TAviWriter();
    TAviWriter(const TAviWriter&) = delete;
    TAviWriter& operator=(const TAviWriter&) = delete;

    // rgb: width x height x 3 bytes, top row first.
    void WriteFrame(const std::vector<uint8_t>& rgb, const std::vector<int16_t>& samples);
    // Flushes the encoders and writes the index; the destructor does it if not done.
    void Finish();

  private:
    struct TState;
    std::unique_ptr<TState> State_;
};

// What a reader finds in an AVI file: used to check the written demo.
struct TAviSummary {
    std::string VideoCodec, AudioCodec;
    int Width = 0, Height = 0;
    int VideoPackets = 0;      // all of them decodable
    int64_t AudioSamples = 0;  // per channel
    int SampleRate = 0, Channels = 0;
    double FramesPerSecond = 0;
};

// Opens path, decodes every video packet and counts the sound; throws when that fails.
TAviSummary ReadAviSummary(const std::string& path);

}  // namespace torvane::gen
