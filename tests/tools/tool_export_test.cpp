// torvane-tool export as scripts use it: the closing line on stdout, and bad input refused with one
// line on stderr, status 2 and no file.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/ImgBuilder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolRun.h"

namespace torvane {
namespace {

using test::TToolRun;

TToolRun Export(const std::filesystem::path& folder, const std::string& arguments) {
    const std::string err = (folder / "stderr.txt").string();
    // The time limit only ends a run that hangs; a refusal comes long before.
    TToolRun run = test::RunCommand("cd " + folder.string() + " && timeout 300 " + TORVANE_TOOL +
                                    " export " + arguments + " 2>" + err);
    if (std::FILE* in = std::fopen(err.c_str(), "r")) {
        run.Err = test::ReadRest(in);
        std::fclose(in);
    }
    std::filesystem::remove(err);
    return run;
}

class ToolExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test::RunCommand(std::string(TORVANE_TOOL) + " 2>&1").Out.find("export") ==
            std::string::npos)
            GTEST_SKIP() << "built without the GUI: no export";
        const test::TBytes movie =
            test::TImgBuilder().Block().Frame(2, 0, test::RunCodes(9, 2560)).Bytes();
        Folder.Write("one.img", std::string(movie.begin(), movie.end()));
        // A good first block, then a second block cut short.
        test::TImgBuilder cut;
        cut.Block();
        for (int i = 0; i < 20; ++i) cut.Frame(50, 0, test::RunCodes(i % 64, 2560));
        cut.Block().Frame(1, 0, test::RunCodes(1, 2560));
        test::TBytes bytes = cut.Bytes();
        bytes.resize(bytes.size() - 10);
        Folder.Write("cut.img", std::string(bytes.begin(), bytes.end()));
    }
    test::TScratchFolder Folder;
};

TEST_F(ToolExportTest, PrintsTheClosingLine) {
    const TToolRun run = Export(Folder.Path(), "--panel --rate 55 --seconds 0.5 one.img -o a.gif");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "frames 28 seconds 0.504 size 512x320 video gif audio none\n");
    EXPECT_TRUE(std::filesystem::exists(Folder.Path() / "a.gif"));
}

TEST_F(ToolExportTest, RefusesBadInputWithOneLineAndNoFile) {
    const char* cases[] = {
        "one.img -o a.mov",            // no such kind of file
        "--rate 60 one.img -o a.gif",  // no such rate
        "--passes 2 --seconds 1 one.img -o a.gif",
        "missing.img -o a.gif",
        "one.img",  // no output
        // Cut short after the part exported: the whole file is read first.
        "--seconds 0.5 cut.img -o a.gif",
    };
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        const TToolRun run = Export(Folder.Path(), arguments);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, "");
        ASSERT_FALSE(run.Err.empty());
        EXPECT_EQ(run.Err.rfind("torvane-tool export: ", 0), 0u) << run.Err;
        EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;  // one line
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Folder.Path())) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 2);  // one.img and cut.img alone
    }
}

}  // namespace
}  // namespace torvane
