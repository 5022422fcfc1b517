#pragma once
// Writes the export through FFmpeg: MP4 and Matroska with H.264 (libx264 when FFmpeg has it, else
// MPEG-4 Part 2) and AAC, WebM with VP9 and Opus. One video frame per engine tick, its time stamp
// the tick's number in a time base of one tick (1/50 s, or 9/500 s at 55 ticks per second), so
// every duration is an exact number of ticks. The sound is 48 kHz stereo.
//
// Threads: see TExportWriter. WriteTick converts the picture to YUV on the caller's thread (in
// slices on FFmpeg's own threads) and hands it with its sound to the writer's encoding thread,
// which encodes and writes it while the caller draws the next tick. Blocking: WriteTick waits
// while Pipeline pictures are converted and not yet encoded. Finish and the destructor join the
// encoding thread; a failure there is thrown by the next WriteTick or Finish.
// Ownership: every FFmpeg object is owned by a unique_ptr; the writer owns its thread.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

    // YUV pictures converted ahead of the encoder at most (besides the one it encodes).
    static constexpr size_t Pipeline = 2;

    // Pictures handed to the video encoder whose packets it has not given back yet: the pictures
    // it holds besides its references (not counting the ones waiting in the pipeline).
    int64_t PicturesHeld() const { return SentPictures_.load() - VideoPackets_.load(); }

    // The encoder settings used for the video, as ffmpeg command-line options (for comparisons).
    static std::vector<std::string> VideoOptions(const std::string& encoder);
    // The video encoder the container gets with this FFmpeg.
    static std::string VideoEncoder(TContainer container);

  private:
    // One tick on its way to the encoding thread; End: no more ticks.
    struct TTickWork {
        TFramePtr Picture;
        std::vector<float> Sound;
        bool End = false;
    };

    void OpenVideo(TContainer container, int width, int height, int tickMs);
    void OpenAudio(TContainer container);
    void EncodeAudio(bool flush);
    void Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame);
    void Encode();                     // the encoding thread
    void EncodeTick(TTickWork& work);  // on the encoding thread
    TFramePtr TakeFreePicture();       // waits for a picture the encoder is done with
    void Hand(TTickWork work);         // queues a tick for the encoding thread
    void StopEncoding();               // joins the encoding thread
    void ThrowFailure();               // what the encoding thread threw, if anything

    TOutputContextPtr Output_;
    TCodecContextPtr Video_;
    TCodecContextPtr Audio_;
    AVStream* VideoStream_ = nullptr;  // owned by Output_
    AVStream* AudioStream_ = nullptr;
    TSwsContextPtr Scaler_;
    TSwrContextPtr Resampler_;  // the track's float stereo to the audio encoder's format
    TAudioFifoPtr Fifo_;
    TFramePtr Source_;  // the caller's picture, borrowed for the conversion
    TFramePtr Sound_;
    TPacketPtr Packet_;
    int64_t NextPicture_ = 0;               // caller's thread
    std::atomic<int64_t> SentPictures_{0};  // sent to the video encoder
    std::atomic<int64_t> VideoPackets_{0};  // received from the video encoder
    int64_t NextSample_ = 0;
    bool HeaderWritten_ = false;
    bool Finished_ = false;

    std::mutex Lock_;
    std::condition_variable Changed_;
    std::deque<TFramePtr> FreePictures_;  // under Lock_: YUV pictures ready to be filled
    std::deque<TTickWork> Queued_;        // under Lock_: ticks for the encoding thread
    bool Stopping_ = false;               // under Lock_: the encoding thread is to end now
    std::exception_ptr Failure_;          // under Lock_: what the encoding thread threw
    std::thread Encoder_;
};

}  // namespace torvane
