#pragma once
// The video stream of a local file, demuxed and decoded through FFmpeg: the one loop that reads
// packets, sends them to the decoder, receives the pictures and drains the decoder at the end.
//
// Two ways to open: OpenAvi reads an AVI file with the AVI reader alone, through our own
// descriptor (platform/avi/AviInput.h); OpenAny reads any video, animated or still picture or
// numbered picture series ("frame%03d.png"), the name opened by its absolute path through
// FFmpeg's file protocol alone, formats that would open further files named inside the input
// (playlists, concatenation lists, manifests, scripts) refused, and each file FFmpeg opens for
// the input checked to be a regular file (a FIFO or device is refused without blocking). Either
// way a name is never taken for an address.
//
// The best video stream is chosen, the others discarded. Errors are TMediaError (code, file,
// reason). Threads: one thread at a time; owns its FFmpeg objects (the decoder is freed before
// the input that feeds it).

#include <memory>
#include <string>

#include "platform/avi/AvHandles.h"

namespace torvane {

class TAviInput;

class TVideoInput {
  public:
    TVideoInput();
    ~TVideoInput();
    TVideoInput(const TVideoInput&) = delete;
    TVideoInput& operator=(const TVideoInput&) = delete;

    // Open throws TMediaError when the file is missing, not a regular file, not a video (of the
    // kind asked for), has no video stream or none that can be decoded. decoderThreads: 0 for as
    // many as the machine has.
    void OpenAvi(const std::string& path, int decoderThreads = 0);
    // seriesRate: pictures per second of a numbered series.
    void OpenAny(const std::string& name, double seriesRate, int decoderThreads = 0);

    // Moves to the key frame at or before `pts` (stream units) and empties the decoder; false
    // where the format cannot seek (the input then reads on from where it was).
    bool Seek(int64_t pts);

    // Decodes the next picture into Frame(); false at the end (the decoder drained). Packets of
    // other streams, and packets the decoder refuses, are passed over; a read error ends the
    // stream after what came before it. Throws TMediaError when a further file of the input is
    // refused while it is read.
    bool Next();
    // The picture Next gave last (unreferenced again by the next call).
    AVFrame* Frame() const { return Frame_.get(); }

    AVFormatContext* Format() const;
    const AVStream& Stream() const;
    // The stream's duration in seconds, 0 when unknown.
    double Duration() const;

  private:
    void OpenStream(const std::string& shown, int decoderThreads, int avErrorOfFind);
    static int OpenMember(AVFormatContext* context, AVIOContext** io, const char* url, int flags,
                          AVDictionary** options);
    void ThrowMemberProblem() const;

    std::unique_ptr<TAviInput> Avi_;  // OpenAvi's input; else Format_
    TFormatContextPtr Format_;
    TCodecContextPtr Codec_;
    TPacketPtr Packet_;
    TFramePtr Frame_;
    int Stream_ = -1;
    bool Draining_ = false;
    std::string MemberFile_, MemberProblem_;  // a member of the input refused, and why
};

}  // namespace torvane
