#pragma once
// The pictures of a movie's video stream as its source holds them, measured for the checks:
// each of the panel's 64 x 40 cells takes the mean linear light of the picture pixels it covers
// (checks/CellLight.h: 16-bit RGB as FFmpeg converts it with the stream's own colour matrix and
// range, the sRGB curve per channel; the picture stretched to the panel's shape, as the
// presentation shows it). The preview colour curve and the panel's colour steps take no part.
//
// The file is read by the media input (media/VideoInput.h) on a thread of its own, a few
// pictures ahead (media/FrameAhead.h), so that decoding goes on while the caller measures the
// picture before and counts its changes.
//
// Threads: Open, OpenVideo, Next and the destructor on one thread, the caller's; the reading
// thread is started by Open or OpenVideo and joined by the destructor (after the picture it is
// decoding). Ownership: owns its input, the reading thread and the pictures handed over.

#include <cstdint>
#include <memory>
#include <string>

#include "checks/CellLight.h"
#include "checks/PanelLight.h"
#include "media/FrameAhead.h"

namespace torvane {

class TSourcePictures {
  public:
    TSourcePictures();
    ~TSourcePictures();

    // An AVI file, opened as the player opens AVI files (a regular file by its path, the AVI
    // reader only). Times are the stream's own: a picture's time is its timestamp from the
    // stream's first, in nanoseconds; a picture without one follows the one before at the
    // nominal frame length. 0, or a negative AVERROR when the file cannot be opened or has no
    // decodable video.
    int Open(const std::string& path);
    // Any video, animated or still picture or picture series the encoder reads
    // (media/TimedVideo.h), from `start` seconds for `duration` seconds (0: to the end); times
    // count from the start. Throws TMediaError when it cannot be read.
    void OpenVideo(const std::string& path, double start, double duration);
    // The next picture and its time; false at the end of the stream (a damaged rest ends it).
    // Throws TMediaError when a file of OpenVideo's input is refused on the way.
    bool Next(TPanelLight& picture, int64_t& timeNs);
    // The nominal length of a frame in nanoseconds (from the stream's frame rate).
    int64_t FrameNs() const { return FrameNs_; }
    // The stream's own length of the picture Next gave last, 0 when the file does not say.
    int64_t LastDurationNs() const { return LastDurationNs_; }
    // Frames the stream header announces (0 when unknown), and pictures given so far.
    int64_t FrameCount() const { return FrameCount_; }
    int64_t PicturesGiven() const { return Given_; }

  private:
    class TAviTimes;
    class TVideoPart;

    void Convert(const AVFrame& frame, TPanelLight& picture);

    std::unique_ptr<TFrameSource> Source_;
    std::unique_ptr<TFrameAhead> Ahead_;  // reads Source_; stopped before it is freed
    bool LengthIsNominal_ = false;        // OpenVideo's lengths stand for the frame length
    TCellLight Cells_;
    TCellLight::TCells CellValues_{};  // linear light means of the panel's cells, 3 a cell
    int64_t FrameNs_ = 40'000'000;
    int64_t LastDurationNs_ = 0;
    int64_t FrameCount_ = 0;
    int64_t Given_ = 0;
};

}  // namespace torvane
