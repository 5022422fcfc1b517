// torvane-tool frames on AVI files as ordinary encoders write them, and on names that are not
// movies.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/support/AviWriter.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolRun.h"

namespace torvane {
namespace {

using test::RunCommand;
using test::TToolRun;

// The tool must answer; a hang fails the test instead of stalling the suite.
TToolRun Tool(const std::string& arguments) {
    // The coreutils timeout ends the tool after 60 seconds, so a blocked open shows up as a
    // nonzero status. Stderr is discarded, so Out holds only the tool's stdout.
    return RunCommand("timeout 60 " + std::string(TORVANE_TOOL) + " " + arguments + " 2>/dev/null");
}

TEST(ToolFramesAvi, EveryFrameOfAMovieWithBFramesHasItsPicture) {
    test::TScratchFolder folder;
    for (const char* codec : {"mpeg4", "libx264"}) {
        SCOPED_TRACE(codec);
        test::TAviSpec spec;
        spec.Video.Codec = codec;
        spec.Video.PixelFormat = AV_PIX_FMT_YUV420P;
        spec.Video.Width = 32;
        spec.Video.Height = 16;
        spec.Video.Frames = 20;
        spec.Video.GreyRamp = true;
        // The mpeg4 movie may hold up to two B-frames, so the tool has to bring frames stored out
        // of display order back into display order.
        spec.Video.MaxBFrames = std::string(codec) == "mpeg4" ? 2 : -1;
        const std::string path = folder.Prefix() + codec + ".avi";
        test::WriteAvi(path, spec);
        const TToolRun run = Tool("frames " + path);
        ASSERT_EQ(run.Status, 0);
        std::istringstream lines(run.Out);
        std::string line;
        std::set<std::string> crcs;
        int count = 0;
        while (std::getline(lines, line)) {
            ++count;
            const std::string start = "frame " + std::to_string(count) + " hold 2 flags " +
                                      (count == 20 ? "28" : "20") + " picture 32x16x24 crc ";
            ASSERT_EQ(line.substr(0, start.size()), start) << line;
            // The eight characters after the prefix are the picture's crc. The set keeps each
            // distinct value once, so frames with equal pictures collapse into one entry.
            crcs.insert(line.substr(start.size(), 8));
        }
        EXPECT_EQ(count, 20);
        // Twenty frames must give exactly thirteen distinct crcs, so a picture that comes out
        // wrong shows up as an extra or missing value.
        EXPECT_EQ(crcs.size(), 13u) << "the thirteen grey levels of the ramp";
    }
}

TEST(ToolFramesAvi, NamedPipesAreRefusedAtOnce) {
    test::TScratchFolder folder;
    for (const char* name : {"x.avi", "x.img"}) {
        // Both names are FIFOs with no writer, so an open that waited for one would block until
        // the timeout in Tool ended it.
        ASSERT_EQ(::mkfifo((folder.Prefix() + name).c_str(), 0600), 0);
    }
    // The .avi name and the .img name report different error codes.
    EXPECT_EQ(Tool("frames " + folder.Prefix() + "x.avi").Out, "error -22\n");
    EXPECT_EQ(Tool("frames " + folder.Prefix() + "x.img").Out, "error 1\n");
    // A refused file still exits with status 2, as the frames tests expect for every error.
    EXPECT_EQ(Tool("frames " + folder.Prefix() + "x.avi").Status, 2);
}

}  // namespace
}  // namespace torvane
