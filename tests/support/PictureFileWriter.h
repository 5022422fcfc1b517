#pragma once
// Writes RGB pictures into a file through libavformat and libavcodec, as ordinary tools write
// them: a video (the container by the file's ending, any encoder, B-frames as the encoder's
// defaults have them), an animated GIF, or a single still picture (.png). For the encoder's tests.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

namespace torvane::test {

struct TRgbPicture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;  // top row first, 3 bytes a pixel

    TRgbPicture() = default;
    TRgbPicture(int width, int height, uint8_t r = 0, uint8_t g = 0, uint8_t b = 0);
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b);
    void Fill(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b);
};

struct TPictureFileSpec {
    TPictureFileSpec(std::string codec, AVPixelFormat pixelFormat = AV_PIX_FMT_NONE,
                     AVRational frameRate = {25, 1}, std::string format = {})
        : Codec(std::move(codec)),
          PixelFormat(pixelFormat),
          FrameRate(frameRate),
          Format(std::move(format)) {}

    std::string Codec;          // an FFmpeg encoder: rawvideo, libx264, mpeg4, gif, png, ...
    AVPixelFormat PixelFormat;  // NONE: the encoder's best for RGB
    AVRational FrameRate;
    std::string Format;  // the muxer; empty: guessed from the file's ending
};

// Writes the pictures, each one frame; throws std::runtime_error on failure.
void WritePictureFile(const std::string& path, const TPictureFileSpec& spec,
                      const std::vector<TRgbPicture>& pictures);

}  // namespace torvane::test
