// torvane-tool play as scripts use it: the closing lines of --av, and list files that cannot be
// read (reported, the movies named before them still play, no crash).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/AviWriter.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolRun.h"

namespace torvane {
namespace {

using test::TToolRun;

// Runs torvane-tool in `folder` with the arguments (plain names, no quoting needed).
TToolRun Tool(const std::filesystem::path& folder, const std::string& arguments) {
    // Stderr is sent to a file in the folder and read back into Err, so it stays apart from the
    // stdout that Out holds.
    const std::string err = (folder / "stderr.txt").string();
    // SDL_AUDIODRIVER=dummy selects SDL's dummy audio driver, so play can run where no sound
    // device exists.
    TToolRun run = test::RunCommand("cd " + folder.string() + " && SDL_AUDIODRIVER=dummy " +
                                    TORVANE_TOOL + " " + arguments + " 2>" + err);
    if (std::FILE* in = std::fopen(err.c_str(), "r")) {
        run.Err = test::ReadRest(in);
        std::fclose(in);
    }
    return run;
}

// The loop runs count + 1 times because its first rfind lands on the text's own final newline. For
// "a\nb\nc\n" with count 1, at goes from 6 to 5 to 3, and the result is "c\n". With fewer lines
// than asked, rfind returns npos and the whole text is returned.
std::string LastLines(const std::string& text, int count) {
    std::size_t at = text.size();
    for (int i = 0; i <= count && at != std::string::npos && at > 0; ++i)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

class ToolPlayTest : public ::testing::Test {
  protected:
    ToolPlayTest() {
        // Two frames of hold 1 each, built with different run codes.
        const test::TBytes movie = test::TImgBuilder()
                                       .Frame(1, 0, test::RunCodes(5, 64))
                                       .Frame(1, 0, test::RunCodes(6, 64))
                                       .Bytes();
        Folder.Write("a.img", std::string(movie.begin(), movie.end()));
    }
    test::TScratchFolder Folder;
};

TEST_F(ToolPlayTest, AvPrintsLeadAndLagAfterTheClosingLine) {
    test::TAviSpec spec;
    spec.Video.Frames = 25;
    spec.Audio = test::TAviAudioSpec{"pcm_s16le", 8000, 1, 8000};
    test::WriteAvi(Folder.Prefix() + "s.avi", spec);
    const TToolRun run = Tool(Folder.Path(), "play --av --ticks 60 s.avi");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::regex closing(
        "ticks 60 shown [0-9]+ missed [0-9]+ fails [0-9]+ skipped [0-9]+\n"
        "av lead_ms p50 [0-9.]+ p95 [0-9.]+ max [0-9.]+ lag_ms p50 -?[0-9.]+ p95 -?[0-9.]+ "
        "max -?[0-9.]+\n"
        "av samples ([0-9]+) lead ([0-9]+) lag ([0-9]+) silence_ms [0-9.]+ skipped_ms [0-9.]+\n");
    std::smatch match;
    // regex_match has to cover the whole tail, so any line printed after the three closing lines
    // makes the match fail.
    const std::string tail = LastLines(run.Out, 3);
    ASSERT_TRUE(std::regex_match(tail, match, closing)) << tail;
    EXPECT_GT(std::stol(match[1]), 0) << "the ticks of the AVI movie are measured";
    // Every sample counted is either lead or lag, with none left over and none counted twice.
    EXPECT_EQ(std::stol(match[1]), std::stol(match[2]) + std::stol(match[3]));
    // rfind with start position 0 acts as a starts-with test on Out.
    EXPECT_EQ(run.Out.rfind("shown 1 1 2\n", 0), 0u) << "the frame lines come first, unchanged";
}

TEST_F(ToolPlayTest, WithoutAvTheClosingLineIsLast) {
    const TToolRun run = Tool(Folder.Path(), "play --ticks 20 a.img");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Without --av, only the ticks line is allowed to be last, with no av lines after it.
    EXPECT_TRUE(std::regex_match(
        LastLines(run.Out, 1),
        std::regex("ticks 20 shown [0-9]+ missed [0-9]+ fails [0-9]+ skipped [0-9]+\n")))
        << run.Out;
}

// A list file whose reading fails even for root: /proc/self/mem cannot be read from its start.
// A list without read permission fails the same way for other users.
TEST_F(ToolPlayTest, AListThatCannotBeReadIsReportedAndWhatCameBeforeItPlays) {
    // The link resolves inside the tool's own process, so the tool reads its own memory file.
    std::filesystem::create_symlink("/proc/self/mem", Folder.Path() / "mem.lst");
    std::vector<std::string> lists = {"mem.lst"};
    // Root is not stopped by permission bits, so the locked list is only tried for other users.
    if (::geteuid() != 0) {
        Folder.Write("locked.lst", "a.img\n");
        ::chmod((Folder.Path() / "locked.lst").c_str(), 0);
        lists.push_back("locked.lst");
    }
    for (const std::string& list : lists) {
        SCOPED_TRACE(list);
        const TToolRun alone = Tool(Folder.Path(), "play --ticks 10 " + list);
        // The list is the only argument, so nothing is left to play.
        EXPECT_EQ(alone.Status, 2) << "nothing to play, and no crash";
        EXPECT_NE(alone.Err.find("I/O error reading " + list), std::string::npos) << alone.Err;

        const TToolRun after = Tool(Folder.Path(), "play --ticks 20 a.img " + list);
        // The movie named before the list still plays, so the run succeeds while stderr reports
        // the list.
        EXPECT_EQ(after.Status, 0);
        EXPECT_NE(after.Err.find("I/O error reading " + list), std::string::npos) << after.Err;
        EXPECT_EQ(after.Out.rfind("shown 1 1 1\n", 0), 0u) << after.Out;
    }
}

}  // namespace
}  // namespace torvane
