/*
 * Turns a sequence of panel pictures and hold counts into IMG file bytes. AddFrame stores each
 * picture and its hold. Finish then encodes each picture as a delta against the previous one (the
 * first against nothing, so all of it), then packs the encoded frames into blocks. Within a frame,
 * changed pixels are grouped into spans; spans are joined when one longer chunk costs no more than
 * two, and each span becomes one chunk of run codes.
 */
#include "tools/generators/ImgEncoder.h"

#include <algorithm>
#include <stdexcept>

namespace torvane::gen {

namespace {

struct TSpan {
    int From, To;  // pixel indices, To exclusive
};

// Chunk header bytes as EncodeFrame writes them: one end byte, a 16-bit start and a 16-bit run
// length.
constexpr size_t kChunkHeader = 5;

size_t RunBytes(const TPanelPicture& picture, int from, int to) {
    std::vector<uint8_t> runs;
    TImgEncoder::EncodeRuns(picture, from, to, runs);
    return runs.size();
}

std::vector<TSpan> ChangedSpans(const TPanelPicture* previous, const TPanelPicture& picture) {
    std::vector<TSpan> spans;
    for (int i = 0; i < kPanelPixels;) {
        // Without a previous picture, no pixel counts as unchanged, so the first frame is one span
        // over the whole panel.
        if (previous && (*previous)[i] == picture[i]) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < kPanelPixels && !(previous && (*previous)[end] == picture[end])) ++end;
        spans.push_back({i, end});
        i = end;
    }
    return spans;
}

// Joins neighbouring spans when repainting the unchanged pixels between them costs no more than
// the header of another chunk; then joins the closest ones until at most 255 chunks remain.
std::vector<TSpan> JoinSpans(const TPanelPicture& picture, const std::vector<TSpan>& spans) {
    std::vector<TSpan> joined;
    for (const TSpan& s : spans) {
        if (!joined.empty()) {
            TSpan& last = joined.back();
            const size_t apart = RunBytes(picture, last.From, last.To) + kChunkHeader +
                                 RunBytes(picture, s.From, s.To);
            // Joining a span onto the previous one also repaints the unchanged gap between them.
            // This is accepted when it costs no more than encoding both separately plus the extra
            // chunk header.
            if (RunBytes(picture, last.From, s.To) <= apart) {
                last.To = s.To;
                continue;
            }
        }
        joined.push_back(s);
    }
    // Still too many chunks: merge the neighbouring pair with the smallest gap of unchanged
    // pixels, one pair at a time, until kMaxChunks remain.
    while (joined.size() > kMaxChunks) {
        size_t best = 0;
        for (size_t i = 1; i + 1 < joined.size(); ++i)
            if (joined[i + 1].From - joined[i].To < joined[best + 1].From - joined[best].To)
                best = i;
        joined[best].To = joined[best + 1].To;
        joined.erase(joined.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    return joined;
}

void Put16(std::vector<uint8_t>& out, size_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

void TImgEncoder::EncodeRuns(const TPanelPicture& picture, int from, int to,
                             std::vector<uint8_t>& out) {
    for (int i = from; i < to;) {
        const uint8_t code = picture[i];
        int n = 1;
        while (i + n < to && picture[i + n] == code) ++n;
        i += n;
        while (n > 0) {
            // A run of 4 or more uses two bytes with a count of up to 255; longer runs are split.
            // A run of 260 becomes 255 plus 5, and a run of 258 becomes 255 followed by a one-byte
            // run of 3. The code shares the byte with the top two bits, leaving six bits for it.
            if (n >= 4) {  // the two-byte form: 0xC0 + code, then the count
                const int k = std::min(n, 255);
                out.push_back(static_cast<uint8_t>(0xC0 | code));
                out.push_back(static_cast<uint8_t>(k));
                n -= k;
            } else {  // one byte: count - 1 in the top two bits
                // Counts 1..3 go in one byte. For example, 3 pixels of code 5 encode as (2 << 6) |
                // 5 = 0x85.
                out.push_back(static_cast<uint8_t>((n - 1) << 6 | code));
                n = 0;
            }
        }
    }
}

std::vector<uint8_t> TImgEncoder::EncodeFrame(const TPanelPicture* previous,
                                              const TPanelPicture& picture, uint8_t hold) {
    std::vector<TSpan> spans = JoinSpans(picture, ChangedSpans(previous, picture));
    // An unchanged frame still needs a chunk, so that its hold is written as the frame's end byte.
    if (spans.empty()) spans.push_back({0, 0});  // nothing changed: one chunk that paints nothing
    std::vector<uint8_t> out;
    for (size_t k = 0; k < spans.size(); ++k) {
        std::vector<uint8_t> runs;
        EncodeRuns(picture, spans[k].From, spans[k].To, runs);
        // Only the last chunk carries the hold; every earlier chunk gets 0.
        out.push_back(k + 1 == spans.size() ? hold : 0);
        Put16(out, static_cast<size_t>(spans[k].From));
        Put16(out, runs.size());
        out.insert(out.end(), runs.begin(), runs.end());
    }
    return out;
}

void TImgEncoder::AddFrame(const TPanelPicture& picture, uint8_t hold) {
    // EncodeFrame writes 0 as the end byte of every chunk but the last, so a hold of 0 could not
    // mark the frame's end.
    if (hold == 0) throw std::invalid_argument("hold count 0");
    Pictures_.push_back(picture);
    Holds_.push_back(hold);
}

std::vector<uint8_t> TImgEncoder::Finish(int blockCount) const {
    std::vector<std::vector<uint8_t>> frames;
    size_t total = 0, largest = 0;
    for (size_t i = 0; i < Pictures_.size(); ++i) {
        frames.push_back(EncodeFrame(i ? &Pictures_[i - 1] : nullptr, Pictures_[i], Holds_[i]));
        total += frames.back().size();
        largest = std::max(largest, frames.back().size());
    }
    // Greedy packing: frames are kept whole and in order, and a new block starts when the next
    // frame would push the current one past limit.
    auto pack = [&](size_t limit) {
        std::vector<std::vector<uint8_t>> blocks(1);
        for (const auto& f : frames) {
            if (!blocks.back().empty() && blocks.back().size() + f.size() > limit)
                blocks.emplace_back();
            blocks.back().insert(blocks.back().end(), f.begin(), f.end());
        }
        return blocks;
    };
    // The smallest block size that packs the frames into at most blockCount blocks, so that the
    // blocks come out about equally full.
    size_t low = std::max(largest, total / blockCount), high = std::max(low, kMaxBlockBytes);
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (pack(mid).size() <= static_cast<size_t>(blockCount))
            high = mid;
        else
            low = mid + 1;
    }
    // Capped at kMaxBlockBytes so each block size fits its 16-bit field. If the frames still need
    // more blocks than kMaxBlocks allows, the next check throws.
    const std::vector<std::vector<uint8_t>> blocks = pack(std::min(low, kMaxBlockBytes));
    if (frames.empty() || blocks.size() > kMaxBlocks || largest > kMaxBlockBytes)
        throw std::runtime_error("the frames do not fit into an IMG file");
    // The file is the block count byte, followed by each block's 16-bit size and its bytes.
    std::vector<uint8_t> file = {static_cast<uint8_t>(blocks.size())};
    for (const auto& b : blocks) {
        Put16(file, b.size());
        file.insert(file.end(), b.begin(), b.end());
    }
    return file;
}

}  // namespace torvane::gen
