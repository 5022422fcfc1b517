// The player window on the real engine with timers that tick only on request: construction, the
// caption, every command of the table with its check marks and the edge cases that matter, the key
// table acting from the player window and from the statistic window, the messages of the tick,
// and a frame of a known IMG movie drawn into the window's surface.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "engine/AudioPlayWave.h"
#include "logs/LogBook.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "platform/WindowMessages.h"
#include "player/LogbookWindow.h"
#include "player/StatisticWindow.h"
#include "player/StretchWindow.h"
#include "resources/StringTable.h"
#include "sequence/RollsOrderLFN.h"
#include "tests/player/WindowTest.h"
#include "tests/support/DiagnosticCapture.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/ManualTimerService.h"
#include "tests/support/QtApplicationEnvironment.h"
#include "tests/support/ScratchFolder.h"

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
        ASSERT_TRUE(WaitFor([&] { return Queued() >= queued; }));
    }
    void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(target, &event);
    }
};

TEST_F(StretchWindowTest, ConstructionGivesAnIdleWindowAtItsDefaultSize) {
    EXPECT_EQ(Caption(), "Torvane Player");
    EXPECT_EQ(Window->PictureForPaint(), nullptr);  // nothing on show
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
    EXPECT_TRUE(Engine().OnShow().Paused);
    EXPECT_EQ(Caption(), std::string(strings::ContactLine) + " [pause]");  // empty sequence
    Window->DispatchCommand(cmPauseView);
    EXPECT_FALSE(Checked(cmPauseView));
    EXPECT_FALSE(Engine().OnShow().Paused);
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
    EXPECT_TRUE(Engine().OnShow().Paused);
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
    EXPECT_FALSE(Engine().Options().ReplaceOnOpen);
    Window->DispatchCommand(cmForward);  // Backward on, the item loses its mark
    EXPECT_TRUE(Engine().Options().Backward);
    EXPECT_FALSE(Checked(cmForward));
    Window->DispatchCommand(cmForward);
    EXPECT_FALSE(Engine().Options().Backward);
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

// The check marks show the engine's state however it changed: options set on the engine by
// another part of the program show as soon as their menu opens, a pause after a drawing error
// with the next tick's message.
TEST_F(StretchWindowTest, CheckMarksFollowTheEngineStateSetElsewhere) {
    test::TCurrentDirectory here(Folder.Path());
    struct TCase {
        int Command;
        std::function<void(bool)> Set;
        bool Inverted;  // the mark shows the opposite of the state set
    };
    const auto setter = [&](bool TEngineOptions::*option) {
        return [&, option](bool on) {
            TEngineOptions options = Engine().Options();
            options.*option = on;
            Engine().SetOptions(options);
        };
    };
    const TCase cases[] = {
        {cmGammaCorrection, setter(&TEngineOptions::Gamma), false},
        {cmFileBuffering, setter(&TEngineOptions::FileBuffering), false},
        {cmReplaceOnOpen, setter(&TEngineOptions::ReplaceOnOpen), false},
        {cmForward, setter(&TEngineOptions::Backward), true},
        {cmWriteLog, [&](bool on) { Engine().LogBook().SetLogging(on); }, false},
    };
    for (const TCase& item : cases) {
        QAction* action = Window->Menu().Action(item.Command);
        ASSERT_NE(action, nullptr);
        auto* menu = qobject_cast<QMenu*>(action->parent());
        ASSERT_NE(menu, nullptr);
        for (const bool on : {false, true, false}) {
            SCOPED_TRACE(action->text().toStdString() + (on ? " on" : " off"));
            item.Set(on);
            menu->popup(Window->mapToGlobal(QPoint(10, 10)));
            EXPECT_TRUE(menu->isVisible());
            EXPECT_EQ(Checked(item.Command), on != item.Inverted);
            menu->hide();
        }
    }

    ASSERT_FALSE(Checked(cmPauseView));
    Window->PauseForError();
    Window->HandleMessage({WM_FRAMETICK, 0, 0});
    EXPECT_TRUE(Checked(cmPauseView));
    Engine().SetPaused(false);
    Window->HandleMessage({WM_FRAMETICK, 0, 0});
    EXPECT_FALSE(Checked(cmPauseView));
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
    EXPECT_FALSE(Engine().OnShow().Paused);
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
    EXPECT_FALSE(Engine().OnShow().Paused);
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
    ASSERT_TRUE(Engine().LogBook().IsOpen());
    const std::string file = (Folder.Path() / Engine().LogBook().FileName()).string();
    Engine().LogBook().WriteText("first record");
    Engine().LogBook().WriteLineEnd();
    Window->DispatchCommand(cmLogbook);
    ASSERT_NE(Window->Logbook(), nullptr);
    EXPECT_TRUE(Window->Logbook()->isVisible());
    EXPECT_TRUE(Window->Logbook()->isReadOnly());
    EXPECT_EQ(Window->Logbook()->ShownFile(), file);
    EXPECT_EQ(Window->Logbook()->toPlainText().toStdString(), "first record\n");
    Engine().LogBook().WriteText("second record");
    Engine().LogBook().WriteLineEnd();
    Window->Logbook()->Follow();
    EXPECT_EQ(Window->Logbook()->toPlainText().toStdString(), "first record\nsecond record\n");
    Window->DispatchCommand(cmWriteLog);
    EXPECT_FALSE(Checked(cmWriteLog));
    EXPECT_FALSE(Engine().LogBook().IsOpen());
}

TEST_F(StretchWindowTest, DroppedMoviesPlayAndNameTheCaption) {
    const std::string red = Movie("red.img", {{3, 2}, {3, 2}, {3, 2}});
    const std::string green = Movie("green.img", {{12, 2}, {12, 2}});
    Play({red, green});
    EXPECT_EQ(Engine().MovieKind(), rkIMG);
    EXPECT_TRUE(TickUntilCaption("red.img [play]"));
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
    EXPECT_EQ(Boxes.Boxes()[0].Caption, "Cannot start the timer");
}

TEST_F(StretchWindowTest, MovieCommandsMoveThroughTheSequence) {
    Play({LongMovie("one.img", 3), LongMovie("two.img", 12), LongMovie("three.img", 48)});
    EXPECT_EQ(Index(), 1);
    ASSERT_TRUE(TickUntilCaption("one.img [play]"));
    Key(&Window->View(), Qt::Key_PageDown);
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(Caption(), "one.img [play]") << "until two.img's first frame is on screen";
    EXPECT_TRUE(TickUntilCaption("two.img [play]"));
    EXPECT_TRUE(Events.Ended().empty()) << "the movie left by a command is not logged";
    ASSERT_FALSE(Events.Started().empty());
    EXPECT_EQ(Events.Started().back(), std::make_pair(2, Folder.Prefix() + "two.img"));
    Window->DispatchCommand(cmNextMovie);
    EXPECT_TRUE(TickUntilCaption("three.img [play]"));
    Key(&Window->View(), Qt::Key_PageUp);
    EXPECT_TRUE(TickUntilCaption("two.img [play]"));
    Key(&Window->View(), Qt::Key_Home, Qt::ControlModifier);  // first movie
    EXPECT_EQ(Index(), 1);
    EXPECT_TRUE(TickUntilCaption("one.img [play]"));
    Window->DispatchCommand(cmFirstFrame);  // the same movie again
    EXPECT_EQ(Index(), 1);
    EXPECT_EQ(Engine().MovieKind(), rkIMG);
}

// The colour code of the picture on show, as the window keeps it (the whole panel has one colour).
int ShownCode(TStretchWindow& window) {
    const TTickPicture* picture = window.PictureForPaint();
    if (!picture || !picture->IsImg()) return -1;
    return picture->Codes[0];
}

// Four short movies of different colours. The reader runs up to a ring ahead of the screen; the
// caption names the movie whose colour is on screen at every frame, and the movie commands step
// from that movie.
TEST_F(StretchWindowTest, CaptionNamesTheMovieOnScreenAndCommandsStepFromIt) {
    const std::vector<std::pair<std::string, uint8_t>> movies = {
        {"red.img", 3}, {"green.img", 12}, {"blue.img", 48}, {"white.img", 63}};
    std::vector<std::string> names;
    for (const auto& [name, code] : movies) names.push_back(Movie(name, {{code, 1}, {code, 2}}));
    auto position = [&](int code) {
        for (std::size_t i = 0; i < movies.size(); ++i)
            if (movies[i].second == code) return static_cast<int32_t>(i + 1);
        return int32_t{0};
    };
    auto checkTicks = [&](int ticks) {
        for (int tick = 0; tick < ticks; ++tick) {
            ASSERT_TRUE(WaitFor([&] { return Engine().Statistics().QueueCount >= 2; }));
            Timers.Tick();
            QCoreApplication::processEvents();
            const int32_t shown = position(ShownCode(*Window));
            ASSERT_NE(shown, 0);
            ASSERT_EQ(Caption(), movies[shown - 1].first + " [play]") << "tick " << tick;
        }
    };
    Play(names, RingSlots);
    checkTicks(40);
    const int32_t count = static_cast<int32_t>(movies.size());
    // A command cuts what was queued: the next tick shows the first frame of its movie.
    auto nextShown = [&] {
        EXPECT_TRUE(WaitFor([&] { return Engine().Statistics().QueueCount >= 1; }));
        Timers.Tick();
        QCoreApplication::processEvents();
        return Engine().OnShow().Shown;
    };
    int32_t shown = position(ShownCode(*Window));
    Key(&Window->View(), Qt::Key_PageDown);
    EXPECT_EQ(nextShown(), shown % count + 1) << "the movie after the one on screen";
    checkTicks(40);
    shown = position(ShownCode(*Window));
    Key(&Window->View(), Qt::Key_PageUp);
    EXPECT_EQ(nextShown(), (shown + count - 2) % count + 1) << "the movie before the one on screen";
    checkTicks(40);
    shown = position(ShownCode(*Window));
    Key(&Window->View(), Qt::Key_Home);  // the movie on screen from its first frame
    EXPECT_EQ(nextShown(), shown);
    EXPECT_EQ(Engine().Statistics().LastFrameNumber, 1);
    checkTicks(40);
}

// A repaint draws the frame on show, also after the reader has refilled its slot with a later
// frame: paused, then refreshed, with gamma correction switched, and in another layout.
TEST_F(StretchWindowTest, ARepaintDrawsTheFrameOnShow) {
    std::vector<std::pair<uint8_t, uint8_t>> frames;
    for (int i = 0; i < 60; ++i) frames.push_back({static_cast<uint8_t>((i + 12) % 64), 1});
    Play({Movie("run.img", frames)}, RingSlots);
    for (int i = 0; i < 10; ++i) {  // frame 10, colour 21 (every channel at one third), on show
        Timers.Tick();
        QCoreApplication::processEvents();
    }
    Window->DispatchCommand(cmPauseView);
    // The shown slots are free again: the reader fills them with later frames.
    ASSERT_TRUE(WaitFor([&] { return Engine().Statistics().QueueCount == RingSlots; }));
    auto panelPixel = [&] {
        QCoreApplication::processEvents();
        Window->View().RenderPending();
        const QRect view = Window->View().rect();
        const TRect32 panel = Window->Presenter().FrameDest({0, 0, 64, 40}, 64, 40, view);
        return Window->View().Snapshot().pixel((panel.Left + panel.Right) / 2,
                                               (panel.Top + panel.Bottom) / 2);
    };
    const QRgb shown = panelPixel();
    Window->DispatchCommand(cmRefresh);
    EXPECT_EQ(panelPixel(), shown) << "refresh";
    Window->DispatchCommand(cmGammaCorrection);
    EXPECT_NE(panelPixel(), shown) << "the same frame in the colours without gamma correction";
    Window->DispatchCommand(cmGammaCorrection);
    EXPECT_EQ(panelPixel(), shown) << "gamma correction on again";
    Window->DispatchCommand(cmStretchToWindow);
    EXPECT_EQ(panelPixel(), shown) << "not stretched";
    Window->DispatchCommand(cmBackgroundPicture);
    EXPECT_EQ(panelPixel(), shown) << "without the background";
    Window->resize(Window->width() + 50, Window->height() + 30);
    EXPECT_EQ(panelPixel(), shown) << "resized";
}

// A box runs an event loop: this one ticks and delivers frames while it is "open", as a real box
// does while the user reads it.
class TLoopingMessageBox : public TMessageBoxService {
  public:
    // Installs itself for its lifetime, then puts `after` back.
    TLoopingMessageBox(test::TManualTimerService& timers, TMessageBoxService& after)
        : Timers_(timers), After_(after) {
        SetMessageBoxService(this);
    }
    ~TLoopingMessageBox() override { SetMessageBoxService(&After_); }
    int Show(const std::string& text, const std::string&, unsigned) override {
        Texts.push_back(text);
        MostOpen = std::max(MostOpen, ++Open_);
        for (int i = 0; i < 30; ++i) {
            WaitFor([&] { return QueueCount() >= 1; });
            Timers_.Tick();
            QCoreApplication::processEvents();
        }
        --Open_;
        return IDOK;
    }
    std::vector<std::string> Texts;
    int MostOpen = 0;
    std::function<int32_t()> QueueCount;  // frames queued: each tick waits for one

  private:
    test::TManualTimerService& Timers_;
    TMessageBoxService& After_;
    int Open_ = 0;
};

// Points the open file descriptor of `path` at /dev/full: every later write fails as on a full
// disk.
bool FillDiskUnder(const std::filesystem::path& path) {
    const std::filesystem::path target = std::filesystem::canonical(path);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) != target) continue;
        const int full = ::open("/dev/full", O_WRONLY);
        const int fd = std::stoi(entry.path().filename().string());
        const bool moved = full >= 0 && ::dup2(full, fd) == fd;
        if (full >= 0) ::close(full);
        return moved;
    }
    return false;
}

// With logging on and the log's disk full, every movie end fails to write its record while the
// error's box is open: one box, none inside it, and the player plays on.
TEST_F(StretchWindowTest, AFullLogDiskGivesOneBoxAndThePlayerPlaysOn) {
    test::TCurrentDirectory here(Folder.Path());
    Window->DispatchCommand(cmWriteLog);
    ASSERT_TRUE(Engine().LogBook().IsOpen());
    ASSERT_TRUE(FillDiskUnder(Engine().LogBook().FileName()));
    test::TDiagnosticCapture diagnostics;
    Play({Movie("a.img", {{3, 1}, {3, 1}}), Movie("b.img", {{12, 1}, {12, 1}})});
    {
        TLoopingMessageBox boxes(Timers, Boxes);
        boxes.QueueCount = [this] { return Engine().Statistics().QueueCount; };
        for (int i = 0; i < 60 && boxes.Texts.empty(); ++i) {
            ASSERT_TRUE(WaitFor([&] { return Engine().Statistics().QueueCount >= 1; }));
            Timers.Tick();
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(boxes.Texts.size(), 1u);
        EXPECT_EQ(boxes.MostOpen, 1) << "no box inside the box";
    }
    EXPECT_NE(diagnostics.Text().find("writing"), std::string::npos)
        << "the errors while the box was open went to the diagnostic output";
    std::set<int> colours;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(WaitFor([&] { return Engine().Statistics().QueueCount >= 1; }));
        Timers.Tick();
        QCoreApplication::processEvents();
        colours.insert(ShownCode(*Window));
    }
    EXPECT_EQ(colours, (std::set<int>{3, 12})) << "the player plays on";
    EXPECT_EQ(Engine().Statistics().WindowCount, 0) << "every shown frame was delivered";
}

// The first screen: the scene as it is (not crossed out) and, in the credit line's style, how to
// open movies. The hint goes with the first frame.
TEST_F(StretchWindowTest, FirstScreenTellsHowToOpenMovies) {
    {
        QCoreApplication::processEvents();
        Window->View().RenderPending();
        const QImage image = Window->View().Snapshot();
        // The diagonals of the view: the background picture, no black line of a cross.
        int black = 0;
        for (int i = 1; i < 10; ++i) {
            const int x = image.width() * i / 10, y = image.height() * i / 10;
            black += image.pixel(x, y) == qRgb(0, 0, 0);
            black += image.pixel(x, image.height() - 1 - y) == qRgb(0, 0, 0);
        }
        EXPECT_LT(black, 3);
    }
    auto outlineAtTheBottom = [&] {
        QCoreApplication::processEvents();
        Window->View().RenderPending();
        const QImage image = Window->View().Snapshot();
        int green = 0;
        for (int y = image.height() - 30; y < image.height(); ++y)
            for (int x = 0; x < image.width() / 2; ++x)
                green += image.pixel(x, y) == qRgb(0, 255, 0);
        return green;
    };
    EXPECT_GT(outlineAtTheBottom(), 20);
    Play({Movie("a.img", {{3, 2}})});
    Timers.Tick();
    EXPECT_EQ(outlineAtTheBottom(), 0);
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
    // The first movie started after the command is the one it opened (frames queued before it
    // lost their sequence position at the start, and start nothing).
    std::size_t startedBefore = 0;
    auto firstStarted = [&] {
        const auto started = Events.Started();
        return started.size() > startedBefore ? started[startedBefore].first : 0;
    };
    for (int round = 0; round < 200; ++round) {
        // Free most of the ring, so that the reader is busy stepping when the command comes.
        for (int i = 0; i < 30; ++i) Timers.Tick();
        QCoreApplication::processEvents();
        startedBefore = Events.Started().size();
        Window->DispatchCommand(cmFirstMovie);
        int32_t started = 0;
        for (int tries = 0; tries < 2000 && (started = firstStarted()) == 0; ++tries) {
            // Only a frame seen as old is ticked away: with the queue empty, wait for the reader.
            if (Queued() > 0)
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
    EXPECT_TRUE(TickUntilCaption("only.img [play]"));
    EXPECT_EQ(Engine().MovieKind(), rkIMG);
}

TEST_F(StretchWindowTest, ManualSteps) {
    // Hold counts 5, 1, 1, ...: Right takes the first frame; F8 while paused steps down to 1.
    Play({Movie("steps.img", {{3, 5}, {12, 1}, {48, 1}, {15, 1}})}, 4);
    Key(&Window->View(), Qt::Key_Space);  // pause
    const std::size_t before = Window->Poster().Queue().Pending();
    Key(&Window->View(), Qt::Key_Right);
    EXPECT_EQ(Window->Poster().Queue().Pending(), before + 1);  // exactly one step
    EXPECT_EQ(Engine().Statistics().Countdown, 5);
    Key(&Window->View(), Qt::Key_F8);
    EXPECT_EQ(Window->Poster().Queue().Pending(), before + 5);  // four steps: 5 -> 1
    EXPECT_EQ(Engine().Statistics().Countdown, 1);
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
    EXPECT_FALSE(Engine().OnShow().Paused);
    // Virtual-key entries act on the player window.
    Key(statistic, Qt::Key_Space);
    EXPECT_TRUE(Engine().OnShow().Paused);
    Key(statistic, Qt::Key_PageDown);
    EXPECT_EQ(Index(), 2);
    Key(statistic, Qt::Key_F5);
    // The same characters in the player window act.
    Key(&Window->View(), Qt::Key_G, Qt::NoModifier, "g");
    EXPECT_FALSE(Checked(cmGammaCorrection));
    Key(&Window->View(), Qt::Key_B, Qt::ShiftModifier, "B");
    EXPECT_FALSE(Checked(cmBackgroundPicture));
    Key(&Window->View(), Qt::Key_P, Qt::ControlModifier, "\x10");
    EXPECT_FALSE(Engine().OnShow().Paused);
}

TEST_F(StretchWindowTest, AKnownFrameAppearsAtThePanelWhenTaken) {
    Play({Movie("blue.img", {{48, 3}, {48, 3}})});  // colour code 48: blue 3, red 0, green 0
    Window->resize(960, 600 + Window->menuBar()->height() + Window->statusBar()->height());
    QCoreApplication::processEvents();
    ASSERT_EQ(Window->View().size(), QSize(960, 600));
    Window->View().RenderPending();
    QImage image = Window->View().Snapshot();
    const QColor background = image.pixelColor(600, 150);

    Timers.Tick();  // the tick takes the first frame and draws it at once
    ASSERT_EQ(ShownCode(*Window), 48);
    const std::array<uint8_t, 3> c = Engine().ImgColours()[48];  // the decoder's colour of 48
    const QColor panel(c[0], c[1], c[2]);
    image = Window->View().Snapshot();
    EXPECT_EQ(image.pixelColor(504, 90), panel);
    EXPECT_EQ(image.pixelColor(695, 209), panel);
    EXPECT_EQ(image.pixelColor(600, 150), panel);
    EXPECT_NE(image.pixelColor(503, 150), panel);
    EXPECT_NE(image.pixelColor(600, 210), panel);
    EXPECT_NE(background, panel);
    QCoreApplication::processEvents();  // the window delivers the slot
    EXPECT_EQ(Engine().Statistics().WindowCount, 0);
}

// Paused, the frame on show takes the colours gamma correction gives as soon as it is switched:
// the repaint draws its codes through the decoder's new colours.
TEST_F(StretchWindowTest, GammaSwitchedWhilePausedRecoloursTheFrameOnShow) {
    Play({Movie("grey.img", {{21, 3}, {21, 3}})});
    Window->resize(960, 600 + Window->menuBar()->height() + Window->statusBar()->height());
    QCoreApplication::processEvents();
    Timers.Tick();  // the first frame goes on show
    QCoreApplication::processEvents();
    ASSERT_EQ(ShownCode(*Window), 21);
    Window->DispatchCommand(cmPauseView);
    ASSERT_EQ(Engine().State(), TPlayState::Paused);
    const auto colourOf = [](const std::array<uint8_t, 3>& c) { return QColor(c[0], c[1], c[2]); };
    const QColor before = colourOf(Engine().ImgColours()[21]);
    Window->View().RenderPending();
    EXPECT_EQ(Window->View().Snapshot().pixelColor(600, 150), before);

    Window->DispatchCommand(cmGammaCorrection);
    const QColor after = colourOf(Engine().ImgColours()[21]);
    ASSERT_NE(after, before) << "gamma correction changes the colour of code 21";
    Window->View().RenderPending();
    EXPECT_EQ(Window->View().Snapshot().pixelColor(600, 150), after);
    EXPECT_EQ(ShownCode(*Window), 21);  // the same picture, new colours
}

}  // namespace
}  // namespace torvane
