#include "decoders/DecoderIMG.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "common/Panel.h"
#include "decoders/ImgFormat.h"
#include "platform/RegularFile.h"
#include "resources/Books.h"

namespace torvane {
namespace {

constexpr int RowPixels = PanelWidth;
constexpr int Rows = PanelHeight;

uint16_t Word(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Run fills and the row copy gain most from 32-byte stores, which baseline x86-64 lacks: these two
// functions get an AVX2 version as well, chosen when the program loads on a processor that has it.
// Not in sanitizer builds: the choice runs before the sanitizer's runtime is set up
// (ThreadSanitizer crashes there), and the code is the same.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define WIDE_STORES __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_STORES
#endif

// Sets count >= Width pixels to value in stores of Width bytes, the last one overlapping.
template <std::size_t Width>
inline void FillInStores(uint8_t* out, uint8_t value, uint32_t count) {
    uint8_t pattern[Width];
    std::memset(pattern, value, Width);
    uint8_t* const last = out + count - Width;
    for (; out < last; out += Width) std::memcpy(out, pattern, Width);
    std::memcpy(last, pattern, Width);
}

// Sets count pixels to value. Runs are short and many, so instead of a call to memset each run is
// written with a few (possibly overlapping) word stores.
inline void Fill(uint8_t* out, uint8_t value, uint32_t count) {
    if (count >= 32) {
        FillInStores<32>(out, value, count);
    } else if (count >= 16) {
        FillInStores<16>(out, value, count);
    } else if (count >= 8) {
        const uint64_t word = value * 0x0101010101010101ull;
        std::memcpy(out, &word, 8);
        std::memcpy(out + count - 8, &word, 8);
    } else if (count >= 4) {
        const uint32_t word = value * 0x01010101u;
        std::memcpy(out, &word, 4);
        std::memcpy(out + count - 4, &word, 4);
    } else if (count > 0) {
        out[0] = value;  // 1..3 pixels: the first, middle and last
        out[count >> 1] = value;
        out[count - 1] = value;
    }
}

// Paints the run codes [codes, end) into picture from pixel index pixel on; pixels past the
// picture are dropped, and so is a two-byte code whose count byte lies at or past end.
WIDE_STORES void PaintRuns(const uint8_t* codes, const uint8_t* end, uint32_t pixel,
                           uint8_t* picture) {
    while (codes < end && pixel < static_cast<uint32_t>(FramePixels)) {
        const uint8_t code = *codes++;
        uint32_t count = static_cast<uint32_t>(img::ShortRunCount(code));
        if (img::IsLongRun(code)) {
            if (codes == end) return;
            count = *codes++;
        }
        count = std::min(count, FramePixels - pixel);
        Fill(picture + pixel, static_cast<uint8_t>(PanelColourBase | img::RunColour(code)), count);
        pixel += count;
    }
}

// The slot holds the picture bottom row first.
WIDE_STORES void CopyRowsReversed(uint8_t* out, const uint8_t* picture) {
    for (int row = 0; row < Rows; ++row) {
        std::memcpy(out + row * RowPixels, picture + (Rows - 1 - row) * RowPixels, RowPixels);
    }
}

// A regular file only: a named pipe or device named as a movie is refused without blocking.
std::FILE* OpenReadOnly(const std::string& name) {
    std::string error;
    TFileDescriptor fd = OpenRegularFile(name, O_RDONLY, error);
    if (!fd) return nullptr;
    std::FILE* file = ::fdopen(fd.Get(), "rb");
    if (!file) return nullptr;
    fd.Release();  // the stream owns it now
    // Unbuffered: each read asks the system for exactly the bytes wanted, no more.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

}  // namespace

std::unique_ptr<uint8_t[]> AllocateBuffer(std::size_t size) {
    try {
        return std::make_unique_for_overwrite<uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CopyBitmapColours(std::span<const uint8_t> bitmapFile, std::span<TRGBQuad, 256> table) {
    constexpr std::size_t BitsField = 28;
    constexpr std::size_t ColourTable = 54;
    if (bitmapFile.size() < BitsField + 2) return;
    const uint16_t bits = Word(bitmapFile.data() + BitsField);
    std::size_t count = bits >= 8 ? 256 : std::size_t{1} << bits;
    const std::size_t held =
        bitmapFile.size() > ColourTable ? (bitmapFile.size() - ColourTable) / sizeof(TRGBQuad) : 0;
    count = std::min(count, held);
    std::memcpy(table.data(), bitmapFile.data() + ColourTable, count * sizeof(TRGBQuad));
}

void SetPanelColours(std::span<TRGBQuad, 256> table, bool gammaCorrection) {
    for (int code = 0; code < PanelColours; ++code) {
        const auto colour = DisplayedColour(static_cast<uint8_t>(code), gammaCorrection);
        TRGBQuad& entry = table[PanelColourBase + code];
        entry.Red = colour[0];
        entry.Green = colour[1];
        entry.Blue = colour[2];
        entry.Reserved = 0;
    }
}

TDecoderIMG::TDecoderIMG(float engineRate, TBufferAllocator allocate)
    : TDecoderMovie(engineRate), Allocate_(std::move(allocate)) {
    Kind = rkIMG;
    Close();
    FrameBuffer_ = Allocate_(FramePixels);
    if (FrameBuffer_) std::memset(FrameBuffer_.get(), InitialPixel, FramePixels);
    Ready_ = BuildColours() && FrameBuffer_;
}

TDecoderIMG::~TDecoderIMG() {
    Close();
}

TDecodeResult TDecoderIMG::Open(const std::string& fileName, int32_t maxBlocks) {
    BeginOpen(fileName);
    if (!Ready_)
        return TDecodeError{0, fileName, "There is not enough memory for the IMG decoder."};
    if (maxBlocks <= 0 || maxBlocks > MaxBlocks) maxBlocks = MaxBlocks;
    const int32_t code = OpenMovie(fileName, maxBlocks);
    if (code == 0) FrameCounter = 0;
    return OpenResult(code);
}

int32_t TDecoderIMG::OpenMovie(const std::string& fileName, int32_t maxBlocks) {
    MovieFile_.reset(OpenReadOnly(fileName));
    if (!MovieFile_) return 1;
    uint8_t count = 0;
    const int64_t got = ReadAt(0, &count, 1);
    if (got < 0) return 3;
    if (got == 0) return 4;
    BlockCount_ = std::min<int32_t>(count, maxBlocks);
    if (BlockCount_ == 0) return 5;
    if (const int32_t code = AdvanceBlock(); code != 0) return code;
    return FileBuffering ? 0 : LoadAllBlocks();
}

void TDecoderIMG::Close() {
    for (TBlockEntry& block : Blocks_) block = TBlockEntry{};
    BlockCount_ = 0;
    CurrentBlock_ = 0;
    BlockPosition_ = 0;
    BlockData_ = nullptr;
    Restarted_ = false;
    MovieFile_.reset();
    FramePrepared = false;
}

int64_t TDecoderIMG::ReadAt(int64_t offset, uint8_t* buffer, std::size_t count) {
    std::FILE* file = MovieFile_.get();
    if (!file || ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return -1;
    const std::size_t got = std::fread(buffer, 1, count, file);
    const bool failed = got < count && std::ferror(file);
    std::clearerr(file);
    return failed ? -1 : static_cast<int64_t>(got);
}

int64_t TDecoderIMG::SizeFieldOffset(int32_t index) const {
    // Every block before this one has been read before, so their sizes are known.
    int64_t offset = img::BlockCountBytes;
    for (int32_t i = 1; i < index; ++i) offset += img::BlockSizeBytes + Blocks_[i].Size;
    return offset;
}

bool TDecoderIMG::Pin(TBlockEntry& block) {
    // A buffer of no bytes has nothing to pin: a block whose size field is 0 always fails here.
    if (!block.Memory || block.Size == 0) return false;
    ++block.Pins;
    return true;
}

void TDecoderIMG::Unpin(TBlockEntry& block) {
    if (block.Pins > 0) --block.Pins;
}

void TDecoderIMG::FreeBuffer(TBlockEntry& block) {
    block.Memory.reset();
    block.Loaded = 0;
    block.Pins = 0;
}

int32_t TDecoderIMG::LoadBlock(int32_t index, int32_t maxBytes) {
    if (index < 1 || index > BlockCount_) return 7;
    TBlockEntry& block = Blocks_[index];
    if (block.Memory && block.Loaded >= block.Size) return 0;
    const int64_t sizeField = SizeFieldOffset(index);
    if (block.Size == 0) {
        uint8_t field[img::BlockSizeBytes];
        ++block.SizeReads;
        if (ReadAt(sizeField, field, sizeof field) != 2) return 7;
        block.Size = Word(field);
    }
    if (!block.Memory) {
        block.Memory = Allocate_(static_cast<std::size_t>(block.Size));
        block.Loaded = 0;
        if (!block.Memory) return 8;
    }
    if (!Pin(block)) {
        FreeBuffer(block);
        return 9;
    }
    const int32_t wanted = std::max(0, std::min(block.Size - block.Loaded, maxBytes));
    ++block.DataReads;
    const int64_t got = ReadAt(sizeField + img::BlockSizeBytes + block.Loaded,
                               block.Memory.get() + block.Loaded, wanted);
    Unpin(block);
    if (got != wanted) {
        FreeBuffer(block);
        return 10;
    }
    block.Loaded += wanted;
    block.BytesRead += wanted;
    return 0;
}

int32_t TDecoderIMG::AdvanceBlock() {
    BlockPosition_ = 0;
    if (BlockCount_ == 0) {
        BlockData_ = nullptr;
        return 0;
    }
    if (CurrentBlock_ > 0 && Blocks_[CurrentBlock_].Memory) {
        TBlockEntry& left = Blocks_[CurrentBlock_];
        Unpin(left);
        if (BlockCount_ > 1 && FileBuffering) FreeBuffer(left);
    }
    if (CurrentBlock_ < BlockCount_) {
        ++CurrentBlock_;
    } else {
        CurrentBlock_ = 1;
        FrameCounter = 0;
        Restarted_ = true;
    }
    const int32_t code = LoadBlock(CurrentBlock_, BlockLimit);
    TBlockEntry& current = Blocks_[CurrentBlock_];
    BlockData_ = Pin(current) ? current.Memory.get() : nullptr;
    return code;
}

void TDecoderIMG::NextBlock() {
    FailPlaying(AdvanceBlock());
}

int32_t TDecoderIMG::LoadAllBlocks() {
    for (int32_t i = 1; i <= BlockCount_; ++i) {
        if (const int32_t code = LoadBlock(i, BlockLimit); code != 0) return code;
    }
    return 0;
}

bool TDecoderIMG::ReadAhead() {
    if (CurrentBlock_ == 0 || CurrentBlock_ + 1 > BlockCount_) return false;
    const TBlockEntry& next = Blocks_[CurrentBlock_ + 1];
    if (next.Memory && next.Loaded >= next.Size) return false;
    // A failure is not reported here: the change to that block reads it again and reports. Nor
    // does it count as work done: the reader would otherwise try again at once, without pause,
    // for as long as the block stays missing or cut short (until the change).
    return LoadBlock(CurrentBlock_ + 1, ReadAheadStep) == 0;
}

bool TDecoderIMG::PrepareFrame(int32_t) {
    Restarted_ = false;
    if (CurrentBlock_ == 0) return false;
    const TBlockEntry& block = Blocks_[CurrentBlock_];
    if (!block.Memory || block.Loaded < block.Size) return false;
    bool result = false;
    if (BlockData_) {
        if (!FramePrepared) DecodeFrame();
        result = true;
    }
    if (BlockPosition_ >= block.Size) NextBlock();  // a failure closes and drops the frame
    return result && FramePrepared;
}

void TDecoderIMG::DecodeFrame() {
    const int32_t size = Blocks_[CurrentBlock_].Size;
    const uint8_t* chunk = BlockData_ + BlockPosition_;
    const uint8_t* const end = BlockData_ + size;
    uint8_t* const picture = FrameBuffer_.get();
    uint8_t endByte = 0;
    for (int taken = 0; taken < img::MaxChunks && chunk < end; ++taken) {
        endByte = chunk[img::ChunkEndAt];
        if (end - chunk < img::ChunkHeaderBytes) {
            chunk = end;  // header cut by the block's end: nothing to paint
            break;
        }
        const uint16_t start = Word(chunk + img::ChunkStartAt);
        const uint16_t length = Word(chunk + img::ChunkLengthAt);
        const uint8_t* codes = chunk + img::ChunkHeaderBytes;
        const uint8_t* codesEnd = length <= end - codes ? codes + length : end;
        PaintRuns(codes, codesEnd, start, picture);
        chunk = codesEnd;
        if (endByte != img::MoreChunks) break;
    }
    BlockPosition_ = static_cast<int32_t>(chunk - BlockData_);
    HoldCount_ = endByte != img::MoreChunks ? endByte : 1;
    FramePrepared = true;
    PendingRange_ = TRange{};
    ++FrameCounter;
}

bool TDecoderIMG::CommitFrame(TFrameSlot& slot) {
    slot.FrameNumber = FrameCounter;
    slot.Flags = Restarted_ ? sfInUse | sfMovieEnd : sfInUse;
    if (slot.SlotIndex >= 0 && slot.SlotIndex < RingSlots)
        SlotRanges_[slot.SlotIndex] = PendingRange_;
    if (slot.PixelBuffer) CopyRowsReversed(slot.PixelBuffer, FrameBuffer_.get());
    slot.HoldCount = HoldCount_;
    const bool restarted = Restarted_;
    Restarted_ = false;
    FramePrepared = false;
    return restarted;
}

void TDecoderIMG::GetChangedArea(TRect32& area, const TFrameSlot& slot) {
    TRange range;
    if (slot.SlotIndex >= 0 && slot.SlotIndex < RingSlots) range = SlotRanges_[slot.SlotIndex];
    const int32_t end = range.Start + range.Count;
    area.Left = 0;
    area.Top = range.Start / RowPixels;
    area.Right = RowPixels;
    area.Bottom = end / RowPixels + (end % RowPixels > 0 ? 1 : 0);
}

void TDecoderIMG::GetFrameBits(const TBitmapInfoHeader*& header, const uint8_t*& rows,
                               const TFrameSlot& slot) {
    const TImgPicture* picture = Picture();
    header = picture ? &picture->Header : nullptr;
    rows = slot.PixelBuffer;
}

bool TDecoderIMG::ToggleGamma() {
    const bool gamma = TDecoderMovie::ToggleGamma();
    BuildColours();
    return gamma;
}

bool TDecoderIMG::BuildColours() {
    if (!PictureBlocks_[0] || !PictureBlocks_[1]) {
        for (auto& block : PictureBlocks_) {
            block = Allocate_(PictureSize);
            if (!block) return false;
            std::memset(block.get(), 0, PictureSize);
        }
    }
    // Build the whole table apart, starting from the one in use (entries the background picture
    // does not give keep their value).
    const TImgPicture* current = Picture_.load(std::memory_order_acquire);
    TImgPicture next{};
    if (current) std::memcpy(&next, current, PictureSize);
    CopyBitmapColours(BooksResource(), next.Colours);
    SetPanelColours(next.Colours, GammaCorrection);
    next.Header = TBitmapInfoHeader{};
    next.Header.Width = RowPixels;
    next.Header.Height = Rows;
    next.Header.BitCount = 8;
    // Each setting has its own block, so a published block is only written when its contents
    // really change; a rebuild that gives the same table writes nothing a drawing may be reading.
    auto* target = reinterpret_cast<TImgPicture*>(PictureBlocks_[GammaCorrection ? 1 : 0].get());
    if (std::memcmp(target, &next, PictureSize) != 0) std::memcpy(target, &next, PictureSize);
    Picture_.store(target, std::memory_order_release);
    return true;
}

double TDecoderIMG::PassProgress() const {
    if (BlockCount_ <= 0 || CurrentBlock_ <= 0) return 0;
    const int32_t size = Blocks_[CurrentBlock_].Size;
    const double within = size > 0 ? static_cast<double>(BlockPosition_) / size : 0;
    return (CurrentBlock_ - 1 + within) / BlockCount_;
}

TDecoderIMG::TBlockState TDecoderIMG::Block(int32_t index) const {
    if (index < 1 || index > MaxBlocks) return {};
    const TBlockEntry& block = Blocks_[index];
    return {block.Memory != nullptr, block.Size,      block.Loaded,   block.Pins,
            block.SizeReads,         block.DataReads, block.BytesRead};
}

}  // namespace torvane
