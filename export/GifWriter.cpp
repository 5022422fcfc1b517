#include "export/GifWriter.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "export/ExportError.h"

namespace torvane {
namespace {

// The smallest rectangle holding every pixel that differs; the whole picture when there is no
// previous one; one pixel when nothing differs (a picture must store at least one).
TGifWriter::TArea ChangedArea(const std::vector<uint32_t>& before, const std::vector<uint32_t>& now,
                              int width, int height) {
    if (before.empty()) return {0, 0, width, height};
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const uint32_t* a = before.data() + static_cast<size_t>(y) * width;
        const uint32_t* b = now.data() + static_cast<size_t>(y) * width;
        if (std::memcmp(a, b, static_cast<size_t>(width) * 4) == 0) continue;
        top = std::min(top, y);
        bottom = y;
        for (int x = 0; x < width; ++x) {
            if (a[x] == b[x]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    if (right < 0) return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
}

int Distance(uint32_t a, uint32_t b) {
    const int dr = static_cast<int>((a >> 16) & 255) - static_cast<int>((b >> 16) & 255);
    const int dg = static_cast<int>((a >> 8) & 255) - static_cast<int>((b >> 8) & 255);
    const int db = static_cast<int>(a & 255) - static_cast<int>(b & 255);
    return dr * dr + dg * dg + db * db;
}

// The colour table for the pixels and each pixel's index into it.
struct TIndexed {
    std::vector<uint32_t> Palette;
    std::vector<uint8_t> Indexes;
};

// priority: per pixel, whether its colour goes first.
TIndexed IndexColours(const std::vector<uint32_t>& pixels, const std::vector<bool>& priority) {
    std::unordered_map<uint32_t, int64_t> counts;
    constexpr int64_t First = int64_t(1) << 40;
    for (size_t i = 0; i < pixels.size(); ++i) counts[pixels[i]] += priority[i] ? First : 1;
    std::vector<std::pair<uint32_t, int64_t>> byCount(counts.begin(), counts.end());
    std::sort(byCount.begin(), byCount.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    TIndexed result;
    std::unordered_map<uint32_t, uint8_t> index;
    for (const auto& [colour, count] : byCount) {
        if (result.Palette.size() == 256) break;
        index[colour] = static_cast<uint8_t>(result.Palette.size());
        result.Palette.push_back(colour);
    }
    // Beyond 256 colours: the nearest of the kept ones.
    for (const auto& [colour, count] : byCount) {
        if (index.count(colour)) continue;
        size_t best = 0;
        for (size_t i = 1; i < result.Palette.size(); ++i)
            if (Distance(colour, result.Palette[i]) < Distance(colour, result.Palette[best]))
                best = i;
        index[colour] = static_cast<uint8_t>(best);
    }
    result.Indexes.reserve(pixels.size());
    for (uint32_t pixel : pixels) result.Indexes.push_back(index[pixel]);
    return result;
}

// GIF's variable-length LZW, codes packed from the least significant bit.
class TLzwEncoder {
  public:
    explicit TLzwEncoder(int minCodeSize) : Min_(minCodeSize) {}

    std::vector<uint8_t> Encode(const std::vector<uint8_t>& indexes) {
        const int clear = 1 << Min_;
        Restart();
        Emit(clear);
        if (indexes.empty()) {
            Emit(clear + 1);
            return Flush();
        }
        int prefix = indexes[0];
        for (size_t i = 1; i < indexes.size(); ++i) {
            const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | indexes[i];
            if (auto found = Codes_.find(key); found != Codes_.end()) {
                prefix = found->second;
                continue;
            }
            Emit(prefix);
            if (Next_ < 4096) {
                Codes_.emplace(key, Next_++);
                if (Next_ > (1 << Size_) && Size_ < 12) ++Size_;
            } else {
                Emit(clear);
                Restart();
            }
            prefix = indexes[i];
        }
        Emit(prefix);
        if (Next_ >= (1 << Size_) && Size_ < 12) ++Size_;
        Emit(clear + 1);
        return Flush();
    }

  private:
    void Restart() {
        Codes_.clear();
        Next_ = (1 << Min_) + 2;
        Size_ = Min_ + 1;
    }
    void Emit(int code) {
        Bits_ |= static_cast<uint64_t>(code) << Count_;
        Count_ += Size_;
        while (Count_ >= 8) {
            Out_.push_back(static_cast<uint8_t>(Bits_ & 255));
            Bits_ >>= 8;
            Count_ -= 8;
        }
    }
    std::vector<uint8_t> Flush() {
        if (Count_ > 0) Out_.push_back(static_cast<uint8_t>(Bits_ & 255));
        Bits_ = 0;
        Count_ = 0;
        return std::move(Out_);
    }

    int Min_;
    int Size_ = 0;
    int Next_ = 0;
    std::unordered_map<uint32_t, int> Codes_;
    uint64_t Bits_ = 0;
    int Count_ = 0;
    std::vector<uint8_t> Out_;
};

}  // namespace

TGifWriter::TGifWriter(const std::string& path, int width, int height, TTickRate rate)
    : File_(std::fopen(path.c_str(), "wb")), Width_(width), Height_(height), Rate_(rate) {
    if (!File_) throw TExportError("cannot write " + path);
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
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

void TGifWriter::WriteTick(const TPictureView& picture, const float*, int) {
    if (picture.Width != Width_ || picture.Height != Height_)
        throw TExportError("picture size changed during a GIF export");
    std::vector<uint32_t> pixels(static_cast<size_t>(Width_) * Height_);
    for (int y = 0; y < Height_; ++y) {
        const uint8_t* row = picture.Bits + static_cast<ptrdiff_t>(y) * picture.Stride;
        uint32_t* out = pixels.data() + static_cast<size_t>(y) * Width_;
        for (int x = 0; x < Width_; ++x)
            out[x] =
                (uint32_t(row[4 * x + 2]) << 16) | (uint32_t(row[4 * x + 1]) << 8) | row[4 * x];
    }
    if (HasPending_ && pixels == Pending_) {
        ++Tick_;
        return;
    }
    if (HasPending_) WritePending(Tick_);
    Pending_ = std::move(pixels);
    HasPending_ = true;
    PendingTick_ = Tick_;
    ++Tick_;
}

void TGifWriter::WritePending(int endTick) {
    const auto hundredths = [this](int tick) {
        return static_cast<int>((Rate_.TicksToMs(tick) + 5) / 10);
    };
    int delay = hundredths(endTick) - hundredths(PendingTick_);
    const TArea area = ChangedArea(Shown_, Pending_, Width_, Height_);
    std::vector<uint32_t> pixels;
    std::vector<bool> exact;
    pixels.reserve(static_cast<size_t>(area.Width) * area.Height);
    for (int y = area.Top; y < area.Top + area.Height; ++y)
        for (int x = area.Left; x < area.Left + area.Width; ++x) {
            pixels.push_back(Pending_[static_cast<size_t>(y) * Width_ + x]);
            exact.push_back(x >= Exact_.Left && x < Exact_.Left + Exact_.Width && y >= Exact_.Top &&
                            y < Exact_.Top + Exact_.Height);
        }
    const TIndexed indexed = IndexColours(pixels, exact);
    int bits = 1;
    while ((1u << bits) < indexed.Palette.size()) ++bits;

    // A delay beyond the field's range: the picture is followed by unchanged one-pixel pictures.
    for (bool first = true; first || delay > 0; first = false) {
        const int now = std::min(delay, 65535);
        delay -= now;
        const uint8_t control[8] = {0x21, 0xF9, 4, 0x04, uint8_t(now & 255), uint8_t(now >> 8),
                                    0,    0};
        Put(control, sizeof control);
        const TArea stored = first ? area : TArea{area.Left, area.Top, 1, 1};
        const uint8_t start = 0x2C;
        Put(&start, 1);
        PutWord(stored.Left);
        PutWord(stored.Top);
        PutWord(stored.Width);
        PutWord(stored.Height);
        const uint8_t packed = static_cast<uint8_t>(0x80 | (bits - 1));
        Put(&packed, 1);
        std::vector<uint8_t> table(static_cast<size_t>(3) << bits, 0);
        for (size_t i = 0; i < indexed.Palette.size(); ++i) {
            table[3 * i] = static_cast<uint8_t>(indexed.Palette[i] >> 16);
            table[3 * i + 1] = static_cast<uint8_t>(indexed.Palette[i] >> 8);
            table[3 * i + 2] = static_cast<uint8_t>(indexed.Palette[i]);
        }
        Put(table.data(), table.size());
        const int minCodeSize = std::max(2, bits);
        const uint8_t codeSize = static_cast<uint8_t>(minCodeSize);
        Put(&codeSize, 1);
        const std::vector<uint8_t> data =
            TLzwEncoder(minCodeSize)
                .Encode(first ? indexed.Indexes : std::vector<uint8_t>{indexed.Indexes[0]});
        for (size_t at = 0; at < data.size(); at += 255) {
            const uint8_t length = static_cast<uint8_t>(std::min<size_t>(255, data.size() - at));
            Put(&length, 1);
            Put(data.data() + at, length);
        }
        const uint8_t end = 0;
        Put(&end, 1);
    }
    Shown_ = Pending_;
    ++Pictures_;
}

void TGifWriter::Finish() {
    if (Finished_) return;
    Finished_ = true;
    if (HasPending_) WritePending(Tick_);
    const uint8_t trailer = 0x3B;
    Put(&trailer, 1);
    if (std::fflush(File_.get()) != 0 || std::ferror(File_.get()))
        throw TExportError("cannot write the GIF file");
}

void TGifWriter::Put(const void* bytes, size_t count) {
    if (std::fwrite(bytes, 1, count, File_.get()) != count)
        throw TExportError("cannot write the GIF file");
}

void TGifWriter::PutWord(int value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 255), static_cast<uint8_t>(value >> 8)};
    Put(bytes, 2);
}

}  // namespace torvane
