#pragma once
// The pictures of an AVI movie's video stream as its source holds them, measured for the checks:
// each of the panel's 64 x 40 cells takes the mean linear light of the picture pixels it covers
// (checks/CellLight.h: 16-bit RGB as FFmpeg converts it with the stream's own colour matrix and
// range, the sRGB curve per channel; the picture stretched to the panel's shape, as the
// presentation shows it). The preview colour curve and the panel's
// colour steps take no part.
//
// Times are the stream's own: a picture's time is its timestamp from the stream's first, in
// nanoseconds; a picture without one follows the one before at the nominal frame length.
//
// Open opens the file as the player opens AVI files (platform/avi/AviInput.h: a regular file by
// its path, the AVI reader only). Single-threaded; owns its FFmpeg objects.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "checks/CellLight.h"
#include "checks/PanelLight.h"
#include "platform/avi/AvHandles.h"

namespace torvane {

class TAviInput;
class TVideoSource;

class TSourcePictures {
  public:
    TSourcePictures();
    ~TSourcePictures();

    // 0, or a negative AVERROR when the file cannot be opened or has no decodable video.
    int Open(const std::string& path);
    // Any video, animated or still picture or picture series the encoder reads
    // (encoder/VideoSource.h), from `start` seconds for `duration` seconds (0: to the end);
    // times count from the start. Throws TEncodeError when it cannot be read.
    void OpenVideo(const std::string& path, double start, double duration);
    // The next picture and its time; false at the end of the stream (a damaged rest ends it).
    bool Next(TPanelLight& picture, int64_t& timeNs);
    // The nominal length of a frame in nanoseconds (from the stream's frame rate).
    int64_t FrameNs() const { return FrameNs_; }
    // The stream's own length of the picture Next gave last, 0 when the file does not say.
    int64_t LastDurationNs() const { return LastDurationNs_; }
    // Frames the stream header announces (0 when unknown), and pictures given so far.
    int64_t FrameCount() const { return FrameCount_; }
    int64_t PicturesGiven() const { return Given_; }

  private:
    bool Receive();
    void Convert(const AVFrame& frame, TPanelLight& picture);

    std::unique_ptr<TAviInput> Input_;
    std::unique_ptr<TVideoSource> Video_;  // OpenVideo's reader
    int64_t VideoStartNs_ = 0, VideoEndNs_ = INT64_MAX;
    TCodecContextPtr Codec_;
    TPacketPtr Packet_;
    TFramePtr Frame_;
    TCellLight Cells_;
    TCellLight::TCells CellValues_{};  // linear light means of the panel's cells, 3 a cell
    int Stream_ = -1;
    AVRational TimeBase_{1, 1};
    int64_t FirstPts_ = AV_NOPTS_VALUE;
    int64_t LastTime_ = -1;
    int64_t FrameNs_ = 40'000'000;
    int64_t LastDurationNs_ = 0;
    int64_t FrameCount_ = 0;
    int64_t Given_ = 0;
    bool Draining_ = false;
};

}  // namespace torvane
