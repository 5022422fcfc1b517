#pragma once
// Builds AVI test files at test time with libavformat and libavcodec: a video stream of a chosen
// encoder and pixel format showing a known pattern, and optionally an audio stream of known
// samples. The patterns are exposed so that tests can compare what the player decodes.

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/avi/AvHandles.h"

namespace torvane::test {

struct TAviVideoSpec {
    std::string Codec = "rawvideo";  // an FFmpeg encoder: rawvideo, mjpeg, msvideo1, ...
    AVPixelFormat PixelFormat = AV_PIX_FMT_BGR24;
    int Width = 8;
    int Height = 6;
    int Rate = 25;  // frames per second = Rate / Scale
    int Scale = 1;
    int Frames = 3;
    std::set<int> BrokenFrames;  // frames stored as a few bytes no decoder accepts
    // N > 0: instead of the pattern, every N-th frame from frame 0 is white and the others black.
    int FlashEvery = 0;
    // Instead of the pattern, frame i is flat grey of level GreyLevel(i): every frame its own.
    bool GreyRamp = false;
    // B-frames the encoder may put between its reference frames (-1: the encoder's default,
    // as libx264's three).
    int MaxBFrames = 0;
};

// The grey level of frame `index` of a GreyRamp video: 16 apart, from 24 up, wrapping.
int GreyLevel(int index);

struct TAviAudioSpec {
    std::string Codec = "pcm_u8";  // pcm_u8, pcm_s16le, adpcm_ima_wav, adpcm_ms, mp2, ...
    int SampleRate = 8000;
    int Channels = 1;
    int Samples = 8000;  // per channel; compressed codecs round up to whole codec frames
    // N > 0: instead of the pattern, silence with a click of ClickSamples at samples 0, N, 2N...
    int ClickEvery = 0;
    int ClickSamples = 110;
    int ClickCycle = 2;  // samples per cycle of the click's square wave (2: the highest pitch)
    int PacketSamples =
        1024;  // samples a packet for codecs without a frame size of their own (PCM)
};

struct TAviSpec {
    bool WithVideo = true;  // false: a file with sound only
    TAviVideoSpec Video;
    std::optional<TAviAudioSpec> Audio;
};

// Writes the file; throws std::runtime_error on failure.
void WriteAvi(const std::string& path, const TAviSpec& spec);

// Frame `index` of the video pattern in the described pixel format (for pal8 with its palette).
TFramePtr MakeTestFrame(const TAviVideoSpec& video, int index);

// The audio pattern's value of sample `index` in `channel`, as signed 16-bit.
int16_t TestSample(int index, int channel);
// The value a spec stores: the pattern, or its clicks and silence.
int16_t SpecSample(const TAviAudioSpec& audio, int index, int channel);
// The bytes a PCM stream of this audio description stores (pcm_u8 / pcm_s16le, interleaved).
std::vector<uint8_t> TestPcm(const TAviAudioSpec& audio);

// A path for a test file in the system's temporary folder, unique to this process.
std::string TempPath(const std::string& name);

}  // namespace torvane::test
