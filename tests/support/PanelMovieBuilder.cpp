/*
 * Turns the frames kept by the builder into IMG bytes. Fill, Split and Repeat only append entries
 * to Frames_, and Bytes can be called at any point. Each frame becomes run codes for its top rows
 * followed by the rest of the 64 x 40 panel. Frames are packed into blocks whose code bytes, plus
 * five per frame, stay within 60000.
 */
#include "tests/support/PanelMovieBuilder.h"

namespace torvane::test {

TPanelMovieBuilder& TPanelMovieBuilder::Fill(uint8_t colour, uint8_t hold) {
    // Forty rows means the top colour covers the whole panel, so `rest` paints nothing.
    return Split(40, colour, colour, hold);
}

TPanelMovieBuilder& TPanelMovieBuilder::Split(int rows, uint8_t top, uint8_t rest, uint8_t hold) {
    Frames_.push_back({rows, top, rest, hold});
    return *this;
}

TPanelMovieBuilder& TPanelMovieBuilder::Repeat(int from, int times) {
    // The slice is copied first because inserting into Frames_ from its own iterators could
    // invalidate them as the vector grows.
    const std::vector<TFrame> part(Frames_.begin() + from, Frames_.end());
    for (int i = 0; i < times; ++i) Frames_.insert(Frames_.end(), part.begin(), part.end());
    return *this;
}

TBytes TPanelMovieBuilder::Bytes() const {
    constexpr std::size_t BlockBudget = 60000;
    TImgBuilder img;
    std::size_t blockBytes = BlockBudget;  // starts the first block
    for (const TFrame& frame : Frames_) {
        TBytes codes = RunCodes(frame.Top, frame.Rows * 64);
        const TBytes rest = RunCodes(frame.Rest, (40 - frame.Rows) * 64);
        codes.insert(codes.end(), rest.begin(), rest.end());
        // Example: with 59990 bytes in the block and 20 new code bytes, 59990 + 20 + 5 = 60015
        // passes the budget, so this frame opens a new block.
        if (blockBytes + codes.size() + 5 > BlockBudget) {
            img.Block();
            blockBytes = 0;
        }
        img.Frame(frame.Hold, 0, codes);
        blockBytes += codes.size() + 5;
    }
    return img.Bytes();
}

}  // namespace torvane::test
