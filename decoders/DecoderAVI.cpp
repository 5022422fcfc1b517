/*
 * Decodes an AVI movie's first video stream frame by frame into packed bitmaps, and reads its
 * first audio stream into wave blocks that travel with the frames. Open builds the chain of file,
 * streams and frame source, and sizes the sound blocks. The reader then calls ReadAhead or
 * PrepareFrame to fetch and convert a frame, and CommitFrame to move the prepared picture, wave
 * block and wave format into a ring slot and to work out the slot's hold count. The fetch
 * position, the prepared frame and the pending blocks are shared movie state, which SkipFrames and
 * Close reset. The per-slot queries read slot entries until ReleaseFrame empties them.
 */
#include "decoders/DecoderAVI.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/DiagnosticOutput.h"

extern "C" {
#include <libavutil/error.h>
}

namespace torvane {
namespace {

// Size of the bitmap header that starts every picture block; the colour table or the rows come
// right after it.
constexpr std::size_t HeaderBytes = sizeof(TBitmapInfoHeader);
// An 8-bit picture carries a full colour table of this many 4-byte entries, 1024 bytes, before its
// rows.
constexpr std::size_t PaletteEntries = 256;

// The curve's masks for one depth: keep, top, low, add.
struct TCurveMasks {
    uint32_t K, H, L, A;
};

// Depths other than 16 and 24 get the 32-bit masks, which zero the top byte of every word.
constexpr TCurveMasks MasksFor(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 16:
            return {0x7BDE7BDE, 0x42104210, 0x04210421, 0x1CE71CE7};
        case 24:
            return {0xF0F0F0F0, 0x80808080, 0x01010101, 0x3F3F3F3F};
        default:
            return {0x00F0F0F0, 0x80808080, 0x01010101, 0x003F3F3F};
    }
}

// Four 32-bit words handled side by side; each word keeps its own arithmetic.
using TWords = uint32_t __attribute__((vector_size(16)));

// All ones where the word is not 0.
uint32_t NonZero(uint32_t word) {
    return word != 0 ? ~0u : 0u;
}
// The same per lane: a vector comparison gives -1, all ones, in each true lane and 0 elsewhere.
TWords NonZero(TWords words) {
    return reinterpret_cast<TWords>(words != 0);
}

// The 4096-colour curve on one word (or four): x = w and K; t = ((((x shr 1) or H) - L) and H)
// shr 4; b = (H - t) and A; d = ((x shr 1) and K) shr 1; r = x - d, plus b when r is not 0.
template <typename W>
W Curve(W w, const TCurveMasks& m) {
    // One template serves both the four-word vector body and the scalar tail, so both give the
    // same result for a word.
    const W x = w & m.K;
    const W t = ((((x >> 1) | m.H) - m.L) & m.H) >> 4;
    const W b = (m.H - t) & m.A;
    const W d = ((x >> 1) & m.K) >> 1;
    const W r = x - d;
    // r is 0 only when x is 0, because d is at most x shifted right by 2; so a word that masks to
    // 0 stays 0 and gets no b.
    return r + (b & NonZero(r));
}

// Unaligned 4-byte load through memcpy, in the machine's byte order.
uint32_t LoadWord(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

void StoreWord(uint8_t* at, uint32_t word) {
    std::memcpy(at, &word, 4);
}

// a x b / c rounded, without overflow of the product; -1 when c is 0.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return -1;
    const int64_t product = a * b;
    // Halves round away from zero: MulDiv(7, 1, 2) is (7 + 1) / 2 = 4, and MulDiv(-7, 1, 2) is (-7
    // - 1) / 2 = -4.
    return (product + (product >= 0 ? c / 2 : -c / 2)) / c;
}

TDecoderAVI::TBlock AllocateBlock(std::size_t size, bool zeroed) {
    TDecoderAVI::TBlock block;
    try {
        // Zeroed when asked, so bytes a later read does not fill are 0; otherwise the bytes are
        // left for a full overwrite.
        block.Bytes = zeroed ? std::make_unique<uint8_t[]>(size)
                             : std::make_unique_for_overwrite<uint8_t[]>(size);
        block.Size = size;
    } catch (const std::bad_alloc&) {
        // Out of memory gives an empty block, which callers test with operator bool.
        block = {};
    }
    return block;
}

// Copied out of the byte block, so the header needs no particular alignment there.
TBitmapInfoHeader HeaderOf(const uint8_t* picture) {
    TBitmapInfoHeader header;
    std::memcpy(&header, picture, sizeof header);
    return header;
}

}  // namespace

TDecoderAVI::TDecoderAVI(float engineRate) : TDecoderMovie(engineRate) {
    Kind = rkAVI;
}

TDecoderAVI::~TDecoderAVI() {
    Close();
}

// ---- colour curve ----

void TDecoderAVI::ConvertPixels(const uint8_t* source, uint8_t* target, std::size_t bytes,
                                int bitsPerPixel) {
    const TCurveMasks m = MasksFor(bitsPerPixel);
    std::size_t at = 0;
    // Each vector step takes sixteen bytes, four words. The scalar loop takes the remaining whole
    // words, and a remainder under 4 bytes is left unwritten.
    for (; at + sizeof(TWords) <= bytes; at += sizeof(TWords)) {
        TWords words;
        std::memcpy(&words, source + at, sizeof words);
        words = Curve(words, m);
        std::memcpy(target + at, &words, sizeof words);
    }
    for (; at + 4 <= bytes; at += 4) StoreWord(target + at, Curve(LoadWord(source + at), m));
}

void TDecoderAVI::ConvertPalette(uint8_t* entries, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Each entry is one 32-bit word, worked like the 32-bit depth. b is masked to the three
        // colour bytes, so none of it goes to the reserved byte.
        const uint32_t x = LoadWord(entries + 4 * i) & 0xF0F0F0F0;
        const uint32_t e = ((((x >> 1) | 0x80808080) - 0x01010101) & 0x80808080) >> 7;
        const uint32_t b = (0x80808080 - e) & 0x003F3F3F;
        StoreWord(entries + 4 * i, x - (x >> 2) + b);
    }
}

int TDecoderAVI::BytesPerPixel(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 8:
            return 1;
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 0;
    }
}

TDecoderAVI::TBlock TDecoderAVI::ConvertPicture(const uint8_t* source, bool gamma) {
    const TBitmapInfoHeader header = HeaderOf(source);
    const int bytesPerPixel = BytesPerPixel(header.BitCount);
    // Rows are padded to whole 4-byte words: 101 pixels at 24 bits take 303 bytes, rounded up to
    // 304. This also makes rowBytes a multiple of 4, as ConvertPixels needs.
    const std::size_t rowSize =
        (static_cast<std::size_t>(header.Width) * bytesPerPixel + 3) & ~std::size_t{3};
    // Only 8-bit pictures have a colour table between header and rows; the rows of the other
    // depths start right after the header.
    const std::size_t rowsAt = HeaderBytes + (header.BitCount == 8 ? 4 * PaletteEntries : 0);
    const std::size_t rowBytes = rowSize * static_cast<std::size_t>(header.Height);
    TBlock picture = AllocateBlock(rowsAt + rowBytes, false);
    if (!picture) return picture;
    uint8_t* target = picture.Bytes.get();
    // An 8-bit picture is copied whole, and the curve goes to its colour table only, since its
    // pixels are table indices.
    if (header.BitCount == 8) {
        std::memcpy(target, source, picture.Size);
        if (gamma) ConvertPalette(target + HeaderBytes, PaletteEntries);
    } else if (gamma) {
        std::memcpy(target, source, HeaderBytes);
        ConvertPixels(source + rowsAt, target + rowsAt, rowBytes, header.BitCount);
    } else {
        std::memcpy(target, source, picture.Size);
    }
    return picture;
}

// ---- opening and closing ----

bool TDecoderAVI::Drawable(const TBitmapInfoHeader& format) {
    // INT32_MIN is refused before std::abs, which cannot represent its magnitude; any other
    // negative side is measured by its magnitude.
    const auto within = [](int32_t side) {
        return side != INT32_MIN && std::abs(side) <= TPackedBitmap::MaxSide;
    };
    return within(format.Width) && within(format.Height);
}

// The block limit is unused here.
TDecodeResult TDecoderAVI::Open(const std::string& fileName, int32_t) {
    BeginOpen(fileName);
    return OpenResult(OpenStreams(fileName));
}

double TDecoderAVI::PassProgress() const {
    const int32_t frames = FrameCount();
    // For example, 75 frames fetched of 300 gives 0.25; a closed or empty movie gives 0.
    return frames > 0 ? static_cast<double>(FramesFetched()) / frames : 0;
}

int32_t TDecoderAVI::OpenStreams(const std::string& fileName) {
    // Each step runs only while the ones before it returned 0, so the result is the code of the
    // first step that fails.
    int32_t code = TAviFile::Open(fileName, AviFile);
    if (code == 0) code = AviFile->GetStream(TAviStreamType::Video, VideoStream);
    if (code == 0) code = VideoStream->Info(VideoInfo);
    if (code != 0) return code;
    SetMovieRate();
    FirstFrame = Position = VideoStream->Start();
    LastFrame = FirstFrame + VideoStream->Length() - 1;
    // A stream of length 0 puts LastFrame one below FirstFrame, and the open is refused.
    if (LastFrame < FirstFrame) return AVERROR_INVALIDDATA;
    int32_t size = static_cast<int32_t>(VideoFormat.size());
    code = VideoStream->ReadFormat(FirstFrame, VideoFormat.data(), size);
    if (code != 0) return code;
    // The format is read into the fixed VideoFormat buffer, and its size is checked before any
    // frame decoder is opened.
    if (!Drawable(HeaderOf(VideoFormat.data()))) return TooLargeError;
    code = TAviVideoDecoder::Open(*VideoStream, FrameSource);
    // A missing audio stream is not an error; the movie just plays without sound.
    if (AviFile->GetStream(TAviStreamType::Audio, AudioStream) == 0) PrepareAudio();
    if (FrameSource) return 0;
    // A frame source still missing after a zero code fails the open with AVERROR_UNKNOWN instead
    // of 0.
    return code != 0 ? code : AVERROR_UNKNOWN;
}

void TDecoderAVI::SetMovieRate() {
    if (VideoInfo.Rate == 0 || VideoInfo.Scale == 0) {
        MovieRate = 0.0f;
        FrameStep = 1.0f;
        return;
    }
    // MovieRate is frames per second, and FrameStep is engine ticks per movie frame. At 25 frames
    // per second on a 50 Hz engine, a frame holds 2 ticks. A 100 frames-per-second movie gets 0.5,
    // raised to 1, so it plays no faster than one frame per tick.
    MovieRate = static_cast<float>(double(VideoInfo.Rate) / double(VideoInfo.Scale));
    FrameStep = EngineRate / MovieRate;
    if (FrameStep < 1.0f) FrameStep = 1.0f;
}

void TDecoderAVI::PrepareAudio() {
    AudioFormat = {};
    AudioFormatSize = 0;
    TAviStreamInfo info;
    // Sound stays off (SampleSize 0) on every early return below; ReadAudio and FrameSoundSample
    // test SampleSize before they touch the audio stream.
    SampleSize = 0;
    if (AudioStream->Info(info) != 0) return;
    SampleSize = static_cast<int32_t>(std::min<uint32_t>(info.SampleSize, INT32_MAX));
    if (SampleSize <= 0) return;
    int64_t chunk = info.SuggestedBufferSize;
    // Without a suggested buffer, a fifth of a second is taken, at least 2048 bytes and one
    // sample. With rate 44100, scale 1 and 4-byte samples, MulDiv gives 176400, and a fifth of
    // that is 35280 bytes.
    if (chunk == 0) {
        chunk =
            std::max<int64_t>({SampleSize, 2048, MulDiv(info.Rate, SampleSize, info.Scale) / 5});
    }
    ChunkSize = static_cast<int32_t>(std::clamp<int64_t>(chunk, SampleSize, MaxChunkSize));
    if (ChunkSize < SampleSize) {
        SampleSize = 0;
        return;
    }
    int32_t size = 0;
    // First called without a buffer to learn the format's size. The zeroed block is at least one
    // TWaveFormatEx, so a shorter format leaves the rest 0.
    AudioStream->ReadFormat(0, nullptr, size);
    AudioFormat = AllocateBlock(std::max<std::size_t>(size, sizeof(TWaveFormatEx)), true);
    if (AudioFormat) {
        AudioStream->ReadFormat(0, AudioFormat.Bytes.get(), size);
        AudioFormatSize = size;
    }
    // Audio positions are counted in samples; AudioEnd is one past the stream's last sample.
    AudioStart = AudioStream->Start();
    AudioEnd = AudioStart + AudioStream->Length();
    AudioPosition = AudioStart;
}

void TDecoderAVI::Close() {
    // Released in the reverse order of opening: frame source, then streams, then file. Errors are
    // only logged, and closing always goes on.
    if (FrameSource) {
        const int result = FrameSource->Close();
        if (result != 0) DiagWriteLine("AVIStreamGetFrameClose error:" + std::to_string(result));
        FrameSource.reset();
    }
    ReleaseStreams();
    if (AviFile) {
        const int result = AviFile->Release();
        if (result != 0) DiagWriteLine("AVIFileRelease error:" + std::to_string(result));
        AviFile.reset();
    }
    // Slot entries are left as they are; ReleaseFrame still frees each one the engine holds.
    PendingPicture = {};
    AudioFormat = {};
    AudioFormatSize = 0;
    PendingWave.reset();
    FetchedFrame = nullptr;
    FramePrepared = false;
    Position = FirstFrame = LastFrame = AudioPosition = 0;
    StepAccumulator = 0.0f;
    FrameCounter = 0;
    Fetched = false;
    FailedFetches_ = 0;
}

void TDecoderAVI::ReleaseStreams() {
    int result = 0;
    if (VideoStream) {
        result = VideoStream->Release();
        VideoStream.reset();
    }
    if (AudioStream) {
        result = AudioStream->Release();
        AudioStream.reset();
    }
    if (result != 0) DiagWriteLine("AVIStreamRelease error:" + std::to_string(result));
}

// ---- frames ----

bool TDecoderAVI::ReadAhead() {
    // A true result means a fetch was attempted, even one that failed.
    return FetchFrame();
}

bool TDecoderAVI::FetchFrame() {
    // No fetch while a fetched frame still awaits preparing, when closed, or past the pass's last
    // frame.
    if (Fetched || !FrameSource || Position > LastFrame) return false;
    // The check needs a frame before Position, so the first frame of a pass is attempted without
    // it.
    if (Position > FirstFrame && !FrameSource->HasFrameAfter(Position - 1)) {
        LastFrame = Position - 1;  // no more packets: the pass ends with the frame before
        return false;
    }
    FetchedFrame = FrameSource->GetFrame(Position);
    // A frame that keeps failing is passed over (fetched without a picture).
    if (FetchedFrame || ++FailedFetches_ >= MaxFetchAttempts) {
        Fetched = true;
        // Position moves on only on success or on giving up: after 3 failed GetFrame calls in a
        // row, the frame counts as fetched with FetchedFrame null.
        FetchedNumber_ = Position;
        Position += 1;
        FailedFetches_ = 0;
    }
    // Sound is read up to the start of frame Position, which after a successful fetch is the frame
    // after the fetched one.
    ReadAudio();
    return true;
}

bool TDecoderAVI::PrepareFrame(int32_t) {
    if (FramePrepared) return true;
    FetchFrame();
    if (!Fetched) return FramePrepared;
    // A passed-over frame, or one of an unsupported depth, is prepared with an empty
    // PendingPicture.
    PendingPicture = {};
    if (FetchedFrame && BytesPerPixel(HeaderOf(FetchedFrame).BitCount) != 0) {
        PendingPicture = ConvertPicture(FetchedFrame, GammaCorrection);
        if (!PendingPicture) return FramePrepared;  // no memory: the fetched frame is tried again
    }
    FramePrepared = true;
    // Fetched is cleared, so the next FetchFrame may fetch ahead while this frame waits for
    // CommitFrame.
    Fetched = false;
    PreparedNumber_ = FetchedNumber_;
    PreparedSample_ = FrameSoundSample(PreparedNumber_);
    // When the file holds no more packets, this frame ends the pass, whatever the header claimed.
    if (PreparedNumber_ < LastFrame && !FrameSource->HasFrameAfter(PreparedNumber_))
        LastFrame = PreparedNumber_;
    // A frame fetched ahead while the frame before it still held its wave block could not read
    // its sound then; it does now, or the sound would fall one block behind for good.
    ReadAudio();
    return FramePrepared;
}

bool TDecoderAVI::CommitFrame(TFrameSlot& slot) {
    // Only the fraction of the last hold carries over: with FrameStep 2.5, the holds come out 2,
    // 3, 2, 3, averaging 2.5 ticks.
    StepAccumulator = (StepAccumulator - std::trunc(StepAccumulator)) + FrameStep;
    slot.HoldCount =
        StepAccumulator < float(INT32_MAX) ? static_cast<int32_t>(StepAccumulator) : INT32_MAX;
    FrameCounter += 1;
    slot.FrameNumber = FrameCounter;
    // An invalid slot index gets nothing; the pending picture, wave and format are dropped all the
    // same.
    if (Valid(slot)) {
        TSlotEntry& entry = SlotEntries[slot.SlotIndex];
        entry.Picture = std::move(PendingPicture);
        entry.Wave = std::move(PendingWave);
        entry.Format = std::move(AudioFormat);
        entry.FormatSize = AudioFormatSize;
        // A commit with no frame prepared hands out an empty picture and sound sample -1.
        entry.SoundSample = FramePrepared ? PreparedSample_ : -1;
    }
    PendingPicture = {};
    PendingWave.reset();
    AudioFormat = {};
    AudioFormatSize = 0;
    const bool ended = FramePrepared ? PreparedNumber_ >= LastFrame : Position > LastFrame;
    if (ended) {
        // The pass starts over: the next fetch begins at FirstFrame, frame numbers begin again at
        // 1, and the sound begins at its start.
        Position = FirstFrame;
        slot.Flags = sfInUse | sfMovieEnd | sfAVI;
        FrameCounter = 0;
        AudioPosition = AudioStart;
        FailedFetches_ = 0;
    } else {
        slot.Flags = sfInUse | sfAVI;
    }
    FramePrepared = false;
    return ended;
}

int32_t TDecoderAVI::SkipFrames(int32_t count) {
    if (!IsOpen() || count <= 0) return 0;
    // The frame the next commit would hand out, and the one count frames further.
    const int32_t next = FramePrepared ? PreparedNumber_ : Fetched ? FetchedNumber_ : Position;
    // The target never passes LastFrame: with next 10, count 5 and LastFrame 12, the target is 12
    // and 2 frames are skipped.
    const int32_t target = std::min<int64_t>(int64_t(next) + count, LastFrame);
    const int32_t skipped = std::max(target - next, 0);
    if (skipped == 0) return 0;
    FramePrepared = false;
    Fetched = false;
    PendingPicture = {};
    PendingWave.reset();
    FailedFetches_ = 0;
    // Everything fetched or prepared is dropped; the next fetch starts at target.
    Position = target;
    FrameCounter += skipped;
    // The holds of the frames passed over add up as if they had been committed.
    StepAccumulator += FrameStep * static_cast<float>(skipped);
    StepAccumulator -= std::trunc(StepAccumulator);
    // The sound goes on from the start of the frame now next; past the end of the sound, none.
    if (AudioStream && SampleSize > 0) {
        const int32_t time = VideoStream->SampleToTime(target);
        // The upper bound is raised to AudioStart when AudioEnd is below it, as std::clamp needs
        // low <= high.
        if (time >= 0)
            AudioPosition = std::clamp(AudioStream->TimeToSample(time), AudioStart,
                                       std::max(AudioStart, AudioEnd));
    }
    return skipped;
}

// ---- sound ----

void TDecoderAVI::ReadAudio() {
    // At most one block pends at a time; it waits until CommitFrame moves it into a slot.
    if (PendingWave || !AudioStream || SampleSize <= 0) return;
    const int32_t time = VideoStream->SampleToTime(Position);
    const int32_t sample = AudioStream->TimeToSample(time);
    // Sound already read past the next frame's start needs no new block.
    if (sample <= AudioPosition) return;
    // The block holds all the sound up to the next frame's start, however small the file's
    // suggested buffer (writers give the size of their own packets, often half a frame's sound):
    // a shorter block would leave the rest of the frame silent and the sound falling behind.
    const int32_t wanted = std::max(sample - AudioPosition, ChunkSize / SampleSize);
    // Counted in samples. With 4-byte samples, ChunkSize 35280 and a frame needing 1764 samples,
    // wanted is 8820 and capacity 35280 bytes, unless AudioEnd or MaxChunkSize comes first.
    const int32_t count = std::min({AudioEnd - AudioPosition, wanted, MaxChunkSize / SampleSize});
    if (count <= 0) return;  // nothing left: no empty block
    const int32_t capacity = count * SampleSize;
    TWaveBlockPtr block = MakeWaveBlock(capacity);
    if (!block) return;  // no memory: the frame goes without sound
    int32_t bytes = 0;
    int32_t samples = 0;
    const int result =
        AudioStream->Read(AudioPosition, count, block->Header.Data, capacity, &bytes, &samples);
    // A failed or empty read drops the block and leaves AudioPosition where it is, so the next
    // call reads the same samples.
    if (result != 0 || bytes <= 0) return;
    block->Header.BufferLength = static_cast<uint32_t>(bytes);
    block->FirstSample = AudioPosition;
    if (samples == count) AudioPosition += count;
    PendingWave = std::move(block);
}

int32_t TDecoderAVI::FrameSoundSample(int32_t frame) const {
    if (!AudioStream || SampleSize <= 0) return -1;
    const int32_t time = VideoStream->SampleToTime(frame);
    if (time < 0) return -1;
    const int32_t sample = AudioStream->TimeToSample(time);
    // A frame starting before the audio's first sample gets -1, as does one starting at or after
    // AudioEnd.
    return sample >= AudioStart && sample < AudioEnd ? sample : -1;
}

TWaveBlockPtr TDecoderAVI::MakeWaveBlock(int32_t capacity) {
    try {
        auto block = std::make_unique<TWaveBlock>(static_cast<std::size_t>(capacity));
        block->Header.User = reinterpret_cast<uintptr_t>(this);
        block->Header.Flags = WHDR_DONE;
        return block;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ---- per-slot queries ----

bool TDecoderAVI::Valid(const TFrameSlot& slot) const {
    // Slot indexes outside 0..RingSlots-1, such as -1, make every per-slot query answer empty.
    return slot.SlotIndex >= 0 && slot.SlotIndex < RingSlots;
}

void TDecoderAVI::GetChangedArea(TRect32& area, const TFrameSlot& slot) {
    area = {};
    if (!Valid(slot) || !SlotEntries[slot.SlotIndex].Picture) return;
    const TBitmapInfoHeader header = HeaderOf(SlotEntries[slot.SlotIndex].Picture.Bytes.get());
    // Every AVI picture is reported as changed in whole, from its header's width and height.
    area = {0, 0, header.Width, header.Height};
}

void TDecoderAVI::GetFrameBits(const TBitmapInfoHeader*& header, const uint8_t*& rows,
                               const TFrameSlot& slot) {
    header = nullptr;
    // rows stays null: the pixels follow the header and the colour table inside the same block.
    rows = nullptr;
    if (!Valid(slot) || !SlotEntries[slot.SlotIndex].Picture) return;
    header =
        reinterpret_cast<const TBitmapInfoHeader*>(SlotEntries[slot.SlotIndex].Picture.Bytes.get());
}

void TDecoderAVI::GetSound(const TWaveFormatEx*& format, TWaveBlock*& block,
                           const TFrameSlot& slot) {
    format = nullptr;
    block = nullptr;
    if (!Valid(slot)) return;
    const TSlotEntry& entry = SlotEntries[slot.SlotIndex];
    // Only the slot committed first after Open holds a format; every other slot gives a null
    // format.
    if (entry.Format) format = reinterpret_cast<const TWaveFormatEx*>(entry.Format.Bytes.get());
    block = entry.Wave.get();
}

int32_t TDecoderAVI::SoundSample(const TFrameSlot& slot) {
    return Valid(slot) ? SlotEntries[slot.SlotIndex].SoundSample : -1;
}

TWaveBlockPtr TDecoderAVI::SoundTaken(const TFrameSlot& slot) {
    if (!Valid(slot)) return nullptr;
    // After this, the slot's GetSound gives a null block, and ReleaseFrame has no wave to free.
    return std::move(SlotEntries[slot.SlotIndex].Wave);
}

void TDecoderAVI::ReleaseFrame(const TFrameSlot& slot) {
    if (!Valid(slot)) return;
    TSlotEntry& entry = SlotEntries[slot.SlotIndex];
    entry.Picture = {};
    entry.Format = {};
    entry.FormatSize = 0;
    entry.SoundSample = -1;
    // A block still here was never handed to the wave output (SoundTaken moves it out).
    entry.Wave.reset();
}

}  // namespace torvane
