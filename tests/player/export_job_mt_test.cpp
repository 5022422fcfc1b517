// File > Export video's job: the export runs on a worker thread behind the progress dialog while
// the window thread goes on; Cancel ends it early and leaves no file; a failure comes back as its
// text.

#include <gtest/gtest.h>

#include <filesystem>

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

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
    QWidget Window;
};

TEST_F(ExportJobTest, ExportsWhileTheWindowThreadRuns) {
    Settings.Passes = 4;
    int ticksSeen = 0;
    QTimer windowWork;
    QObject::connect(&windowWork, &QTimer::timeout, [&] { ++ticksSeen; });
    windowWork.start(1);
    const TExportOutcome outcome = ExportWithProgress(&Window, Settings, Books);
    ASSERT_TRUE(outcome.Result) << outcome.Error;
    EXPECT_EQ(outcome.Result->Frames, 12);
    EXPECT_FALSE(outcome.Cancelled);
    EXPECT_TRUE(std::filesystem::exists(Settings.Output));
    EXPECT_GT(ticksSeen, 0) << "the window's events went on";
}

TEST_F(ExportJobTest, CancelLeavesNoFile) {
    Settings.Seconds = 3600;  // far longer than the test waits
    // Cancel as the user does, once the dialog counts frames.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* progress = Window.findChild<QProgressDialog*>();
        if (!progress || !progress->labelText().contains("frames")) return;
        progress->findChild<QPushButton*>()->click();
        user.stop();
    });
    user.start(20);
    const TExportOutcome outcome = ExportWithProgress(&Window, Settings, Books);
    EXPECT_FALSE(outcome.Result);
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(Files(), 1);  // one.img alone
}

TEST_F(ExportJobTest, FailureIsReportedWithoutAFile) {
    Settings.Names = {Folder.Prefix() + "missing.img"};
    const TExportOutcome outcome = ExportWithProgress(&Window, Settings, Books);
    EXPECT_FALSE(outcome.Result);
    EXPECT_FALSE(outcome.Cancelled);
    EXPECT_NE(outcome.Error.find("no movie found"), std::string::npos) << outcome.Error;
    EXPECT_EQ(Files(), 1);
}

}  // namespace
}  // namespace torvane
