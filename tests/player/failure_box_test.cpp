// The window's boxes for the engine's failures, as Qt shows them (offscreen): the title says what
// happened, the text names the file and gives the reason, the code stands only in the detail. A
// movie that fails while the show plays on opens its box without holding the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/QtMessageBox.h"
#include "player/StretchWindow.h"
#include "resources/Books.h"
#include "tests/player/WindowTest.h"
#include "tests/support/BoxDismisser.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/ManualTimerService.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

using test::TBoxDismisser;
using test::TSeenBox;

class FailureBoxTest : public ::testing::Test {
  protected:
    FailureBoxTest() {
        qputenv("SDL_AUDIODRIVER", "dummy");
        SetMessageBoxService(&Boxes);
        Window = std::make_unique<TStretchWindow>(TStretchWindowSetup{&Timers, BooksResource()});
        Window->show();
        QCoreApplication::processEvents();
    }
    ~FailureBoxTest() override {
        Window.reset();
        Boxes.Shutdown();
        SetMessageBoxService(nullptr);
    }

    std::string Write(const std::string& name, const std::string& bytes) {
        Folder.Write(name, bytes);
        return Folder.Prefix() + name;
    }
    std::string Movie(const std::string& name, int frames) {
        test::TImgBuilder builder;
        builder.Block();
        for (int i = 0; i < frames; ++i) builder.Frame(1, 0, test::RunCodes(3, 64 * 40));
        const test::TBytes bytes = builder.Bytes();
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }

    test::TScratchFolder Folder;
    test::TManualTimerService Timers;
    TQtMessageBox Boxes;
    std::unique_ptr<TStretchWindow> Window;
};

TEST_F(FailureBoxTest, ABadMovieOpenedByTheUserShowsABoxTitledForWhatHappened) {
    const std::string notes = Write("notes.img", "Torvane notes: plain text.\n");
    TBoxDismisser dismisser;
    EXPECT_FALSE(Window->OpenMovie(notes, 3));  // returns once the box is dismissed
    ASSERT_EQ(dismisser.Seen.size(), 1u);
    const TSeenBox& box = dismisser.Seen[0];
    EXPECT_EQ(box.Title, "Bad IMG file");
    EXPECT_EQ(box.Text, "Cannot play " + notes +
                            ".\nThe file ends before a block's data does: it is cut short or not "
                            "an IMG movie.");
    EXPECT_EQ(box.Detail, "Error #10");
    EXPECT_EQ(box.Icon, QMessageBox::Critical);
}

TEST_F(FailureBoxTest, AMovieGoneWhileTheShowPlaysShowsItsBoxAndTheShowGoesOn) {
    // first.img outlasts the ring: the reader reaches gone.img only as the ticks go on.
    const std::string first = Movie("first.img", 60);
    const std::string gone = Movie("gone.img", 2);
    Window->DropFiles({first, gone});
    ASSERT_TRUE(test::WaitFor([&] { return Window->Engine()->OnShow().Count == 2; }));
    std::filesystem::remove(gone);
    TBoxDismisser dismisser;
    // The ticks go on until the reader has met gone.img, however slowly it reads.
    ASSERT_TRUE(test::WaitFor([&] {
        Timers.Tick();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return !dismisser.Seen.empty();
    }));
    const TSeenBox& box = dismisser.Seen[0];
    EXPECT_EQ(box.Title, "Cannot open movie");
    EXPECT_EQ(box.Text, "Cannot open " + gone + ".\nThe file does not exist.");
    EXPECT_EQ(box.Detail, "Error #1");
    EXPECT_NE(Window->Engine()->State(), TPlayState::Idle) << "first.img plays on";
    // Reported once, though the reader passes gone.img over on every round.
    for (int i = 0; i < 20; ++i) {
        Timers.Tick();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(dismisser.Seen.size(), 1u);
}

}  // namespace
}  // namespace torvane
