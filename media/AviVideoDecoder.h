#pragma once
// The decompressor of an AVI video stream: hands out frame n as a packed bitmap (see
// TPackedBitmap). It has a reader and a decoder of its own and decodes the stream in order, so in
// normal play each frame is read and decoded once. Asking for a frame it has gone past (the same
// frame again after a failure, the first frame after the last) makes it seek back to the key
// frame before it, or reopen the file when the stream cannot seek.
//
// Pictures of decoders that reorder frames (B-frames) are numbered in the order they come out,
// and the decoder is drained at the end of the stream, so every frame has its own picture.
//
// Frame n is the last picture at or before n: a frame the file leaves out (an empty chunk) shows
// the picture before it, and frames past the end of the stream's data show its last picture.
//
// The file is read and decoded by the media input (media/VideoInput.h, OpenAviStream): the AVI
// reader alone on the named regular file, one decoder thread.
//
// Threads: one thread at a time (the decoder's movie-state operations). Ownership: owns its
// input and pictures.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "media/VideoInput.h"
#include "platform/avi/PackedBitmap.h"

namespace torvane {

class TAviStream;

class TAviVideoDecoder : private TVideoInput::TPacketWatch {
  public:
    // Opens the decompressor for a video stream; 0 or a negative AVERROR (no decoder for the
    // codec, a stream that is not video).
    static int Open(const TAviStream& stream, std::unique_ptr<TAviVideoDecoder>& source);

    // Frame n as a packed bitmap, owned by the source and valid until the next GetFrame or until
    // the source is destroyed; null when the frame cannot be delivered (a broken frame, n before
    // the stream's first picture, nothing decodable).
    const uint8_t* GetFrame(int32_t n);
    // Whether the stream holds anything after frame n (a picture, or a packet not yet decoded);
    // false once the file has no more packets past n. Reads at most one packet ahead, which the
    // next GetFrame uses.
    bool HasFrameAfter(int32_t n);
    // Frees the decompressor. Always 0: nothing in closing can fail.
    int Close();

  private:
    struct TDecoded {
        TFramePtr Frame;
        int64_t Number = 0;
        bool Held = false;
    };

    TAviVideoDecoder() = default;
    int OpenInput();  // Input_ on the file's stream, at its beginning
    bool NeedsRewind(int64_t n) const;
    int Rewind(int64_t n);
    int DecodeNext();                               // fills Ahead_
    void Read(const AVPacket& packet) override;     // notes the number of a packet read
    void Sending(const AVPacket& packet) override;  // and of one going to the decoder
    bool Advance(int64_t n);
    int64_t NumberOf(const AVFrame& frame);  // the frame number of a picture just decoded
    void Failed(int64_t number);             // the packet of that number gave no picture

    std::string FileName_;
    int Index_ = 0;
    std::unique_ptr<TVideoInput> Input_;  // null once closed, or when the file cannot be read again
    TDecoded Latest_;  // the newest picture at or before the last frame asked for
    TDecoded Ahead_;   // decoded, not yet reached
    TPackedBitmap Bitmap_;
    bool LatestPacked_ = false;     // Bitmap_ holds the Latest_ picture
    int64_t Floor_ = INT64_MIN;     // frames below this need a rewind (where the last one went)
    int64_t NextNumber_ = 0;        // the number given to a picture without a timestamp
    int64_t LastSent_ = -1;         // number of the last packet handed to the decoder
    std::set<int64_t> Unanswered_;  // numbers of packets sent whose picture has not come out
    int64_t FailedAt_ = INT64_MIN;  // a packet the decoder refused: asking for it again rewinds
    bool Ended_ = false;            // nothing more comes out of the decoder
    int64_t LastPacket_ = -1;       // number of the last packet read (empty ones too)
};

}  // namespace torvane
