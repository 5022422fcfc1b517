#pragma once
// TDecoderIMG: the decoder of IMG movies, the panel's own format.
//
// File: see decoders/ImgFormat.h. A pixel gets the value 192 + colour code.
//
// Reading: Open reads block 1 (with FileBuffering off, every block). While a block plays,
// ReadAhead reads the next one in steps of at most ReadAheadStep bytes (true when a step was read;
// a failed step is tried again by the next call but counts as no work, so that the engine's reader
// pauses between tries); NextBlock reads the rest at the change. With FileBuffering on, a block's
// buffer is freed when the reader leaves it (a movie of one block keeps its block); the reader
// never stops: after the last block it goes back to block 1 and marks that frame as the end of the
// pass (Restarted, flags 12 in the slot).
//
// Error codes (Open's result, or kept for TakeError when a block change fails; either closes the
// decoder): 1 the file cannot be opened;
// 3 reading the block count fails; 4 the file is empty; 5 the block count is 0 (or MaxBlocks
// leaves none); 7 a block's size field cannot be read; 8 no memory for a block's buffer; 9 a
// block's buffer cannot be pinned, always so for a block whose size field is 0; 10 a block's data
// cannot be read in full. A decoder that could not get its own buffers (not Ready) opens nothing,
// with code 0.
//
// Malformed data: a run is clipped at the last pixel of the picture (2559); run codes never reach
// outside their chunk (a two-byte code whose count byte lies outside it paints nothing); a chunk
// whose header or run codes pass the end of the block is cut at that end: the run codes inside
// the block are painted (a cut header paints nothing), the frame ends with that chunk (hold count
// its end byte, 1 when 0) and the reader moves on to the next block. A block that ends without a
// frame's last chunk ends that frame the same way. Nothing is ever read outside the block nor
// written outside the 2560-byte picture.
//
// Files are opened read-only and non-blocking, so a named pipe or terminal cannot stall the
// reader: such a file cannot be positioned and fails with code 3.
//
// Threads (see DecoderMovie.h): the movie state (Open, Close, PrepareFrame, ReadAhead,
// CommitFrame, LoadBlock, NextBlock, LoadAllBlocks and the block queries) belongs to whoever holds
// the engine's lock. GetChangedArea and GetFrameBits read only the slot's own pixel copy, its
// range entry and the picture description; they may run on any thread. ToggleGamma (window
// thread) rebuilds the colour table without disturbing a drawing in progress: each gamma setting
// has a picture description of its own, the new table is built apart and copied into the block of
// the new setting only when it differs from what that block holds, and the block is then
// published with one atomic pointer store. Since the background picture does not change, a block
// once built is never written again: a drawing that took a header before a toggle keeps reading
// an unchanged table, and no drawing ever sees black panel entries of a half-built table. Readers
// need no lock and ThreadSanitizer sees no race.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "common/FileHandle.h"
#include "common/PictureTypes.h"
#include "decoders/DecoderMovie.h"
#include "decoders/ImgFormat.h"

namespace torvane {

// Obtains a buffer of the given number of bytes, contents undefined; null when there is no memory.
using TBufferAllocator = std::function<std::unique_ptr<uint8_t[]>(std::size_t size)>;

// The default allocator: the free store, null instead of std::bad_alloc.
std::unique_ptr<uint8_t[]> AllocateBuffer(std::size_t size);

#pragma pack(push, 1)
// The picture description of IMG frames: the bitmap info header followed at once by the 256
// colour-table entries (1064 bytes in all).
struct TImgPicture {
    TBitmapInfoHeader Header;
    std::array<TRGBQuad, 256> Colours;
};
#pragma pack(pop)
static_assert(sizeof(TImgPicture) == 1064);

// Copies the colour table of a bitmap file (2 to the power of the 16-bit bits-per-pixel field at
// offset 28, at most 256 entries, from offset 54) into the first entries of table. Entries the
// file does not hold in full keep their value; an empty or short file changes nothing.
void CopyBitmapColours(std::span<const uint8_t> bitmapFile, std::span<TRGBQuad, 256> table);

// Writes the 64 panel colours into entries 192..255: red, green and blue levels 0..3 of the colour
// code, on the gamma-corrected or the even scale.
void SetPanelColours(std::span<TRGBQuad, 256> table, bool gammaCorrection);

class TDecoderIMG : public TDecoderMovie {
  public:
    static constexpr int32_t MaxBlocks = img::MaxBlocks;
    static constexpr int32_t BlockLimit = img::MaxBlockBytes;  // and the size of a full read
    static constexpr int32_t ReadAheadStep = 13108;            // bytes read by one ReadAhead
    static constexpr uint8_t InitialPixel = 12;  // the working picture's fill at construction
    static constexpr uint16_t PictureSize = sizeof(TImgPicture);

    // What the block table holds for one block (for the engine's statistics, tools and tests).
    struct TBlockState {
        bool HasBuffer = false;
        int32_t Size = 0;    // the block's size field; 0 = not yet read
        int32_t Loaded = 0;  // bytes of data in the buffer
        int32_t Pins = 0;
        int32_t SizeReads = 0;  // reads of the size field since Open
        int32_t DataReads = 0;  // reads of data since Open
        int64_t BytesRead = 0;  // bytes of data read since Open
    };

    // allocate obtains the working picture, the picture descriptions and the block buffers.
    explicit TDecoderIMG(float engineRate, TBufferAllocator allocate = AllocateBuffer);
    ~TDecoderIMG() override;

    // maxBlocks: how many blocks of the file to play; 0 (or any value outside 1..255) plays all.
    TDecodeResult Open(const std::string& fileName, int32_t maxBlocks) override;
    void Close() override;
    bool IsOpen() const override { return MovieFile_ != nullptr; }
    bool CommitFrame(TFrameSlot& slot) override;
    void GetChangedArea(TRect32& area, const TFrameSlot& slot) override;
    // header: the current picture description (valid as long as the decoder); rows: the slot's
    // PixelBuffer.
    void GetFrameBits(const TBitmapInfoHeader*& header, const uint8_t*& rows,
                      const TFrameSlot& slot) override;
    bool ReadAhead() override;
    bool PrepareFrame(int32_t argument) override;
    bool ToggleGamma() override;
    // Blocks passed, plus the share of the current block read, of the blocks played.
    double PassProgress() const override;

    // Reads up to maxBytes more of block index (1..BlockCount) into its buffer: 0 or code 7..10.
    int32_t LoadBlock(int32_t index, int32_t maxBytes);
    // Moves to the following block, or back to block 1 after the last; a read error closes the
    // decoder and is kept for TakeError.
    void NextBlock();
    // Reads every block in full; the first nonzero code of LoadBlock, or 0.
    int32_t LoadAllBlocks();
    // Builds the picture description for the current GammaCorrection; false without memory.
    bool BuildColours();

    bool Ready() const { return Ready_; }
    int32_t BlockCount() const { return BlockCount_; }
    int32_t CurrentBlock() const { return CurrentBlock_; }
    int32_t BlockPosition() const { return BlockPosition_; }
    bool HasBlockData() const { return BlockData_ != nullptr; }
    bool Restarted() const { return Restarted_; }
    int32_t HoldCount() const { return HoldCount_; }
    TBlockState Block(int32_t index) const;
    // The working picture: 64 x 40, top row first.
    const uint8_t* FrameBuffer() const { return FrameBuffer_.get(); }
    // The current picture description; null when construction could not obtain it.
    const TImgPicture* Picture() const { return Picture_.load(std::memory_order_acquire); }
    uint16_t PictureHeaderSize() const { return Picture() ? PictureSize : 0; }

  private:
    struct TRange {
        int32_t Start = 0;
        int32_t Count = FramePixels;
    };
    struct TBlockEntry {
        std::unique_ptr<uint8_t[]> Memory;
        int32_t Size = 0;
        int32_t Loaded = 0;
        int32_t Pins = 0;
        int32_t SizeReads = 0;
        int32_t DataReads = 0;
        int64_t BytesRead = 0;
    };

    int32_t OpenMovie(const std::string& fileName, int32_t maxBlocks);
    int32_t AdvanceBlock();
    void DecodeFrame();
    int64_t SizeFieldOffset(int32_t index) const;
    int64_t ReadAt(int64_t offset, uint8_t* buffer, std::size_t count);
    static bool Pin(TBlockEntry& block);
    static void Unpin(TBlockEntry& block);
    static void FreeBuffer(TBlockEntry& block);

    TBufferAllocator Allocate_;
    bool Ready_ = false;
    std::unique_ptr<uint8_t[]> FrameBuffer_;  // written by PrepareFrame only
    // The picture descriptions without and with gamma correction; Picture_ points at the one in
    // use. Written only by BuildColours (construction, then the window thread).
    std::array<std::unique_ptr<uint8_t[]>, 2> PictureBlocks_;
    std::atomic<TImgPicture*> Picture_{nullptr};

    // Movie state (see the class comment for its thread).
    TFileHandle MovieFile_;
    int32_t BlockCount_ = 0;
    const uint8_t* BlockData_ = nullptr;
    int32_t BlockPosition_ = 0;
    int32_t CurrentBlock_ = 0;
    bool Restarted_ = false;
    std::array<TBlockEntry, MaxBlocks + 1> Blocks_;  // index 1..255
    int32_t HoldCount_ = 0;
    TRange PendingRange_;
    // Written by CommitFrame for its slot, read by GetChangedArea for the same slot.
    std::array<TRange, RingSlots> SlotRanges_;
};

}  // namespace torvane
