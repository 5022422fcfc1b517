#pragma once
// The movie decoder contract: how the engine opens a movie, has frames prepared and committed into
// ring slots, and how a filled slot later gives its picture, changed area and sound and is
// released.
//
// Threads (the decoder has no lock of its own):
// - movie-state operations (Open, Close, PrepareFrame, ReadAhead, CommitFrame) run on the reader
//   thread or, for the user's movie commands, on the window thread, never two at once; the engine's
//   lock sees to that. CommitFrame runs inside the ring's lock.
// - per-slot queries (GetChangedArea, GetFrameBits, GetSound, SoundTaken, ReleaseFrame) touch only
//   the slot's own entry and the decoder's shared picture data; they may run on the window or the
//   timer thread while the reader prepares the next frame. A slot's entry lives from the
//   CommitFrame that filled the slot to its ReleaseFrame.
//
// Errors are values: Open gives its error as its result, and a read error while playing closes
// the movie and is kept for TakeError. A decoder shows no box: the engine hands the error on as a
// value (engine/EngineFailure.h) and the programs say it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/FrameSlot.h"
#include "common/MovieKind.h"
#include "common/PictureTypes.h"
#include "common/WaveTypes.h"
#include "decoders/DecodeResult.h"

namespace torvane {

class TDecoderMovie {
  public:
    explicit TDecoderMovie(float engineRate);
    virtual ~TDecoderMovie() = default;  // a concrete decoder's destructor calls its Close
    TDecoderMovie(const TDecoderMovie&) = delete;
    TDecoderMovie& operator=(const TDecoderMovie&) = delete;

    // Closes what is open, forgets an error not taken, opens the named movie and positions it
    // before its first frame. maxBlocks limits an IMG movie (0 = no limit). On failure the decoder
    // is closed and the result holds the error.
    virtual TDecodeResult Open(const std::string& fileName, int32_t maxBlocks) = 0;
    // Frees everything held for the open movie; harmless when closed. Per-slot entries stay.
    virtual void Close() = 0;
    // Whether a movie is open: from a successful Open until Close, also the Close of an error
    // reported while playing (the engine then goes idle).
    virtual bool IsOpen() const = 0;
    // Hands the prepared frame into the slot (FrameNumber, HoldCount, Flags; IMG pixels) and clears
    // FramePrepared. True when the movie starts again from its beginning after this frame.
    virtual bool CommitFrame(TFrameSlot& slot) = 0;
    // The part of the slot's picture to draw anew, in picture pixels.
    virtual void GetChangedArea(TRect32& area, const TFrameSlot& slot) = 0;
    // The slot's picture: header (followed by its colour table) and rows bottom first. Rows null:
    // they follow the colour table in the header's block. Header null: the slot has no picture.
    // The pointers stay valid until the slot is released.
    virtual void GetFrameBits(const TBitmapInfoHeader*& header, const uint8_t*& rows,
                              const TFrameSlot& slot) = 0;
    // A bounded amount of background reading; true when it did some work.
    virtual bool ReadAhead() = 0;
    // Decodes the next frame into the pending store; true when a frame is pending afterwards.
    // A read error closes the movie and is kept for TakeError.
    virtual bool PrepareFrame(int32_t argument) = 0;

    // The slot's sound: the format to open the wave output with (null: none) and the slot's wave
    // block (null: none). Both stay owned by the decoder. Default: no sound.
    virtual void GetSound(const TWaveFormatEx*& format, TWaveBlock*& block, const TFrameSlot& slot);
    // The slot's wave block goes to the wave output: the decoder forgets it and hands over its
    // ownership. Default: no block.
    virtual TWaveBlockPtr SoundTaken(const TFrameSlot& slot);
    // The sample of the movie's sound at which the slot's frame begins (in the numbering of the
    // wave blocks' FirstSample); -1 when the frame has no sound to keep pace with. Default: -1.
    virtual int32_t SoundSample(const TFrameSlot& slot);
    // The slot has been shown; the decoder frees what it kept for it. Default: nothing.
    virtual void ReleaseFrame(const TFrameSlot& slot);
    // Flips GammaCorrection and returns its new value.
    virtual bool ToggleGamma();
    // The share of the present pass through the movie read so far, 0..1 (0 when closed), for
    // showing progress.
    virtual double PassProgress() const { return 0.0; }
    // Passes over the next count frames of the pass as if each had been prepared, committed and
    // released (their pictures and sound are dropped; the frame numbers, holds and the movie's
    // place move on), so that the next frame prepared is the one count frames further. Stops
    // early at the pass's end (the movie then starts again) and at a read error (kept for
    // TakeError). The frames passed over. Movie state; the default prepares each frame.
    virtual int32_t SkipFrames(int32_t count);

    // The read error that closed the movie while it played, once: taking it forgets it. Empty
    // when there was none since Open.
    std::optional<TDecodeError> TakeError() { return std::exchange(PlayError_, std::nullopt); }

    // Stores the engine rate and derives FrameStep = EngineRate / MovieRate, never below 1.
    void SetFrameRate(float engineRate);

    uint8_t Kind = rkNone;
    bool GammaCorrection = true;
    bool FileBuffering = true;
    bool FramePrepared = false;
    float EngineRate = 0.0f;
    float MovieRate = 1.0f;
    float FrameStep = 1.0f;
    float StepAccumulator = 0.0f;
    int32_t FrameCounter = 0;

  protected:
    // The start of every Open: closes what is open, forgets an error not taken and names the
    // movie for the errors to come.
    void BeginOpen(const std::string& fileName);
    // The end of Open: code 0 succeeds; any other closes the decoder and gives the error.
    TDecodeResult OpenResult(int32_t code);
    // A read error while playing (code not 0): closes the decoder and keeps the error.
    void FailPlaying(int32_t code);

  private:
    TDecodeError ErrorOf(int32_t code) const;

    std::string FileName_;  // the movie opened last, named in its errors (movie state)
    std::optional<TDecodeError> PlayError_;  // movie state
};

}  // namespace torvane
