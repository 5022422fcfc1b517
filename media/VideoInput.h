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
// The best video stream is chosen (OpenAviStream: the one named), the others discarded. Errors
// are TMediaError (code, file, reason); a picture that cannot be decoded is passed over by Next
// and told by Decode, for callers that count their pictures (media/AviVideoDecoder.h). Threads: one
// thread at a time; owns its FFmpeg objects (the decoder is freed before the input that feeds it).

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
    // The player's way to an AVI file's video: the stream `stream` (as the AVI file numbers its
    // streams), the headers alone (no packets read to guess more), one decoder thread and the
    // packets' times in the stream's time base. The error's AvError is FFmpeg's code:
    // AVERROR_STREAM_NOT_FOUND for no such stream, AVERROR_DECODER_NOT_FOUND for one that is not
    // video or cannot be decoded.
    void OpenAviStream(const std::string& path, int stream);

    // Told of each packet of the stream when it is read from the file (empty ones too) and when
    // it goes to the decoder (empty ones never do). Called on Next's, Decode's and ReadAhead's
    // thread; borrowed, must outlive the input or be replaced.
    class TPacketWatch {
      public:
        virtual ~TPacketWatch() = default;
        virtual void Read(const AVPacket& packet) = 0;
        virtual void Sending(const AVPacket& packet) = 0;
    };
    void Watch(TPacketWatch* watch) { Watch_ = watch; }

    // Moves to the key frame at or before `pts` (stream units) and empties the decoder; false
    // where the format cannot seek (the input then reads on from where it was).
    bool Seek(int64_t pts);

    // Decodes the next picture into Frame(): 0; AVERROR_EOF at the end (the decoder drained, or
    // failing again without a packet in between more often than it has threads); or another
    // negative AVERROR when the packet sent last was refused or gave no picture (Decode again
    // goes on with the next one). Packets of other streams and empty ones are passed over; a read
    // error ends the stream after what came before it. Throws TMediaError when a further file of
    // the input is refused while it is read.
    int Decode();
    // As Decode, passing over the pictures that cannot be decoded; false at the end.
    bool Next();
    // Reads the stream's next packet ahead of the decoder, held for Decode; true when one is
    // held, false at the end of the file (or once the decoder drains).
    bool ReadAhead();
    // The picture Next or Decode gave last (unreferenced again by the next call).
    AVFrame* Frame() const { return Frame_.get(); }

    AVFormatContext* Format() const;
    const AVCodecContext& Codec() const { return *Codec_; }
    const AVStream& Stream() const;
    // The stream's duration in seconds, 0 when unknown.
    double Duration() const;

  private:
    void OpenAviFile(const std::string& path);
    void OpenStream(const std::string& shown, int decoderThreads, int avErrorOfFind);
    static int OpenMember(AVFormatContext* context, AVIOContext** io, const char* url, int flags,
                          AVDictionary** options);
    void ThrowMemberProblem() const;
    void OpenDecoder(const std::string& shown, const AVCodec* codec, int threads, bool stampTimes);
    int ReadPacket();  // the stream's next packet into Packet_
    int SendNext();    // the packet held ahead, or the next one, to the decoder

    std::unique_ptr<TAviInput> Avi_;  // OpenAvi's input; else Format_
    TFormatContextPtr Format_;
    TCodecContextPtr Codec_;
    TPacketPtr Packet_;
    TFramePtr Frame_;
    int Stream_ = -1;
    bool Draining_ = false;    // the end was sent to the decoder
    bool DemuxEnded_ = false;  // the file gave its last packet
    bool Ahead_ = false;       // Packet_ holds a packet read ahead
    int FailedSinceSend_ = 0;  // pictures the decoder failed since the last packet went in
    TPacketWatch* Watch_ = nullptr;
    std::string MemberFile_, MemberProblem_;  // a member of the input refused, and why
};

}  // namespace torvane
