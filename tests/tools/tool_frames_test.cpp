/*
 * Checks torvane-tool's frames and info subcommands on IMG movies that TImgBuilder assembles in
 * memory and TTempFile writes out. Each test runs the tool through the shell with stderr discarded
 * and compares stdout exactly. Frame lines, hex pixel rows, info totals and error lines are
 * checked against text traced by hand from the fixture's three frames.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/ImgBuilder.h"
#include "tests/tools/ToolRun.h"

namespace torvane {
namespace {

using test::RunCodes;
using test::RunCommand;
using test::TImgBuilder;
using test::TTempFile;
using test::TToolRun;

// Runs torvane-tool with the arguments (no shell quoting needed: test paths are plain).
TToolRun Tool(const std::string& arguments) {
    return RunCommand(std::string(TORVANE_TOOL) + " " + arguments + " 2>/dev/null");
}

// Two blocks: frames with hold 2 and 3, then 5.
class ToolFramesTest : public ::testing::Test {
  protected:
    // The two Frame calls before Block() make up block 1 and the last one makes up block 2, which
    // is why info reports 2 frames and then 1. The holds 2, 3 and 5 add up to its 10 ticks.
    TTempFile Movie{TImgBuilder()
                        .Frame(2, 0, RunCodes(63, 2))
                        .Frame(3, 64, RunCodes(5, 1))
                        .Block()
                        .Frame(5, 2559, RunCodes(1, 200))
                        .Bytes()};
};

TEST_F(ToolFramesTest, FramesOfOnePassAndOfACount) {
    const TToolRun pass = Tool("frames " + Movie.Path());
    EXPECT_EQ(pass.Status, 0);
    // In a single pass the final frame prints frame 0 and flags 12, while the others print their
    // number and flags 4.
    EXPECT_EQ(pass.Out,
              "frame 1 hold 2 flags 4\nframe 2 hold 3 flags 4\nframe 0 hold 5 flags 12\n");

    // With --max-blocks 1 only block 1 is played, so --count 4 walks its two frames twice. The
    // second frame of each round then prints as the final one, with frame 0 and flags 12.
    const TToolRun counted =
        Tool("frames --count 4 --no-buffering --rate 55 --max-blocks 1 " + Movie.Path());
    EXPECT_EQ(counted.Status, 0);
    EXPECT_EQ(counted.Out,
              "frame 1 hold 2 flags 4\nframe 0 hold 3 flags 12\n"
              "frame 1 hold 2 flags 4\nframe 0 hold 3 flags 12\n");
}

TEST_F(ToolFramesTest, PixelsAreRowsTopFirstInHex) {
    const TToolRun run = Tool("frames --pixels --count 2 " + Movie.Path());
    ASSERT_EQ(run.Status, 0);
    // Each row is 64 bytes, or 128 hex digits. Row 0 of both frames is ffff followed by 62 bytes
    // of 0c.
    std::string row0 = "ffff" + std::string(124, '0');
    for (std::size_t i = 4; i < row0.size(); i += 2) row0.replace(i, 2, "0c");
    // Row 1 is the only row where the two frames differ: frame 2 starts it with c5, while frame 1
    // has all 0c there.
    std::string row1 = "c5" + std::string(126, '0');
    for (std::size_t i = 2; i < row1.size(); i += 2) row1.replace(i, 2, "0c");
    std::string other;
    for (int i = 0; i < 64; ++i) other += "0c";
    std::string expected = "frame 1 hold 2 flags 4\n" + row0 + "\n" + other + "\n";
    // Rows 2 through 39 are plain 0c, which gives each frame 40 rows.
    for (int r = 2; r < 40; ++r) expected += other + "\n";
    expected += "frame 2 hold 3 flags 4\n" + row0 + "\n" + row1 + "\n";
    for (int r = 2; r < 40; ++r) expected += other + "\n";
    EXPECT_EQ(run.Out, expected);
}

TEST_F(ToolFramesTest, ErrorsPrintTheCodeAndExitWith2) {
    struct TCase {
        std::string Arguments;
        std::string Out;
    };
    // Two frames in block 1, and block 2 missing: the second frame is dropped by the failing
    // change to block 2.
    TTempFile missingBlock(
        TImgBuilder().Frame(1, 0, RunCodes(1, 1)).Frame(1, 1, RunCodes(1, 1)).CountByte(2).Bytes());
    const TCase cases[] = {
        {"frames /nonexistent/movie.img", "error 1\n"},
        {"frames " + missingBlock.Path(), "frame 1 hold 1 flags 4\nerror 7\n"},
        {"frames --no-buffering " + missingBlock.Path(), "error 7\n"},
        {"info " + missingBlock.Path(), "error 7\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const TToolRun run = Tool(c.Arguments);
        // Every case exits with status 2 whatever code it prints, including the one that printed a
        // frame first.
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, c.Out);
    }
}

TEST_F(ToolFramesTest, InfoGivesBlocksFramesAndDurations) {
    const TToolRun run = Tool("info " + Movie.Path());
    EXPECT_EQ(run.Status, 0);
    // 10 ticks at 50 per second give 0.200 s, and 10 / 55.5 rounds to 0.180 s.
    EXPECT_EQ(run.Out,
              "blocks 2\n"
              "block 1 size 12 frames 2\n"
              "block 2 size 7 frames 1\n"
              "frames 3\n"
              "ticks 10\n"
              "duration 50 0.200 s\n"
              "duration 55.5 0.180 s\n");
}

}  // namespace
}  // namespace torvane
