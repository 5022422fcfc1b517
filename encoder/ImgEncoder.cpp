#include "encoder/ImgEncoder.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace torvane {

namespace {

constexpr std::size_t MaxBlockBytes = img::MaxBlockBytes;
constexpr std::size_t ChunkHeaderBytes = img::ChunkHeaderBytes;

struct TSpan {
    int From, To;  // pixel indices, To exclusive
};

// The byte cost of run codes over any interval of one picture, in constant time: the picture's
// maximal runs of one colour, and the summed cost of whole runs before each.
class TRunCosts {
  public:
    explicit TRunCosts(const TPanelPicture& picture) {
        int run = -1;
        Prefix_.push_back(0);
        for (int i = 0; i < kPanelPixels; ++i) {
            if (i == 0 || picture[i] != picture[i - 1]) {
                ++run;
                Starts_.push_back(i);
                if (run > 0)
                    Prefix_.push_back(Prefix_.back() + TImgEncoder::RunCost(i - Starts_[run - 1]));
            }
            RunOf_[i] = run;
        }
        Starts_.push_back(kPanelPixels);
    }

    // Bytes of the run codes that paint [from, to).
    std::size_t Cost(int from, int to) const {
        if (from >= to) return 0;
        const int a = RunOf_[from], b = RunOf_[to - 1];
        if (a == b) return TImgEncoder::RunCost(to - from);
        return TImgEncoder::RunCost(Starts_[a + 1] - from) + (Prefix_[b] - Prefix_[a + 1]) +
               TImgEncoder::RunCost(to - Starts_[b]);
    }

  private:
    std::array<int, kPanelPixels> RunOf_{};
    std::vector<int> Starts_;          // first pixel of each run, then kPanelPixels
    std::vector<std::size_t> Prefix_;  // cost of runs 0..k-1
};

std::vector<TSpan> ChangedSpans(const TPanelPicture* previous, const TPanelPicture& picture) {
    if (!previous) return {{0, kPanelPixels}};
    std::vector<TSpan> spans;
    for (int i = 0; i < kPanelPixels;) {
        if ((*previous)[i] == picture[i]) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < kPanelPixels && (*previous)[end] != picture[end]) ++end;
        spans.push_back({i, end});
        i = end;
    }
    return spans;
}

// What joining two neighbouring chunks saves: the second header and the codes on both sides,
// less the codes painting through the gap. Negative when joining costs more.
long JoinSaving(const TRunCosts& costs, const TSpan& a, const TSpan& b) {
    const auto apart = costs.Cost(a.From, a.To) + ChunkHeaderBytes + costs.Cost(b.From, b.To);
    return static_cast<long>(apart) - static_cast<long>(costs.Cost(a.From, b.To));
}

// Joins neighbouring spans when painting through the gap between them costs no more than keeping
// them apart; then joins the cheapest pairs until at most 255 chunks remain.
std::vector<TSpan> JoinSpans(const TPanelPicture& picture, const std::vector<TSpan>& spans) {
    const TRunCosts costs(picture);
    std::vector<TSpan> joined;
    for (const TSpan& s : spans) {
        if (!joined.empty() && JoinSaving(costs, joined.back(), s) >= 0) {
            joined.back().To = s.To;
            continue;
        }
        joined.push_back(s);
    }
    while (joined.size() > static_cast<std::size_t>(img::MaxChunks)) {
        std::size_t best = 0;
        long bestSaving = JoinSaving(costs, joined[0], joined[1]);
        for (std::size_t i = 1; i + 1 < joined.size(); ++i) {
            const long saving = JoinSaving(costs, joined[i], joined[i + 1]);
            if (saving > bestSaving) best = i, bestSaving = saving;
        }
        joined[best].To = joined[best + 1].To;
        joined.erase(joined.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    return joined;
}

void Put16(std::vector<uint8_t>& out, std::size_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

std::size_t TImgEncoder::RunCost(int n) {
    // Whole pieces of 255 take two bytes each; a rest of 1..3 one byte, of 4..254 two.
    const int rest = n % img::LongRunLimit;
    return static_cast<std::size_t>(2 * (n / img::LongRunLimit) + (rest == 0 ? 0
                                                                   : rest <= img::ShortRunLimit
                                                                       ? 1
                                                                       : 2));
}

void TImgEncoder::EncodeRuns(const TPanelPicture& picture, int from, int to,
                             std::vector<uint8_t>& out) {
    for (int i = from; i < to;) {
        const uint8_t code = picture[i];
        int n = 1;
        while (i + n < to && picture[i + n] == code) ++n;
        i += n;
        while (n > 0) {
            if (n > img::ShortRunLimit) {  // the two-byte form: the code, then the count
                const int k = std::min(n, img::LongRunLimit);
                out.push_back(img::LongRunCode(code));
                out.push_back(static_cast<uint8_t>(k));
                n -= k;
            } else {  // one byte: count - 1 in the top two bits
                out.push_back(img::ShortRunCode(n, code));
                n = 0;
            }
        }
    }
}

std::vector<uint8_t> TImgEncoder::EncodeFrame(const TPanelPicture* previous,
                                              const TPanelPicture& picture, uint8_t hold) {
    std::vector<TSpan> spans = JoinSpans(picture, ChangedSpans(previous, picture));
    if (spans.empty()) spans.push_back({0, 0});  // nothing changed: one chunk that paints nothing
    std::vector<uint8_t> out;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const std::size_t header = out.size();
        out.push_back(k + 1 == spans.size() ? hold : img::MoreChunks);
        Put16(out, static_cast<std::size_t>(spans[k].From));
        Put16(out, 0);
        EncodeRuns(picture, spans[k].From, spans[k].To, out);
        const std::size_t length = out.size() - header - ChunkHeaderBytes;
        out[header + img::ChunkLengthAt] = static_cast<uint8_t>(length);
        out[header + img::ChunkLengthAt + 1] = static_cast<uint8_t>(length >> 8);
    }
    return out;
}

bool TImgEncoder::AddFrame(const TPanelPicture& picture, uint8_t hold, bool newBlock) {
    if (hold == 0) throw std::invalid_argument("hold count 0");
    // A frame that repaints nothing (a hold going on) is common and needs no comparison.
    std::vector<uint8_t> frame = Last_ && *Last_ == picture
                                     ? std::vector<uint8_t>{hold, 0, 0, 0, 0}
                                     : EncodeFrame(Last_ ? &*Last_ : nullptr, picture, hold);
    const bool opensBlock =
        BlockStarts_.empty() || newBlock || BlockBytes_ + frame.size() > MaxBlockBytes;
    if (opensBlock && Blocks() == img::MaxBlocks) return false;
    if (opensBlock) {
        BlockStarts_.push_back(Frames_.size());
        BlockBytes_ = 0;
    }
    BlockBytes_ += frame.size();
    DataBytes_ += frame.size();
    Frames_.push_back(std::move(frame));
    Last_ = picture;
    return true;
}

std::size_t TImgEncoder::FileBytes() const {
    return img::BlockCountBytes + img::BlockSizeBytes * BlockStarts_.size() + DataBytes_;
}

namespace {

std::vector<uint8_t> WriteFile(const std::vector<std::vector<uint8_t>>& frames,
                               const std::vector<std::size_t>& starts) {
    std::vector<uint8_t> file = {static_cast<uint8_t>(starts.size())};
    for (std::size_t b = 0; b < starts.size(); ++b) {
        const std::size_t end = b + 1 < starts.size() ? starts[b + 1] : frames.size();
        std::size_t size = 0;
        for (std::size_t f = starts[b]; f < end; ++f) size += frames[f].size();
        Put16(file, size);
        for (std::size_t f = starts[b]; f < end; ++f)
            file.insert(file.end(), frames[f].begin(), frames[f].end());
    }
    return file;
}

}  // namespace

std::vector<uint8_t> TImgEncoder::Finish() const {
    if (Frames_.empty()) throw std::runtime_error("a movie without frames");
    return WriteFile(Frames_, BlockStarts_);
}

std::vector<uint8_t> TImgEncoder::Finish(int blockCount) const {
    if (Frames_.empty()) throw std::runtime_error("a movie without frames");
    std::size_t largest = 0;
    for (const auto& f : Frames_) largest = std::max(largest, f.size());
    auto pack = [&](std::size_t limit) {
        std::vector<std::size_t> starts = {0};
        std::size_t size = 0;
        for (std::size_t f = 0; f < Frames_.size(); ++f) {
            if (size > 0 && size + Frames_[f].size() > limit) {
                starts.push_back(f);
                size = 0;
            }
            size += Frames_[f].size();
        }
        return starts;
    };
    // The smallest block size that packs the frames into at most blockCount blocks, so that the
    // blocks come out about equally full.
    const std::size_t count = static_cast<std::size_t>(std::clamp(blockCount, 1, img::MaxBlocks));
    std::size_t low = std::max(largest, DataBytes_ / count), high = std::max(low, MaxBlockBytes);
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (pack(mid).size() <= count)
            high = mid;
        else
            low = mid + 1;
    }
    const std::vector<std::size_t> starts = pack(std::min(low, MaxBlockBytes));
    if (starts.size() > static_cast<std::size_t>(img::MaxBlocks) || largest > MaxBlockBytes)
        throw std::runtime_error("the frames do not fit into an IMG file");
    return WriteFile(Frames_, starts);
}

}  // namespace torvane
