/*
 * Turns each tick's picture into a GIF image record as soon as the next different picture arrives,
 * because a record's delay is known only then. WriteTick compares the new picture with the pending
 * one and either extends it or has WritePending emit it. ChangedArea finds the rectangle that
 * differs from Shown_, and MakeColourTable builds its local colour table. TLzwEncoder streams the
 * LZW codes through Put. Shown_ holds the picture the file displays after the last record, and it
 * is updated only after a record is written, so each rectangle is measured against what a viewer
 * already sees.
 */
#include "export/GifWriter.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "export/ExportError.h"

namespace torvane {
namespace {

// The picture's pixel as 0x00RRGGBB.
uint32_t PixelAt(const TPictureView& picture, int x, int y) {
    // The pixel is four bytes in blue, green, red, unused order. The row offset is widened before
    // multiplying so that a large y times Stride cannot overflow int.
    const uint8_t* p = picture.Bits + static_cast<ptrdiff_t>(y) * picture.Stride + 4 * x;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Whether values[0..] equal the picture's row y from x = left to right (exclusive).
bool RowEquals(const uint32_t* values, const TPictureView& picture, int y, int left, int right) {
    for (int x = left; x < right; ++x)
        if (values[x - left] != PixelAt(picture, x, y)) return false;
    return true;
}

// The smallest rectangle holding every pixel that differs; the whole picture when there is no
// previous one; one pixel when nothing differs (a picture must store at least one).
TGifWriter::TArea ChangedArea(const std::vector<uint32_t>& before, const TPictureView& now) {
    const int width = now.Width, height = now.Height;
    if (before.empty()) return {0, 0, width, height};
    // These start inverted, so any differing pixel shrinks them; right still below zero afterwards
    // means no pixel differed.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const uint32_t* a = before.data() + static_cast<size_t>(y) * width;
        // Equal rows are skipped with one pass, and only differing rows get the column scan.
        // Example: differences at (3,5) and (7,2) give left 3, top 2, right 7, bottom 5, so the
        // area is {3,2,5,4}.
        if (RowEquals(a, now, y, 0, width)) continue;
        top = std::min(top, y);
        bottom = y;
        for (int x = 0; x < width; ++x) {
            if (a[x] == PixelAt(now, x, y)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    // This happens only when nothing differs, which WriteTick's equality test normally catches
    // first.
    if (right < 0) return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
}

int Distance(uint32_t a, uint32_t b) {
    // Squared RGB distance. For 0x0A0000 and 0x000300 it is 100 + 9 = 109.
    const int dr = static_cast<int>((a >> 16) & 255) - static_cast<int>((b >> 16) & 255);
    const int dg = static_cast<int>((a >> 8) & 255) - static_cast<int>((b >> 8) & 255);
    const int db = static_cast<int>(a & 255) - static_cast<int>(b & 255);
    return dr * dr + dg * dg + db * db;
}

// A picture's colour table and each colour's index into it.
struct TColourTable {
    std::vector<uint32_t> Palette;
    std::unordered_map<uint32_t, uint8_t> Index;
};

// pixels: the area's pixels, rows top first; a pixel inside `exact` (picture coordinates) puts
// its colour first.
TColourTable MakeColourTable(const std::vector<uint32_t>& pixels, const TGifWriter::TArea& area,
                             const TGifWriter::TArea& exact) {
    std::unordered_map<uint32_t, int64_t> counts;
    // 2^40 exceeds the largest possible plain count (65535 × 65535 pixels), so every colour seen
    // in the exact area ranks above every colour seen only outside it.
    constexpr int64_t First = int64_t(1) << 40;
    size_t i = 0;
    for (int y = area.Top; y < area.Top + area.Height; ++y)
        for (int x = area.Left; x < area.Left + area.Width; ++x, ++i) {
            const bool priority = x >= exact.Left && x < exact.Left + exact.Width &&
                                  y >= exact.Top && y < exact.Top + exact.Height;
            counts[pixels[i]] += priority ? First : 1;
        }
    std::vector<std::pair<uint32_t, int64_t>> byCount(counts.begin(), counts.end());
    std::sort(byCount.begin(), byCount.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    TColourTable result;
    for (const auto& [colour, count] : byCount) {
        // At most 256 colours get a slot; one byte of index holds them all.
        if (result.Palette.size() == 256) break;
        result.Index[colour] = static_cast<uint8_t>(result.Palette.size());
        result.Palette.push_back(colour);
    }
    // Beyond 256 colours: the nearest of the kept ones.
    for (const auto& [colour, count] : byCount) {
        if (result.Index.count(colour)) continue;
        size_t best = 0;
        // Strict < keeps the lowest index on equal distances; with a full palette best always ends
        // in range.
        for (size_t k = 1; k < result.Palette.size(); ++k)
            if (Distance(colour, result.Palette[k]) < Distance(colour, result.Palette[best]))
                best = k;
        result.Index[colour] = static_cast<uint8_t>(best);
    }
    return result;
}

// GIF's variable-length LZW, codes packed from the least significant bit, handed to the sink in
// the file's data sub-blocks (a length byte, then up to 255 bytes) as they fill.
class TLzwEncoder {
  public:
    using TSink = std::function<void(const uint8_t*, size_t)>;
    // The stream opens with a clear code, as decoders expect.
    TLzwEncoder(int minCodeSize, TSink sink) : Min_(minCodeSize), Sink_(std::move(sink)) {
        Restart();
        Emit(Clear());
    }

    void Add(uint8_t index) {
        if (!HasPrefix_) {
            Prefix_ = index;
            HasPrefix_ = true;
            return;
        }
        // Prefix_ is below 4096 and index below 256, so key fits in 20 bits and is unique per
        // (string, next index).
        const uint32_t key = (static_cast<uint32_t>(Prefix_) << 8) | index;
        if (auto found = Codes_.find(key); found != Codes_.end()) {
            Prefix_ = found->second;
            return;
        }
        Emit(Prefix_);
        // The table holds codes below 4096 (12 bits). When it is full, a clear code resets both
        // sides instead of adding an entry.
        if (Next_ < 4096) {
            Codes_.emplace(key, Next_++);
            // The width grows once the next code no longer fits. Example: Min_ 2 starts at width 3
            // with Next_ 6; after code 8 is added Next_ is 9 > 8, so the width becomes 4.
            if (Next_ > (1 << Size_) && Size_ < 12) ++Size_;
        } else {
            Emit(Clear());
            Restart();
        }
        Prefix_ = index;
    }

    // Ends the codes and hands over the last, partly filled sub-block.
    void End() {
        if (HasPrefix_) {
            Emit(Prefix_);
            // The decoder adds an entry on reading this last code, so the end code must use the
            // width that entry needs, hence >= here rather than Add's >.
            if (Next_ >= (1 << Size_) && Size_ < 12) ++Size_;
        }
        Emit(Clear() + 1);
        // Leftover bits (fewer than 8) are padded into a final byte before the last sub-block is
        // sent.
        if (Count_ > 0) PutByte(static_cast<uint8_t>(Bits_ & 255));
        Bits_ = 0;
        Count_ = 0;
        if (Used_ > 0) PutBlock();
    }

  private:
    int Clear() const { return 1 << Min_; }
    void Restart() {
        Codes_.clear();
        Next_ = (1 << Min_) + 2;
        Size_ = Min_ + 1;
    }
    void Emit(int code) {
        // Count_ stays below 8 between calls and a code is at most 12 bits, so the 64-bit buffer
        // never overflows.
        Bits_ |= static_cast<uint64_t>(code) << Count_;
        Count_ += Size_;
        while (Count_ >= 8) {
            PutByte(static_cast<uint8_t>(Bits_ & 255));
            Bits_ >>= 8;
            Count_ -= 8;
        }
    }
    void PutByte(uint8_t byte) {
        Block_[1 + Used_++] = byte;
        if (Used_ == 255) PutBlock();
    }
    void PutBlock() {
        Block_[0] = static_cast<uint8_t>(Used_);
        Sink_(Block_, static_cast<size_t>(Used_) + 1);
        Used_ = 0;
    }

    int Min_;
    TSink Sink_;
    int Size_ = 0;
    int Next_ = 0;
    int Prefix_ = 0;
    bool HasPrefix_ = false;
    std::unordered_map<uint32_t, int> Codes_;
    uint64_t Bits_ = 0;
    int Count_ = 0;
    uint8_t Block_[256] = {};
    int Used_ = 0;
};

}  // namespace

TGifWriter::TGifWriter(const std::string& path, int width, int height, int tickMs)
    : File_(std::fopen(path.c_str(), "wb")), Width_(width), Height_(height), TickMs_(tickMs) {
    // The size checks follow fopen, so a bad size still leaves an empty file behind. Sizes are
    // limited to what the 16-bit screen fields hold.
    if (!File_) throw TExportError("cannot write " + path);
    if (width < 1 || height < 1 || width > 65535 || height > 65535 || tickMs < 1)
        throw TExportError("bad picture size for a GIF");
    Put("GIF89a", 6);
    PutWord(width);
    PutWord(height);
    const uint8_t screen[3] = {0, 0, 0};  // no global colour table
    Put(screen, 3);
    // Loop for ever (the NETSCAPE2.0 application extension).
    const uint8_t loop[19] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                              'E',  '2',  '.',  '0', 3,   1,   0,   0,   0};
    Put(loop, sizeof loop);
}

TGifWriter::~TGifWriter() = default;

// The sound is ignored. A GIF has no audio track.
void TGifWriter::WriteTick(const TPictureView& picture, const float*, int) {
    if (picture.Width != Width_ || picture.Height != Height_)
        throw TExportError("picture size changed during a GIF export");
    // An unchanged picture only advances Tick_, so the pending record's delay grows.
    if (HasPending_ && SameAsPending(picture)) {
        ++Tick_;
        return;
    }
    // The new picture proves the pending one ends at this tick. It is written before TakePending
    // measures against the updated Shown_.
    if (HasPending_) WritePending(Tick_);
    TakePending(picture);
    HasPending_ = true;
    PendingTick_ = Tick_;
    ++Tick_;
}

// Whether the picture is the pending one: its changed rectangle, Shown_ around it.
bool TGifWriter::SameAsPending(const TPictureView& picture) const {
    const TArea& area = PendingArea_;
    for (int y = 0; y < Height_; ++y) {
        const bool inside = y >= area.Top && y < area.Top + area.Height;
        if (!inside) {
            // Outside the pending rectangle the pending picture equals Shown_, so the row is
            // compared with Shown_.
            if (!RowEquals(Shown_.data() + static_cast<size_t>(y) * Width_, picture, y, 0, Width_))
                return false;
            continue;
        }
        const uint32_t* pending = Pending_.data() + static_cast<size_t>(y - area.Top) * area.Width;
        if (!RowEquals(pending, picture, y, area.Left, area.Left + area.Width)) return false;
        if (Shown_.empty()) continue;  // the first picture: the rectangle is all of it
        const uint32_t* shown = Shown_.data() + static_cast<size_t>(y) * Width_;
        const int right = area.Left + area.Width;
        // Inside the rectangle's rows, the parts left and right of it are also unchanged from
        // Shown_.
        if (!RowEquals(shown, picture, y, 0, area.Left)) return false;
        if (!RowEquals(shown + right, picture, y, right, Width_)) return false;
    }
    return true;
}

void TGifWriter::TakePending(const TPictureView& picture) {
    // PendingArea_ is measured against Shown_, not the previous tick. Every tick since the last
    // record equalled the pending picture, which is not shown yet.
    PendingArea_ = ChangedArea(Shown_, picture);
    const TArea& area = PendingArea_;
    Pending_.resize(static_cast<size_t>(area.Width) * area.Height);
    uint32_t* out = Pending_.data();
    for (int y = area.Top; y < area.Top + area.Height; ++y)
        for (int x = area.Left; x < area.Left + area.Width; ++x) *out++ = PixelAt(picture, x, y);
}

void TGifWriter::WritePending(int endTick) {
    const auto hundredths = [this](int tick) {
        // Tick start times are rounded, not durations. With 18 ms ticks, ticks 0..3 start at 0, 2,
        // 4, 5 hundredths, giving delays 2, 2, 1 that sum to round(5.4).
        return static_cast<int>((static_cast<int64_t>(tick) * TickMs_ + 5) / 10);
    };
    int delay = hundredths(endTick) - hundredths(PendingTick_);
    const TArea area = PendingArea_;
    const TColourTable table = MakeColourTable(Pending_, area, Exact_);
    int bits = 1;
    while ((1u << bits) < table.Palette.size()) ++bits;
    const auto indexOf = [&table](uint32_t pixel) { return table.Index.at(pixel); };

    // A delay beyond the field's range: the picture is followed by unchanged one-pixel pictures.
    for (bool first = true; first || delay > 0; first = false) {
        const int now = std::min(delay, 65535);
        delay -= now;
        // The 0x04 packed byte selects disposal 'do not dispose', so a later rectangle draws over
        // this picture, which rectangle-only updates rely on. The delay is little-endian.
        const uint8_t control[8] = {0x21, 0xF9, 4, 0x04, uint8_t(now & 255), uint8_t(now >> 8),
                                    0,    0};
        Put(control, sizeof control);
        // Extra records redraw one pixel with the value already there (Pending_[0] at the
        // rectangle's corner), adding only delay.
        const TArea stored = first ? area : TArea{area.Left, area.Top, 1, 1};
        const uint8_t start = 0x2C;
        Put(&start, 1);
        PutWord(stored.Left);
        PutWord(stored.Top);
        PutWord(stored.Width);
        PutWord(stored.Height);
        const uint8_t packed = static_cast<uint8_t>(0x80 | (bits - 1));
        Put(&packed, 1);
        std::vector<uint8_t> colours(static_cast<size_t>(3) << bits, 0);
        for (size_t i = 0; i < table.Palette.size(); ++i) {
            colours[3 * i] = static_cast<uint8_t>(table.Palette[i] >> 16);
            colours[3 * i + 1] = static_cast<uint8_t>(table.Palette[i] >> 8);
            colours[3 * i + 2] = static_cast<uint8_t>(table.Palette[i]);
        }
        Put(colours.data(), colours.size());
        // GIF requires an LZW minimum code size of at least 2, even for a two-colour table.
        const int minCodeSize = std::max(2, bits);
        const uint8_t codeSize = static_cast<uint8_t>(minCodeSize);
        Put(&codeSize, 1);
        TLzwEncoder codes(minCodeSize,
                          [this](const uint8_t* bytes, size_t count) { Put(bytes, count); });
        if (first) {
            for (uint32_t pixel : Pending_) codes.Add(indexOf(pixel));
        } else {
            codes.Add(indexOf(Pending_[0]));
        }
        codes.End();
        const uint8_t end = 0;
        Put(&end, 1);
    }
    // The file now shows the pending picture: its rectangle goes into Shown_.
    if (Shown_.empty()) {
        // The first pending picture is the whole picture, so it becomes Shown_ outright.
        Shown_ = std::move(Pending_);
    } else {
        for (int y = 0; y < area.Height; ++y)
            std::copy_n(Pending_.data() + static_cast<size_t>(y) * area.Width, area.Width,
                        Shown_.data() + static_cast<size_t>(area.Top + y) * Width_ + area.Left);
    }
    // clear keeps the capacity, which PixelsHeld counts, so later pictures reuse the buffer.
    Pending_.clear();
    ++Pictures_;
}

void TGifWriter::Finish() {
    // A second Finish does nothing. The pending picture is written here, ending at the last tick
    // handed.
    if (Finished_) return;
    Finished_ = true;
    if (HasPending_) WritePending(Tick_);
    const uint8_t trailer = 0x3B;
    Put(&trailer, 1);
    // fwrite may buffer; flush and the error flag catch a write that failed late.
    if (std::fflush(File_.get()) != 0 || std::ferror(File_.get()))
        throw TExportError("cannot write the GIF file");
}

void TGifWriter::Put(const void* bytes, size_t count) {
    if (std::fwrite(bytes, 1, count, File_.get()) != count)
        throw TExportError("cannot write the GIF file");
}

void TGifWriter::PutWord(int value) {
    // GIF stores 16-bit fields low byte first.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 255), static_cast<uint8_t>(value >> 8)};
    Put(bytes, 2);
}

}  // namespace torvane
