// File > Export video's job: the export runs on its own thread while the caller polls it; a
// cancel ends it early and leaves no file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "player/ExportJob.h"
#include "tests/support/DibBuilder.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/QtApplicationEnvironment.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

class ExportJobTest : public ::testing::Test {
  protected:
    ExportJobTest() : Books(test::BuildBooks(320, 200, 168, 30, 1, {{0, 0, 0}, {0, 0, 200}})) {
        const test::TBytes movie =
            test::TImgBuilder().Block().Frame(3, 0, test::RunCodes(12, 2560)).Bytes();
        Folder.Write("one.img", std::string(movie.begin(), movie.end()));
        Settings.Names = {Folder.Prefix() + "one.img"};
        Settings.Output = Folder.Prefix() + "out.gif";
        Settings.Scale = 1;
    }
    // Polls as the window does until the job has ended.
    static void PollUntilFinished(const TExportJob& job) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!job.Finished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(job.Finished());
    }
    int Files() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Folder.Path())) {
            (void)entry;
            ++count;
        }
        return count;
    }

    test::TScratchFolder Folder;
    std::vector<uint8_t> Books;
    TExportSettings Settings;
};

TEST_F(ExportJobTest, ExportsOnItsOwnThread) {
    Settings.Passes = 4;
    TExportJob job(Settings, Books);
    job.Start();
    PollUntilFinished(job);
    job.Wait();
    ASSERT_TRUE(job.Result()) << job.Error();
    EXPECT_EQ(job.Result()->Frames, 12);
    EXPECT_EQ(job.Frames(), 12);
    EXPECT_DOUBLE_EQ(job.Fraction(), 1.0);
    EXPECT_TRUE(std::filesystem::exists(Settings.Output));
}

TEST_F(ExportJobTest, CancelLeavesNoFile) {
    Settings.Seconds = 3600;  // far longer than the test waits
    TExportJob job(Settings, Books);
    job.Start();
    while (job.Frames() < 10 && !job.Finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job.Cancel();
    PollUntilFinished(job);
    job.Wait();
    EXPECT_FALSE(job.Result());
    EXPECT_EQ(job.Error(), "");
    EXPECT_EQ(Files(), 1);  // one.img alone
}

TEST_F(ExportJobTest, FailureIsReportedWithoutAFile) {
    Settings.Names = {Folder.Prefix() + "missing.img"};
    TExportJob job(Settings, Books);
    job.Start();
    PollUntilFinished(job);
    job.Wait();
    EXPECT_FALSE(job.Result());
    EXPECT_NE(job.Error().find("no movie found"), std::string::npos) << job.Error();
    EXPECT_EQ(Files(), 1);
}

}  // namespace
}  // namespace torvane
