#pragma once
// Writes the export through FFmpeg: MP4 and Matroska with H.264 (libx264 when FFmpeg has it, else
// MPEG-4 Part 2) and AAC, WebM with VP9 and Opus. One video frame per engine tick, its time stamp
// the tick's number in a time base of one tick (1/50 s, or 9/500 s at 55 ticks per second), so
// every duration is an exact number of ticks. The sound is 48 kHz stereo.
//
// Threads and ownership: see TExportWriter; the conversion of each picture to YUV runs in slices
// on FFmpeg's own threads within WriteTick. Every FFmpeg object is owned by a unique_ptr.

#include <memory>
#include <string>
#include <vector>

#include "export/ExportWriter.h"
#include "platform/avi/AvHandles.h"

namespace torvane {

class TAvWriter : public TExportWriter {
  public:
    enum class TContainer { Mp4, Matroska, WebM };

    // Opens the file and the encoders; throws TExportError when FFmpeg refuses.
    TAvWriter(const std::string& path, TContainer container, int width, int height, int tickMs,
              bool withSound);
    ~TAvWriter() override;

    void WriteTick(const TPictureView& picture, const float* sound, int samples) override;
    void Finish() override;
    std::string VideoCodec() const override;
    std::string AudioCodec() const override;

    // Pictures handed to the video encoder whose packets it has not given back yet: the pictures
    // it holds besides its references.
    int64_t PicturesHeld() const { return NextPicture_ - VideoPackets_; }

    // The encoder settings used for the video, as ffmpeg command-line options (for comparisons).
    static std::vector<std::string> VideoOptions(const std::string& encoder);
    // The video encoder the container gets with this FFmpeg.
    static std::string VideoEncoder(TContainer container);

  private:
    void OpenVideo(TContainer container, int width, int height, int tickMs);
    void OpenAudio(TContainer container);
    void EncodeAudio(bool flush);
    void Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame);

    TOutputContextPtr Output_;
    TCodecContextPtr Video_;
    TCodecContextPtr Audio_;
    AVStream* VideoStream_ = nullptr;  // owned by Output_
    AVStream* AudioStream_ = nullptr;
    TSwsContextPtr Scaler_;
    TSwrContextPtr Resampler_;  // the track's float stereo to the audio encoder's format
    TAudioFifoPtr Fifo_;
    TFramePtr Picture_;
    TFramePtr Source_;  // the caller's picture, borrowed for the conversion
    TFramePtr Sound_;
    TPacketPtr Packet_;
    int64_t NextPicture_ = 0;
    int64_t VideoPackets_ = 0;  // received from the video encoder
    int64_t NextSample_ = 0;
    bool HeaderWritten_ = false;
    bool Finished_ = false;
};

}  // namespace torvane
