#pragma once
// TDecoderAVI, the decoder of AVI movies: the first video stream of the file, each frame as a
// packed bitmap of the depth the source gives (8, 16, 24 or 32 bits), optionally reduced to 4096
// colours with a brightening curve (GammaCorrection), paced at the movie's own frame rate in
// engine ticks. The first audio stream, when there is one, is read in wave blocks that travel with
// the frames through the ring; the first frame committed after Open also carries the wave format.
//
// Threads: as the decoder contract (decoders/DecoderMovie.h). Movie-state operations never run on
// two threads at once; per-slot operations touch only their slot's entry, which the reader does
// not touch again before the engine has released the slot.
//
// Ownership: a slot entry owns its picture, wave block and format from CommitFrame to
// ReleaseFrame; the pointers GetFrameBits and GetSound return stay valid until then. SoundTaken
// hands the slot's wave block over to the caller. A wave block's header has Flags = WHDR_DONE
// while the decoder owns it and User = the decoder.
//
// Behaviour where the file or the source fails:
// - Open errors (missing file, not an AVI file, no video stream, unreadable stream information or
//   format, no decoder for the video) are Open's result with the FFmpeg error code, a negative
//   AVERROR value (for example -2 for a missing file); a failed open always gives a nonzero code,
//   so the user always sees why. Playing reports no errors.
// - A video stream without frames fails to open (AVERROR_INVALIDDATA), and so does one whose
//   pictures are wider or taller than the largest picture drawn (TPackedBitmap::MaxSide pixels),
//   with TooLargeError: such a movie would only play frames without pictures.
// - A frame the source cannot deliver is asked for again by the next fetch; after
//   MaxFetchAttempts failed attempts in a row it is passed over: it is committed without a
//   picture (GetFrameBits gives a null header, GetChangedArea an empty area), with its sound and
//   its place in the pacing, so the movie goes on and its pass still ends.
// - A picture of a depth other than 8, 16, 24 or 32 bits is likewise committed without a picture.
// - The end of a pass is decided by the committed frame's own number, not by the fetch position,
//   because ReadAhead may already have fetched the next frame while one is prepared.
// - A stream whose rate or scale is 0 has no known frame rate: MovieRate is 0 and each frame is
//   held one tick (FrameStep 1).
// - Sound is read when a frame is fetched, up to the start of the frame after it, in one block
//   of at least ChunkSize bytes (the file's suggested buffer counts for no more than that: the
//   whole sound of a frame always goes with it). A frame fetched ahead while the frame before still
//   holds its block reads its sound when it is prepared instead, so the sound handed over with
//   frames 1..k always reaches the start of frame k + 1 (when blocks are at least a frame long) and
//   the wave device, fed as the frames are shown, does not run dry. Each block carries its first
//   sample, and each slot the sample at which its frame begins (SoundSample; -1 past the end of the
//   sound), so that the wave output can keep the sound with the pictures.
// - ReadAudio makes no wave block when no sound is left to read (the audio ends before the video)
//   or when the read fails: no empty or stale block is sent.
// - ChunkSize and every wave block are at most MaxChunkSize bytes, whatever the file suggests
//   (over 20 s of 48 kHz stereo sound: only a frame held longer loses the rest of its sound).
// - A movie ends where its frames end: the frame count is what the file's index or data hold,
//   never more than its headers claim, and when the source has no more packets after a frame,
//   that frame ends the pass (FrameCount shrinks to it), so a header that lies never makes the
//   last picture repeat.
// - A hold count is at most INT32_MAX ticks (a movie slower than one frame in 500 days).

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "decoders/DecoderMovie.h"
#include "media/AviVideoDecoder.h"
#include "platform/avi/AviFile.h"
#include "platform/avi/AviStream.h"

namespace torvane {

class TDecoderAVI : public TDecoderMovie {
  public:
    static constexpr int32_t MaxFetchAttempts = 3;
    static constexpr int32_t MaxChunkSize = 1 << 22;
    static constexpr std::size_t VideoFormatBytes = 1068;
    // The open error of a movie whose pictures are larger than drawn: AVERROR(EFBIG), -27.
    static constexpr int32_t TooLargeError = -EFBIG;

    // A block of bytes owned by the decoder or a slot entry.
    struct TBlock {
        std::unique_ptr<uint8_t[]> Bytes;
        std::size_t Size = 0;
        explicit operator bool() const { return Bytes != nullptr; }
    };

    explicit TDecoderAVI(float engineRate);
    ~TDecoderAVI() override;

    TDecodeResult Open(const std::string& fileName, int32_t maxBlocks) override;
    void Close() override;
    bool IsOpen() const override { return FrameSource != nullptr; }
    bool CommitFrame(TFrameSlot& slot) override;
    void GetChangedArea(TRect32& area, const TFrameSlot& slot) override;
    void GetFrameBits(const TBitmapInfoHeader*& header, const uint8_t*& rows,
                      const TFrameSlot& slot) override;
    bool ReadAhead() override;
    bool PrepareFrame(int32_t argument) override;
    void GetSound(const TWaveFormatEx*& format, TWaveBlock*& block,
                  const TFrameSlot& slot) override;
    TWaveBlockPtr SoundTaken(const TFrameSlot& slot) override;
    int32_t SoundSample(const TFrameSlot& slot) override;
    void ReleaseFrame(const TFrameSlot& slot) override;
    // Moves the movie's place (and its sound's) at once, without decoding the frames passed
    // over; the pass's last frame is never passed over. The wave format not yet handed out stays
    // for the next frame committed.
    int32_t SkipFrames(int32_t count) override;

    // The 4096-colour curve on pixel rows taken as 32-bit little-endian words (bytes a multiple
    // of 4), for 16, 24 or 32 bits per pixel; `source` and `target` may be the same.
    static void ConvertPixels(const uint8_t* source, uint8_t* target, std::size_t bytes,
                              int bitsPerPixel);
    // The curve on colour-table entries (blue, green, red, reserved), in place.
    static void ConvertPalette(uint8_t* entries, std::size_t count);
    // Bytes per pixel of a depth the decoder converts (8, 16, 24, 32 bits), else 0.
    static int BytesPerPixel(int bitsPerPixel);
    // The packed bitmap `source` (of a depth BytesPerPixel accepts) copied into a new block; with
    // gamma the curve applies. An empty block when no memory is left.
    static TBlock ConvertPicture(const uint8_t* source, bool gamma);

    // Bytes a wave block holds at least (the file's suggested buffer, or a fifth of a second);
    // a frame whose sound is longer gets a block of its own size. 0 without sound.
    int32_t WaveChunkSize() const { return ChunkSize; }
    // The open movie's number of frames (0 when closed), and how many of them the current pass
    // has fetched so far (0..FrameCount), for showing progress.
    int32_t FrameCount() const { return IsOpen() ? LastFrame - FirstFrame + 1 : 0; }
    int32_t FramesFetched() const { return IsOpen() ? Position - FirstFrame : 0; }
    // FramesFetched of FrameCount.
    double PassProgress() const override;

  private:
    struct TSlotEntry {
        TBlock Picture;  // packed bitmap: TBitmapInfoHeader, colour table, rows
        TWaveBlockPtr Wave;
        TBlock Format;  // a TWaveFormatEx and its extra bytes
        int32_t FormatSize = 0;
        int32_t SoundSample = -1;  // the sound sample at which the frame begins; -1: none
    };

    // Per slot, touched only by the slot's operations (CommitFrame fills it; the window and timer
    // threads read it until ReleaseFrame).
    std::array<TSlotEntry, RingSlots> SlotEntries;
    // The movie state below belongs to the movie-state operations (one thread at a time).
    int32_t Position = 0;
    int32_t FirstFrame = 0;
    int32_t LastFrame = 0;
    TBlock PendingPicture;
    const uint8_t* FetchedFrame = nullptr;  // owned by FrameSource; null for a passed-over frame
    TWaveBlockPtr PendingWave;
    TBlock AudioFormat;
    int32_t AudioFormatSize = 0;
    int32_t ChunkSize = 0;
    int32_t SampleSize = 0;
    int32_t AudioStart = 0;
    int32_t AudioEnd = 0;
    int32_t AudioPosition = 0;
    std::unique_ptr<TAviFile> AviFile;
    std::unique_ptr<TAviStream> VideoStream;
    std::unique_ptr<TAviVideoDecoder> FrameSource;
    TAviStreamInfo VideoInfo;
    std::unique_ptr<TAviStream> AudioStream;
    std::array<uint8_t, VideoFormatBytes> VideoFormat{};
    bool Fetched = false;

    int32_t OpenStreams(const std::string& fileName);
    static bool Drawable(const TBitmapInfoHeader& format);
    void SetMovieRate();
    void PrepareAudio();
    bool FetchFrame();
    void ReadAudio();
    TWaveBlockPtr MakeWaveBlock(int32_t capacity);
    int32_t FrameSoundSample(int32_t frame) const;
    void ReleaseStreams();
    bool Valid(const TFrameSlot& slot) const;

    int32_t FailedFetches_ = 0;    // failed attempts at the frame at Position
    int32_t FetchedNumber_ = 0;    // number of the fetched frame
    int32_t PreparedNumber_ = 0;   // number of the prepared frame
    int32_t PreparedSample_ = -1;  // the sound sample at which the prepared frame begins
};

}  // namespace torvane
