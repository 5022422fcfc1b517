// Checks the committed resources made by tools/generators: the background picture's layout and
// palette rules, and that every demo movie and the demo list are well formed. A regenerated file
// that breaks what the player relies on fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "resources/Books.h"

namespace torvane {
namespace {

// Every test reads committed files from the resources folder under the directory named by
// TORVANE_SOURCE_DIR.
const std::filesystem::path kResources = std::filesystem::path(TORVANE_SOURCE_DIR) / "resources";

// Returns the whole file as bytes; a file that cannot be opened yields an empty vector, which the
// size and emptiness checks then catch.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian unsigned value of `bytes` bytes (1 to 4), built from the highest byte down: bytes
// 0x36 0x04 give 0x0436, that is 1078. `at` throws on a read past the end, so a short file fails
// the test.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + i);
    return v;
}

TEST(BooksPicture, HeaderPaletteAndPixelsFollowTheLayoutThePlayerReads) {
    const std::vector<uint8_t> bmp = ReadAll(kResources / "books.bmp");
    // 14-byte file header, 40-byte info header, 256 palette entries of 4 bytes, then 320 x 200
    // one-byte pixels; 320 is a multiple of 4, so rows carry no padding.
    ASSERT_EQ(bmp.size(), 14u + 40 + 1024 + 320 * 200);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // Offsets 6 and 8 are the file header's reserved fields, here holding the panel's position.
    EXPECT_EQ(Le(bmp, 6, 2), 168u) << "panel left";
    EXPECT_EQ(Le(bmp, 8, 2), 30u) << "panel top";
    // Pixel data starts right after the palette: 14 + 40 + 1024.
    EXPECT_EQ(Le(bmp, 10, 4), 1078u);
    EXPECT_EQ(Le(bmp, 14, 4), 40u);
    EXPECT_EQ(Le(bmp, 18, 4), 320u);
    EXPECT_EQ(Le(bmp, 22, 4), 200u) << "positive height: rows bottom first";
    EXPECT_EQ(Le(bmp, 26, 2), 1u);
    EXPECT_EQ(Le(bmp, 28, 2), 8u);
    EXPECT_EQ(Le(bmp, 30, 4), 0u) << "uncompressed";
    // Entry 12 (blue, green, red) is the colour of panel pixels never painted.
    EXPECT_EQ(bmp[54 + 12 * 4 + 0], 32);
    EXPECT_EQ(bmp[54 + 12 * 4 + 1], 74);
    EXPECT_EQ(bmp[54 + 12 * 4 + 2], 41);
    // Entries 192 to 255 must be all zero, and the loop below keeps every pixel below 192, so
    // those entries stay free for the panel's colours.
    for (int entry = 192; entry < 256; ++entry)
        for (int k = 0; k < 4; ++k) ASSERT_EQ(bmp[54 + entry * 4 + k], 0) << "entry " << entry;
    std::set<uint8_t> used;
    for (size_t i = 1078; i < bmp.size(); ++i) {
        ASSERT_LT(bmp[i], 192) << "pixel byte " << i << " uses a panel colour entry";
        used.insert(bmp[i]);
    }
    // More than 150 distinct palette indices among the pixels.
    EXPECT_GT(used.size(), 150u) << "a picture, not a flat fill";
}

TEST(BooksPicture, IsTheOneCompiledIntoTheProgram) {
    const std::vector<uint8_t> bmp = ReadAll(kResources / "books.bmp");
    const auto embedded = BooksResource();
    ASSERT_FALSE(embedded.empty());
    // The four-iterator `equal` also requires both ranges to have the same length.
    EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), bmp.begin(), bmp.end()));
}

// Error stays empty when the read succeeds; Holds collects the distinct hold values.
struct TImgFacts {
    std::string Error;
    int Blocks = 0, Frames = 0, Ticks = 0;
    std::set<int> Holds;
};

// A result carrying only the error, with all counts zero.
TImgFacts Fail(const char* error) {
    TImgFacts facts;
    facts.Error = error;
    return facts;
}

// Reads an IMG movie strictly: whole frames per block, chunks inside their block, every frame
// ended by a nonzero end byte within 255 chunks, runs inside the 2560 pixels, the first frame
// painting every pixel, nothing after the last block.
TImgFacts ReadImg(const std::vector<uint8_t>& f) {
    TImgFacts facts;
    // Byte 0 is the block count, so a file holds at most 255 blocks.
    if (f.empty() || f[0] == 0) return Fail("no blocks");
    std::vector<bool> painted(2560, false);
    size_t at = 1;
    for (int block = 0; block < f[0]; ++block) {
        if (at + 2 > f.size()) return Fail("size field missing");
        // Each block starts with a two-byte size, followed by that many bytes of chunks.
        const size_t end = at + 2 + Le(f, at, 2);
        if (end == at + 2 || end > f.size()) return Fail("block empty or cut short");
        for (at += 2; at < end;) {
            uint8_t hold = 0;
            // A chunk's first byte is its hold: zero continues the frame with another chunk,
            // nonzero ends it and gives its ticks.
            for (int chunk = 0; chunk < 255 && hold == 0; ++chunk) {
                if (at + 5 > end) return Fail("chunk header outside its block");
                hold = f[at];
                size_t pixel = Le(f, at + 1, 2);
                const size_t runsEnd = at + 5 + Le(f, at + 3, 2);
                if (runsEnd > end) return Fail("runs outside their block");
                for (at += 5; at < runsEnd;) {
                    // Without 0xC0 the top two bits give count - 1, so 0x85 paints 3 pixels; with
                    // both set, the next byte is the count: 0xC5 255 paints 255.
                    size_t count = (f[at] >> 6) + 1;
                    if (f[at] >= 0xC0) {
                        if (at + 1 >= runsEnd) return Fail("count byte missing");
                        count = f[at + 1];
                        at += 2;
                    } else {
                        at += 1;
                    }
                    // Checked before painting, so `painted` is never indexed past 2559.
                    if (pixel + count > 2560) return Fail("run past pixel 2559");
                    for (size_t k = 0; k < count; ++k) painted[pixel++] = true;
                }
            }
            if (hold == 0) return Fail("frame without end byte");
            // `painted` is never reset and the post-increment tests the old count, so the
            // full-coverage rule applies only to the first frame.
            if (facts.Frames++ == 0 &&
                std::find(painted.begin(), painted.end(), false) != painted.end())
                return Fail("first frame leaves pixels unpainted");
            facts.Ticks += hold;
            facts.Holds.insert(hold);
        }
        ++facts.Blocks;
    }
    if (at != f.size()) return Fail("bytes after the last block");
    return facts;
}

// Holds must lie between 1 and 5 with at least two distinct values.
TEST(DemoMovies, EveryImgMovieIsWellFormedWithSeveralBlocksAndVariedHolds) {
    for (const char* name : {"torvane.img", "plasma.img", "ball.img"}) {
        SCOPED_TRACE(name);
        const TImgFacts facts = ReadImg(ReadAll(kResources / "demo" / name));
        ASSERT_EQ(facts.Error, "");
        EXPECT_GE(facts.Blocks, 3);
        EXPECT_GE(facts.Holds.size(), 2u);
        EXPECT_GE(*facts.Holds.begin(), 1);
        EXPECT_LE(*facts.Holds.rbegin(), 5);
        EXPECT_GE(facts.Ticks, 150) << "at least three seconds at 50 ticks a second";
        EXPECT_LE(facts.Ticks, 500) << "at most ten seconds";
    }
}

TEST(DemoMovies, TheReaderRejectsTheFaultsItLooksFor) {
    // One frame painting all 2560 pixels with colour 5: ten runs of 255 and one of 10.
    std::vector<uint8_t> runs;
    for (int i = 0; i < 10; ++i) runs.insert(runs.end(), {0xC5, 255});
    runs.insert(runs.end(), {0xC5, 10});
    // Chunk header: hold 2, start pixel 0, runs length 22 in two bytes, then the runs: 10 x 255 +
    // 10 = 2560 pixels.
    std::vector<uint8_t> frame = {2, 0, 0, static_cast<uint8_t>(runs.size()), 0};
    frame.insert(frame.end(), runs.begin(), runs.end());
    auto file = [&](std::vector<uint8_t> data) {
        // Wraps the bytes as a one-block file with a two-byte little-endian size.
        std::vector<uint8_t> f = {1, static_cast<uint8_t>(data.size()),
                                  static_cast<uint8_t>(data.size() >> 8)};
        f.insert(f.end(), data.begin(), data.end());
        return f;
    };
    ASSERT_EQ(ReadImg(file(frame)).Error, "");
    std::vector<uint8_t> overrun = frame;
    // The last byte is the final run's count: 2550 + 11 = 2561 pixels.
    overrun[5 + runs.size() - 1] = 11;  // one pixel too many
    EXPECT_EQ(ReadImg(file(overrun)).Error, "run past pixel 2559");
    std::vector<uint8_t> unended = frame;
    // With hold 0 the frame is not ended, so the reader looks for a further chunk header past the
    // block's end.
    unended[0] = 0;
    EXPECT_EQ(ReadImg(file(unended)).Error, "chunk header outside its block");
    std::vector<uint8_t> partial = frame;
    // 2550 + 9 = 2559, leaving pixel 2559 unpainted.
    partial[5 + runs.size() - 1] = 9;
    EXPECT_EQ(ReadImg(file(partial)).Error, "first frame leaves pixels unpainted");
}

TEST(DemoList, NamesExistingDemoFilesWithOneTimeOfDayAndCrLfLines) {
    const std::vector<uint8_t> bytes = ReadAll(kResources / "demo" / "demo.lst");
    const std::string text(bytes.begin(), bytes.end());
    ASSERT_FALSE(text.empty());
    std::vector<std::string> lines;
    // Every line, the last one included, must end in CR LF; a missing final CR LF fails the
    // assertion below.
    for (size_t at = 0; at < text.size();) {
        const size_t cr = text.find('\r', at);
        ASSERT_NE(cr, std::string::npos) << "every line ends at CR";
        ASSERT_LT(cr + 1, text.size());
        ASSERT_EQ(text[cr + 1], '\n');
        lines.push_back(text.substr(at, cr - at));
        at = cr + 2;
    }
    int timed = 0;
    std::set<std::string> kinds;
    for (std::string line : lines) {
        // Text after the last space must be a five-character time with ':' at index 2; exactly one
        // line may carry one.
        if (const size_t blank = line.rfind(' '); blank != std::string::npos) {
            const std::string time = line.substr(blank + 1);
            ASSERT_EQ(time.size(), 5u) << line;
            EXPECT_EQ(time[2], ':') << line;
            ++timed;
            line.resize(blank);
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(kResources / "demo" / line)) << line;
        // The last four characters of each name give its kind; the list must name exactly .img and
        // .avi files.
        kinds.insert(line.substr(line.size() - 4));
    }
    EXPECT_EQ(timed, 1);
    EXPECT_EQ(kinds, (std::set<std::string>{".img", ".avi"}));
}

TEST(DemoMovies, TheAviHasVideoAndSoundAndAllDemoFilesStaySmall) {
    const std::vector<uint8_t> avi = ReadAll(kResources / "demo" / "melody.avi");
    ASSERT_GT(avi.size(), 12u);
    // RIFF tag at bytes 0 to 3, form type at bytes 8 to 11.
    EXPECT_EQ(std::string(avi.begin(), avi.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(avi.begin() + 8, avi.begin() + 12), "AVI ");
    const std::string body(avi.begin(), avi.end());
    // A plain search anywhere in the file for the video and audio stream types.
    EXPECT_NE(body.find("vids"), std::string::npos);
    EXPECT_NE(body.find("auds"), std::string::npos);
    uintmax_t total = 0;
    // Only the demo folder's direct entries are summed; the total must stay under 2 MiB.
    for (const auto& entry : std::filesystem::directory_iterator(kResources / "demo"))
        total += entry.file_size();
    EXPECT_LT(total, 2u * 1024 * 1024);
}

}  // namespace
}  // namespace torvane
