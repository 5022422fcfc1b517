#pragma once
// Reads the pictures of a local video file, animated picture, still picture or numbered picture
// series ("frame%03d.png") through FFmpeg, frame by frame with their times.
//
// Only local files are read: the name is opened by its absolute path through FFmpeg's file
// protocol alone, and formats that would open further files named inside the input (playlists,
// concatenation lists, manifests, scripts) are refused. A name that is not an existing regular
// file is taken as a picture series when it holds a frame-number pattern, and else refused.
//
// Single-threaded; owns its FFmpeg objects.

#include <string>

#include "platform/avi/AvHandles.h"

namespace torvane {

class TVideoSource {
  public:
    // Opens the input; throws TEncodeError (BadInput) with a line for the user when it is no
    // such file, not a video, or has no video stream. seriesRate: pictures per second of a
    // series. start: seconds from the beginning to seek to (the frame before may still come).
    // tickRate: ticks per second, in which Next gives times.
    void Open(const std::string& name, double seriesRate, double start, AVRational tickRate);

    // The next picture, its start as a tick position from the stream's beginning (the exact
    // time rounded to the nearest tick, halves away from zero) and its own length in ticks (the
    // nominal one when the file does not say; 0 when unknown); false at the end. The frame stays
    // valid until the next call. A damaged rest of the file ends the stream.
    bool Next(const AVFrame*& frame, int64_t& tick, int64_t& length);

    // The stream's duration in seconds, 0 when unknown.
    double Duration() const { return Duration_; }

  private:
    bool Receive();
    // Opens each file FFmpeg reads for the input (every member of a series) as OpenRegularFile
    // does: a FIFO or device is refused without blocking, and the reason kept in MemberProblem_.
    static int OpenMember(AVFormatContext* context, AVIOContext** io, const char* url, int flags,
                          AVDictionary** options);
    // A time in stream units as ticks.
    int64_t Ticks(int64_t units) const;

    TFormatContextPtr Format_;
    TCodecContextPtr Codec_;
    TPacketPtr Packet_;
    TFramePtr Frame_;
    int Stream_ = -1;
    AVRational TimeBase_{1, 1};
    AVRational TickRate_{50, 1};
    int64_t FirstPts_ = AV_NOPTS_VALUE;
    int64_t LastTick_ = -1;
    int64_t FrameTicks_ = 0;  // the nominal length of a frame
    double Duration_ = 0;
    bool Draining_ = false;
    std::string MemberProblem_;  // why a member of the input was refused; empty: none
};

}  // namespace torvane
