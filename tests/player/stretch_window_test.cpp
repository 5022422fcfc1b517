// The player window on the real engine with timers that tick only on request: construction, the
// caption, every command of the table with its check marks and the edge cases that matter, the key
// table acting from the player window and from the statistic window, the messages of the tick,
// and a frame of a known IMG movie drawn into the window's surface.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>

#include "engine/AudioPlayWave.h"
#include "logs/LogBook.h"
#include "logs/statwin/StatisticWindow.h"
#include "platform/Clock.h"
#include "platform/WindowMessages.h"
#include "player/LogbookWindow.h"
#include "player/StretchWindow.h"
#include "resources/StringTable.h"
#include "sequence/RollsOrderLFN.h"
#include "tests/player/WindowTest.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

using test::RunCodes;
using test::TImgBuilder;
using test::WaitFor;

class StretchWindowTest : public test::WindowTest {
  protected:
    // An IMG movie of one block: full-panel frames of the colour codes, each with its hold count.
    std::string Movie(const std::string& name,
                      const std::vector<std::pair<uint8_t, uint8_t>>& frames) {
        TImgBuilder builder;
        builder.Block();
        for (auto [colour, hold] : frames) builder.Frame(hold, 0, RunCodes(colour, 64 * 40));
        const auto bytes = builder.Bytes();
        Folder.Write(name,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return Folder.Prefix() + name;
    }
    // A movie longer than the ring holds, so that the reader does not move on by itself.
    std::string LongMovie(const std::string& name, uint8_t colour) {
        return Movie(name, std::vector<std::pair<uint8_t, uint8_t>>(60, {colour, 2}));
    }
    // Opens the movies like a drop and waits until the reader has queued frames.
    void Play(const std::vector<std::string>& names, int queued = 2) {
        Window->DropFiles(names);
        ASSERT_TRUE(WaitFor([&] { return Ring().QueueCount >= queued; }));
    }
    void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(target, &event);
    }
};

TEST_F(StretchWindowTest, ConstructionGivesAnIdleWindowAtItsDefaultSize) {
    EXPECT_EQ(Caption(), "Torvane Player");
    EXPECT_EQ(Window->Presenter().CurrentSlot.load(), -1);
    EXPECT_TRUE(Window->Presenter().StretchToWindow);
    EXPECT_TRUE(Window->Presenter().ShowBackground);
    EXPECT_FALSE(Window->Presenter().PaletteDevice);  // the offscreen screen has true colour
    EXPECT_EQ(Engine().MovieKind(), rkNone);
    EXPECT_EQ(Timers.LiveTimers(), 0);  // no timer before a movie plays
    // The offscreen screen is 800 x 600: the picture at scale 2.
    EXPECT_EQ(Window->View().size(), QSize(640, 400));
    EXPECT_TRUE(Window->HasDefaultSize());
    EXPECT_FALSE(Window->ScreenSaverSuppressed());
}

TEST(Caption, NameStateAndContactLine) {
    const std::string contact = strings::ContactLine;
    EXPECT_EQ(TStretchWindow::CaptionText(nullptr, 0), contact + " [play]");
    EXPECT_EQ(TStretchWindow::CaptionText(nullptr, -1), contact + " [pause]");
    const std::string name = "/movies/roof/ball.img";
    EXPECT_EQ(TStretchWindow::CaptionText(&name, 5), "ball.img [play]");
    const std::string bare = "plasma.img";
    EXPECT_EQ(TStretchWindow::CaptionText(&bare, -7), "plasma.img [pause]");
    const std::string empty;
    EXPECT_EQ(TStretchWindow::CaptionText(&empty, 0), " [play]");
    const std::string longName = "/x/" + std::string(200, 'a') + ".img";
    const std::string cut = TStretchWindow::CaptionText(&longName, 0);
    EXPECT_EQ(cut.size(), 127u);
    EXPECT_EQ(cut, std::string(127, 'a'));
}

TEST_F(StretchWindowTest, PauseViewTogglesMarkPauseAndStateWord) {
    Window->DispatchCommand(cmPauseView);
    EXPECT_TRUE(Checked(cmPauseView));
    EXPECT_TRUE(Engine().IsPaused());
    EXPECT_EQ(Caption(), std::string(strings::ContactLine) + " [pause]");  // empty sequence
    Window->DispatchCommand(cmPauseView);
    EXPECT_FALSE(Checked(cmPauseView));
    EXPECT_FALSE(Engine().IsPaused());
    EXPECT_EQ(Caption(), std::string(strings::ContactLine) + " [play]");
}

// A drawing error pauses playback from the timer thread at any moment. Pause view flips the state
// in one step: a pause that lands while the command runs (here: while it sets the check mark)
// must not turn the user's pause into play.
TEST_F(StretchWindowTest, PauseViewIsOneFlipAgainstAPauseFromAnotherThread) {
    QAction* item = Window->Menu().Action(cmPauseView);
    ASSERT_NE(item, nullptr);
    QObject::connect(item, &QAction::changed, [this] { Window->PauseForError(); });
    Window->DispatchCommand(cmPauseView);
    EXPECT_TRUE(Engine().IsPaused());
    EXPECT_TRUE(Checked(cmPauseView));
    EXPECT_EQ(Caption(), std::string(strings::ContactLine) + " [pause]");
}

TEST_F(StretchWindowTest, OptionCommandsFlipTheirOptionAndMark) {
    Window->DispatchCommand(cmStretchToWindow);
    EXPECT_FALSE(Window->Presenter().StretchToWindow);
    EXPECT_FALSE(Checked(cmStretchToWindow));
    Window->DispatchCommand(cmStretchToWindow);
    EXPECT_TRUE(Window->Presenter().StretchToWindow);
    EXPECT_TRUE(Checked(cmStretchToWindow));

    Window->DispatchCommand(cmReplaceOnOpen);
    EXPECT_FALSE(Checked(cmReplaceOnOpen));
    EXPECT_FALSE(Engine().ReplaceOnOpen());
    Window->DispatchCommand(cmForward);  // Backward on, the item loses its mark
    EXPECT_TRUE(Engine().IsBackward());
    EXPECT_FALSE(Checked(cmForward));
    Window->DispatchCommand(cmForward);
    EXPECT_FALSE(Engine().IsBackward());
    EXPECT_TRUE(Checked(cmForward));

    Window->DispatchCommand(cmSleepWhenIdle);
    EXPECT_FALSE(Window->SleepWhenIdle);
    EXPECT_FALSE(Checked(cmSleepWhenIdle));

    Window->DispatchCommand(cmAlwaysOnTop);
    EXPECT_TRUE(Window->AlwaysOnTop);
    EXPECT_TRUE(Checked(cmAlwaysOnTop));
    EXPECT_TRUE(Window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(Window->isVisible());
    Window->DispatchCommand(cmAlwaysOnTop);
    EXPECT_FALSE(Window->windowFlags() & Qt::WindowStaysOnTopHint);

    Window->DispatchCommand(cmGammaCorrection);  // on at start
    EXPECT_FALSE(Checked(cmGammaCorrection));
    Window->DispatchCommand(cmFileBuffering);
    EXPECT_FALSE(Checked(cmFileBuffering));
    Window->DispatchCommand(cmFileBuffering);
    EXPECT_TRUE(Checked(cmFileBuffering));
    EXPECT_FALSE(Checked(cmGammaCorrection));  // buffering leaves gamma alone
}

TEST_F(StretchWindowTest, BackgroundOffAtTheDefaultSizeTakesTheNewDefaultSize) {
    Window->DispatchCommand(cmBackgroundPicture);
    EXPECT_FALSE(Window->Presenter().ShowBackground);
    EXPECT_FALSE(Checked(cmBackgroundPicture));
    QCoreApplication::processEvents();
    EXPECT_EQ(Window->View().size(), QSize(267, 167));  // 800 x 600 without the background
    // Away from the default size the size stays.
    Window->resize(500, 300);
    QCoreApplication::processEvents();
    Window->DispatchCommand(cmBackgroundPicture);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Window->Presenter().ShowBackground);
    EXPECT_EQ(Window->size(), QSize(500, 300));
    Window->DispatchCommand(cmDefaultSize);
    QCoreApplication::processEvents();
    EXPECT_EQ(Window->View().size(), QSize(640, 400));
}

TEST_F(StretchWindowTest, CommandsWithoutHandlerDoNothing) {
    const QString caption = Window->windowTitle();
    std::vector<bool> marks;
    for (int c = 101; c <= 127; ++c) marks.push_back(Checked(c));
    for (int command : {100, 128, 140, 150}) EXPECT_TRUE(Window->DispatchCommand(command));
    for (int command : {99, 151, 0x3065}) EXPECT_FALSE(Window->DispatchCommand(command));
    std::vector<bool> after;
    for (int c = 101; c <= 127; ++c) after.push_back(Checked(c));
    EXPECT_EQ(after, marks);
    EXPECT_EQ(Window->windowTitle(), caption);
    EXPECT_FALSE(Engine().IsPaused());
    EXPECT_TRUE(Boxes.Boxes().empty());
}

TEST_F(StretchWindowTest, AboutShowsNameVersionAndDescription) {
    Window->DispatchCommand(cmAbout);
    ASSERT_EQ(Boxes.Boxes().size(), 1u);
    EXPECT_EQ(Boxes.Boxes()[0].Caption, "About Torvane Player");
    EXPECT_NE(Boxes.Boxes()[0].Text.find("Torvane Player"), std::string::npos);
    EXPECT_NE(Boxes.Boxes()[0].Text.find("0.1.0"), std::string::npos);
}

TEST_F(StretchWindowTest, EscapeRestoresTheDefaultSizeThenCloses) {
    Window->resize(300, 200);
    QCoreApplication::processEvents();
    Window->DispatchCommand(cmEscape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Window->HasDefaultSize());
    EXPECT_TRUE(Window->isVisible());
    Window->DispatchCommand(cmEscape);
    EXPECT_FALSE(Window->isVisible());
}

TEST_F(StretchWindowTest, EscapeOnAMaximisedWindowRestoresIt) {
    Window->showMaximized();
    QCoreApplication::processEvents();
    if (Window->HasDefaultWidth()) GTEST_SKIP() << "the platform keeps the size when maximising";
    Window->DispatchCommand(cmEscape);
    WaitFor([&] { return !Window->isMaximized(); });
    EXPECT_FALSE(Window->isMaximized());
    EXPECT_TRUE(Window->isVisible());
}

TEST_F(StretchWindowTest, ShiftEscapeMinimisesWithoutChangingOptions) {
    Key(&Window->View(), Qt::Key_Escape, Qt::ShiftModifier);
    WaitFor([&] { return (Window->windowState() & Qt::WindowMinimized) != 0; });
    EXPECT_TRUE(Window->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(Checked(cmBackgroundPicture));
    EXPECT_FALSE(Engine().IsPaused());
}

TEST_F(StretchWindowTest, StatisticTwiceKeepsOneWindow) {
    Window->DispatchCommand(cmStatistic);
    TStatisticWindow* first = TStatisticWindow::Instance();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(static_cast<bool>(first->Statistics));
    EXPECT_EQ(first->Statistics().QueueCount, Engine().Statistics().QueueCount);
    EXPECT_TRUE(first->isVisible());
    first->close();
    EXPECT_FALSE(first->isVisible());
    Window->DispatchCommand(cmStatistic);
    EXPECT_EQ(TStatisticWindow::Instance(), first);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(StretchWindowTest, TickMessagesReachTheStatisticWindow) {
    Window->DispatchCommand(cmStatistic);
    TStatisticWindow* statistic = TStatisticWindow::Instance();
    statistic->Command(cmStatManual);
    Window->HandleMessage({WM_FRAMETICK, 1, 0});
    Window->HandleMessage({WM_FRAMETICK, 0, 0});  // a miss: not counted here
    Window->HandleMessage({WM_FRAMEREADY, 1, -1});
    EXPECT_EQ(statistic->Ticks(), 2);
}

TEST_F(StretchWindowTest, LoggingAndTheLogbookWindow) {
    test::TCurrentDirectory here(Folder.Path());
    Window->DispatchCommand(cmWriteLog);
    EXPECT_TRUE(Checked(cmWriteLog));
    ASSERT_TRUE(TBufferIOTestAccess::LogBook(Engine()).IsOpen());
    const std::string file =
        (Folder.Path() / TBufferIOTestAccess::LogBook(Engine()).FileName()).string();
    TBufferIOTestAccess::LogBook(Engine()).WriteText("first record");
    TBufferIOTestAccess::LogBook(Engine()).WriteLineEnd();
    Window->DispatchCommand(cmLogbook);
    ASSERT_NE(Window->Logbook(), nullptr);
    EXPECT_TRUE(Window->Logbook()->isVisible());
    EXPECT_TRUE(Window->Logbook()->isReadOnly());
    EXPECT_EQ(Window->Logbook()->ShownFile(), file);
    EXPECT_EQ(Window->Logbook()->toPlainText().toStdString(), "first record\n");
    TBufferIOTestAccess::LogBook(Engine()).WriteText("second record");
    TBufferIOTestAccess::LogBook(Engine()).WriteLineEnd();
    Window->Logbook()->Follow();
    EXPECT_EQ(Window->Logbook()->toPlainText().toStdString(), "first record\nsecond record\n");
    Window->DispatchCommand(cmWriteLog);
    EXPECT_FALSE(Checked(cmWriteLog));
    EXPECT_FALSE(TBufferIOTestAccess::LogBook(Engine()).IsOpen());
}

TEST_F(StretchWindowTest, DroppedMoviesPlayAndNameTheCaption) {
    const std::string red = Movie("red.img", {{3, 2}, {3, 2}, {3, 2}});
    const std::string green = Movie("green.img", {{12, 2}, {12, 2}});
    Play({red, green});
    EXPECT_EQ(Engine().MovieKind(), rkIMG);
    EXPECT_EQ(Caption(), "red.img [play]");
    EXPECT_EQ(Timers.Periods(), std::vector<unsigned>{20});
    EXPECT_TRUE(Window->ScreenSaverSuppressed());
    Window->DispatchCommand(cmPauseView);
    EXPECT_FALSE(Window->ScreenSaverSuppressed());
}

TEST_F(StretchWindowTest, FrameRateCommandsMoveTheMarkOnlyWhenTheRateChanges) {
    Play({Movie("a.img", {{3, 2}, {3, 2}})});
    Window->DispatchCommand(cm50Fps);  // already at 50
    EXPECT_TRUE(Checked(cm50Fps));
    EXPECT_FALSE(Checked(cm55Fps));
    EXPECT_EQ(Timers.Periods(), std::vector<unsigned>{20});
    Window->DispatchCommand(cm55Fps);
    EXPECT_TRUE(Checked(cm55Fps));
    EXPECT_FALSE(Checked(cm50Fps));
    Window->DispatchCommand(cm50Fps);
    EXPECT_TRUE(Checked(cm50Fps));
    EXPECT_FALSE(Checked(cm55Fps));
    EXPECT_EQ(Timers.Periods(), (std::vector<unsigned>{20, 18, 20}));
    Timers.FailNext();
    Window->DispatchCommand(cm55Fps);  // no free timer: the box, and the marks stay
    EXPECT_TRUE(Checked(cm50Fps));
    EXPECT_FALSE(Checked(cm55Fps));
    ASSERT_EQ(Boxes.Boxes().size(), 1u);
    EXPECT_EQ(Boxes.Boxes()[0].Text, strings::NoMoreTimers);
}

TEST_F(StretchWindowTest, MovieCommandsMoveThroughTheSequence) {
    Play({LongMovie("one.img", 3), LongMovie("two.img", 12), LongMovie("three.img", 48)});
    EXPECT_EQ(Index(), 1);
    Key(&Window->View(), Qt::Key_PageDown);
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(Caption(), "two.img [play]");
    EXPECT_EQ(TBufferIOTestAccess::EndMovie(Engine()), 0);
    Window->DispatchCommand(cmNextMovie);
    EXPECT_EQ(Caption(), "three.img [play]");
    Key(&Window->View(), Qt::Key_PageUp);
    EXPECT_EQ(Caption(), "two.img [play]");
    Key(&Window->View(), Qt::Key_Home, Qt::ControlModifier);  // first movie
    EXPECT_EQ(Index(), 1);
    EXPECT_EQ(Caption(), "one.img [play]");
    Window->DispatchCommand(cmFirstFrame);  // the same movie again
    EXPECT_EQ(Index(), 1);
    EXPECT_EQ(Engine().MovieKind(), rkIMG);
}

// First movie selects position 1 and opens it in one step. The reader, playing backward through
// one-frame movies, moves the selection at the end of every pass; it must not slip in between
// (from position 0 it would land on the last movie, which would then start instead).
TEST_F(StretchWindowTest, FirstMovieInBackwardPlayStartsTheFirstEntry) {
    std::vector<std::string> names;
    for (uint8_t i = 0; i < 4; ++i)
        names.push_back(
            Movie("m" + std::to_string(i) + ".img", {{static_cast<uint8_t>(i + 3), 1}}));
    Window->DispatchCommand(cmForward);  // backward
    Play(names);
    // The first frame queued after the start names the movie that was opened (frames queued
    // before it lost their sequence position at the start).
    auto firstStarted = [this] {
        TFrameRing& ring = Ring();
        std::lock_guard lock(ring.Lock);
        for (int32_t n = 0, at = ring.QueueHead; n < ring.QueueCount;
             ++n, at = (at + 1) % RingSlots)
            if (const int32_t index = ring.Slots[ring.Queue[at]].SequenceIndex.load(); index != 0)
                return index;
        return 0;
    };
    for (int round = 0; round < 200; ++round) {
        // Free most of the ring, so that the reader is busy stepping when the command comes.
        for (int i = 0; i < 30; ++i) Timers.Tick();
        QCoreApplication::processEvents();
        Window->DispatchCommand(cmFirstMovie);
        int32_t started = 0;
        for (int tries = 0; tries < 2000 && (started = firstStarted()) == 0; ++tries) {
            // Only a frame seen as old is ticked away: with the queue empty, wait for the reader.
            if (Ring().QueueCount.load() > 0)
                Timers.Tick();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(started, 1) << "round " << round;
    }
}

TEST_F(StretchWindowTest, SingleMovieNextAndPreviousChangeNothing) {
    Play({Movie("only.img", {{3, 2}, {3, 2}})});
    Window->DispatchCommand(cmNextMovie);
    Window->DispatchCommand(cmPreviousMovie);
    EXPECT_EQ(Index(), 1);
    EXPECT_EQ(Caption(), "only.img [play]");
    EXPECT_EQ(Engine().MovieKind(), rkIMG);
}

TEST_F(StretchWindowTest, ManualSteps) {
    // Hold counts 5, 1, 1, ...: Right takes the first frame; F8 while paused steps down to 1.
    Play({Movie("steps.img", {{3, 5}, {12, 1}, {48, 1}, {15, 1}})}, 4);
    Key(&Window->View(), Qt::Key_Space);  // pause
    const std::size_t before = Window->Poster().Queue().Pending();
    Key(&Window->View(), Qt::Key_Right);
    EXPECT_EQ(Window->Poster().Queue().Pending(), before + 1);  // exactly one step
    EXPECT_EQ(Ring().Countdown.load(), 5);
    Key(&Window->View(), Qt::Key_F8);
    EXPECT_EQ(Window->Poster().Queue().Pending(), before + 5);  // four steps: 5 -> 1
    EXPECT_EQ(Ring().Countdown.load(), 1);
    Key(&Window->View(), Qt::Key_Right, Qt::ControlModifier);  // Countdown 1: one step
    EXPECT_EQ(Window->Poster().Queue().Pending(), before + 6);
    QCoreApplication::processEvents();  // the window delivers what was shown
    EXPECT_EQ(Window->Poster().Queue().Pending(), 0u);

    Key(&Window->View(), Qt::Key_Space);  // playing: F8 makes one step only
    Timers.Tick();
    const std::size_t playing = Window->Poster().Queue().Pending();
    Key(&Window->View(), Qt::Key_F8);
    EXPECT_EQ(Window->Poster().Queue().Pending(), playing + 1);
}

TEST_F(StretchWindowTest, KeysFromTheStatisticWindow) {
    Play({LongMovie("one.img", 3), LongMovie("two.img", 12)});
    Window->DispatchCommand(cmStatistic);
    QWidget* statistic = TStatisticWindow::Instance()->View();
    // Character entries do nothing there.
    Key(statistic, Qt::Key_G, Qt::NoModifier, "g");
    Key(statistic, Qt::Key_B, Qt::NoModifier, "b");
    Key(statistic, Qt::Key_L, Qt::NoModifier, "l");
    Key(statistic, Qt::Key_P, Qt::ControlModifier, "\x10");
    EXPECT_TRUE(Checked(cmGammaCorrection));
    EXPECT_TRUE(Checked(cmBackgroundPicture));
    EXPECT_EQ(Window->Logbook(), nullptr);
    EXPECT_FALSE(Engine().IsPaused());
    // Virtual-key entries act on the player window.
    Key(statistic, Qt::Key_Space);
    EXPECT_TRUE(Engine().IsPaused());
    Key(statistic, Qt::Key_PageDown);
    EXPECT_EQ(Index(), 2);
    Key(statistic, Qt::Key_F5);
    // The same characters in the player window act.
    Key(&Window->View(), Qt::Key_G, Qt::NoModifier, "g");
    EXPECT_FALSE(Checked(cmGammaCorrection));
    Key(&Window->View(), Qt::Key_B, Qt::ShiftModifier, "B");
    EXPECT_FALSE(Checked(cmBackgroundPicture));
    Key(&Window->View(), Qt::Key_P, Qt::ControlModifier, "\x10");
    EXPECT_FALSE(Engine().IsPaused());
}

TEST_F(StretchWindowTest, AKnownFrameAppearsAtThePanelWhenTaken) {
    Play({Movie("blue.img", {{48, 3}, {48, 3}})});  // colour code 48: blue 3, red 0, green 0
    Window->resize(960, 600 + Window->menuBar()->height());
    QCoreApplication::processEvents();
    ASSERT_EQ(Window->View().size(), QSize(960, 600));
    Window->View().RenderPending();
    QImage image = Window->View().Snapshot();
    EXPECT_EQ(image.pixelColor(480, 300), Qt::black);  // no frame yet: the cross
    const QColor background = image.pixelColor(600, 150);

    Timers.Tick();  // the tick takes the first frame and draws it at once
    const int32_t slot = Window->Presenter().CurrentSlot;
    ASSERT_GE(slot, 0);
    const TBitmapInfoHeader* header = nullptr;
    const uint8_t* rows = nullptr;
    TRect32 area;
    ASSERT_TRUE(Engine().GetFrame(slot, header, rows, area));
    const auto* table =
        reinterpret_cast<const TRGBQuad*>(reinterpret_cast<const uint8_t*>(header) + 40);
    const TRGBQuad c = table[192 + 48];
    const QColor panel(c.Red, c.Green, c.Blue);
    image = Window->View().Snapshot();
    EXPECT_EQ(image.pixelColor(504, 90), panel);
    EXPECT_EQ(image.pixelColor(695, 209), panel);
    EXPECT_EQ(image.pixelColor(600, 150), panel);
    EXPECT_NE(image.pixelColor(503, 150), panel);
    EXPECT_NE(image.pixelColor(600, 210), panel);
    EXPECT_NE(background, panel);
    QCoreApplication::processEvents();  // the window delivers the slot
    EXPECT_EQ(Ring().WindowCount.load(), 0);
}

}  // namespace
}  // namespace torvane
