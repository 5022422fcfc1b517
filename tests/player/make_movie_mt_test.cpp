// File > Make IMG movie's encode behind a progress dialog: the worker makes the movie while the
// window thread keeps running, Cancel stops it and leaves nothing behind, and a failure comes back
// as the line for the user.

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "player/MakeMovieDialog.h"
#include "tests/support/PictureFileWriter.h"
#include "tests/support/QtApplicationEnvironment.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

void WriteVideo(const std::string& path, int frames) {
    std::vector<test::TRgbPicture> pictures;
    for (int i = 0; i < frames; ++i)
        pictures.emplace_back(64, 40, static_cast<uint8_t>(i * 7), 100, static_cast<uint8_t>(i));
    test::WritePictureFile(path, {"rawvideo", AV_PIX_FMT_BGR24, {25, 1}, "avi"}, pictures);
}

class MakeMovieTest : public ::testing::Test {
  protected:
    TEncodeOptions Options(const std::string& input) const {
        TEncodeOptions options;
        options.Input = Folder.Prefix() + input;
        options.Output = Folder.Prefix() + "made.img";
        return options;
    }
    test::TScratchFolder Folder;
    QWidget Window;
};

TEST_F(MakeMovieTest, TheMovieIsMadeWhileTheWindowThreadRuns) {
    WriteVideo(Folder.Prefix() + "in.avi", 50);
    int ticksSeen = 0;
    QTimer windowWork;
    QObject::connect(&windowWork, &QTimer::timeout, [&] { ++ticksSeen; });
    windowWork.start(1);
    const TMakeOutcome outcome = MakeWithProgress(&Window, Options("in.avi"));
    ASSERT_EQ(outcome.Kind, TMakeOutcome::Made) << outcome.Message;
    EXPECT_EQ(outcome.Result.Ticks, 100);
    EXPECT_EQ(std::filesystem::file_size(Folder.Prefix() + "made.img"), outcome.Result.Bytes);
    EXPECT_GT(ticksSeen, 0) << "the window's events went on";
    // The made movie was checked at both rates; a slow colour change passes.
    ASSERT_TRUE(outcome.Verdict);
    ASSERT_EQ(outcome.Verdict->Made.size(), 2u);
    EXPECT_FALSE(outcome.Verdict->MadeFails);
    EXPECT_TRUE(MadeVerdictText(Options("in.avi"), *outcome.Verdict).contains("made.img passes"));
}

// A movie that flashes fails, and the text says so with what to do.
TEST_F(MakeMovieTest, AFlashingMovieIsReportedAsFailing) {
    std::vector<test::TRgbPicture> pictures;
    for (int i = 0; i < 50; ++i) {
        const uint8_t v = (i / 3) % 2 ? 255 : 0;  // about 4 flashes a second at 25 frames
        pictures.emplace_back(64, 40, v, v, v);
    }
    test::WritePictureFile(Folder.Prefix() + "flash.avi",
                           {"rawvideo", AV_PIX_FMT_BGR24, {25, 1}, "avi"}, pictures);
    const TMakeOutcome outcome = MakeWithProgress(&Window, Options("flash.avi"));
    ASSERT_EQ(outcome.Kind, TMakeOutcome::Made) << outcome.Message;
    ASSERT_TRUE(outcome.Verdict);
    EXPECT_TRUE(outcome.Verdict->MadeFails);
    EXPECT_EQ(outcome.Verdict->SourcePasses, std::optional<bool>(false));  // it was the source
    const QString text = MadeVerdictText(Options("flash.avi"), *outcome.Verdict);
    EXPECT_TRUE(text.contains("fails at 50 and 55.5")) << text.toStdString();
    EXPECT_TRUE(text.contains("no more than three times a second")) << text.toStdString();
}

TEST_F(MakeMovieTest, CancelStopsTheEncodeAndLeavesNothing) {
    WriteVideo(Folder.Prefix() + "in.avi", 1500);
    QTimer::singleShot(0, [&] {
        auto* progress = Window.findChild<QProgressDialog*>();
        ASSERT_NE(progress, nullptr);
        auto* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    const TMakeOutcome outcome = MakeWithProgress(&Window, Options("in.avi"));
    EXPECT_EQ(outcome.Kind, TMakeOutcome::Cancelled);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path()), {}), 1)
        << "only the input is there";
}

TEST_F(MakeMovieTest, AFailureComesBackAsTheLineForTheUser) {
    Folder.Write("text.avi", "no video here");
    const TMakeOutcome outcome = MakeWithProgress(&Window, Options("text.avi"));
    EXPECT_EQ(outcome.Kind, TMakeOutcome::Failed);
    EXPECT_NE(outcome.Message.find("not a video"), std::string::npos) << outcome.Message;
    EXPECT_FALSE(std::filesystem::exists(Folder.Prefix() + "made.img"));
}

}  // namespace
}  // namespace torvane
