// The player window's views driven as a user drives them: F11 and the menu's Full screen (the
// scene alone on the screen, Esc leaving it before anything else, the pointer hiding after a
// while), the status line with the frame and time of the movie on screen, and the playlist (Q)
// with its mark, double-click, Delete and a dragged entry.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTreeWidget>

#include "player/PlaylistWindow.h"
#include "resources/Commands.h"
#include "tests/player/WindowTest.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

using test::RunCodes;
using test::TImgBuilder;
using test::WaitFor;

class WindowViewsTest : public test::WindowTest {
  protected:
    // An IMG movie of one block: `frames` full-panel frames of one colour, frame k (from 1)
    // held hold(k) ticks.
    std::string Movie(const std::string& name, int frames, const std::function<int(int)>& hold,
                      uint8_t colour = 12) {
        TImgBuilder builder;
        builder.Block();
        for (int k = 1; k <= frames; ++k)
            builder.Frame(static_cast<uint8_t>(hold(k)), 0, RunCodes(colour, 64 * 40));
        const auto bytes = builder.Bytes();
        Folder.Write(name,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return Folder.Prefix() + name;
    }
    void Key(QWidget* target, int key, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &release);
        QCoreApplication::processEvents();
    }
    // Ticks (each once a frame is queued) until the status line's frame number is `frame` of the
    // movie named.
    bool TickToFrame(const std::string& name, int frame) {
        return WaitFor([&] {
            const TStretchWindow::TShownPosition shown = Window->ShownPosition();
            if (shown.Name.ends_with(name) && shown.Frame == frame) return true;
            if (Queued() >= 1) Timers.Tick();
            return false;
        });
    }
    std::string Status() {
        Window->DispatchCommand(cmRefresh);  // any command; the line follows on its timer
        WaitFor([&] { return Window->StatusLine()->text().toStdString() == Window->StatusText(); });
        return Window->StatusLine()->text().toStdString();
    }
    QTreeWidget& List() { return *Window->Playlist()->List(); }
    std::vector<std::string> ListedNames() {
        std::vector<std::string> names;
        for (int row = 0; row < List().topLevelItemCount(); ++row)
            names.push_back(
                List().topLevelItem(row)->text(TPlaylistWindow::colMovie).toStdString());
        return names;
    }
    std::vector<std::string> SequenceNames() {
        std::vector<std::string> names;
        for (const TRollEntry& entry : Engine().Entries())
            names.push_back(entry.Name.substr(entry.Name.rfind('/') + 1));
        return names;
    }
    int MarkedRow() {
        int marked = -1;
        for (int row = 0; row < List().topLevelItemCount(); ++row)
            if (!List().topLevelItem(row)->text(TPlaylistWindow::colMark).isEmpty()) {
                if (marked >= 0) return -2;  // more than one
                marked = row;
            }
        return marked;
    }
};

TEST_F(WindowViewsTest, F11FullScreenAndEscLeavesItBeforeAnythingElse) {
    const QRect normal = Window->geometry();
    Key(&Window->View(), Qt::Key_F11);
    EXPECT_TRUE(Window->FullScreen());
    EXPECT_TRUE(Checked(cmFullScreen));
    EXPECT_TRUE(Window->isFullScreen());
    EXPECT_FALSE(Window->menuBar()->isVisible());
    EXPECT_FALSE(Window->statusBar()->isVisible());
    ASSERT_NE(Window->screen(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return Window->geometry() == Window->screen()->geometry(); }))
        << "the scene takes the whole screen the window is on";

    // A stray Esc leaves full screen and nothing more: the window stays, at its former place.
    Key(&Window->View(), Qt::Key_Escape);
    EXPECT_FALSE(Window->FullScreen());
    EXPECT_FALSE(Checked(cmFullScreen));
    EXPECT_TRUE(Window->isVisible());
    EXPECT_TRUE(WaitFor([&] { return Window->geometry() == normal; }));
    EXPECT_TRUE(Window->menuBar()->isVisible());
    EXPECT_TRUE(Window->statusBar()->isVisible());

    // The menu item does the same as F11, and F11 also leaves.
    Window->Menu().Action(cmFullScreen)->trigger();
    EXPECT_TRUE(Window->FullScreen());
    Key(&Window->View(), Qt::Key_F11);
    EXPECT_FALSE(Window->FullScreen());
    EXPECT_TRUE(WaitFor([&] { return !Window->isFullScreen() && Window->geometry() == normal; }));

    // In a window Esc keeps its behaviour: at the default size it closes the player.
    ASSERT_TRUE(WaitFor([&] { return Window->HasDefaultSize(); }))
        << Window->width() << "x" << Window->height() << " default " << Window->DefaultWidth << "x"
        << Window->DefaultHeight;
    Key(&Window->View(), Qt::Key_Escape);
    EXPECT_FALSE(Window->isVisible());
}

TEST_F(WindowViewsTest, PointerHidesOnFullScreenUntilTheMouseMoves) {
    Key(&Window->View(), Qt::Key_F11);
    EXPECT_FALSE(Window->PointerHidden());
    ASSERT_TRUE(WaitFor([&] { return Window->PointerHidden(); }));
    EXPECT_EQ(Window->View().cursor().shape(), Qt::BlankCursor);
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window->View(), &move);
    EXPECT_FALSE(Window->PointerHidden());
    EXPECT_NE(Window->View().cursor().shape(), Qt::BlankCursor);
    Key(&Window->View(), Qt::Key_Escape);
    EXPECT_FALSE(Window->PointerHidden());
}

TEST_F(WindowViewsTest, StatusLineShowsFrameAndTimeOfTheMovieOnScreen) {
    EXPECT_EQ(Status(), "No movie on screen");
    // Frame k held k ticks: frame k starts after 1 + 2 + ... + (k - 1) ticks of 20 ms.
    const int frames = 40;
    Movie("steps.img", frames, [](int k) { return k; });
    Window->DropFiles({Folder.Prefix() + "steps.img"});
    const auto startMs = [](int k) { return (k - 1) * k / 2 * 20; };
    const int totalMs = startMs(frames + 1);  // 16400 ms
    const auto clock = [](int ms) {
        char text[32];
        std::snprintf(text, sizeof text, "%d:%02d.%02d", ms / 60000, ms / 1000 % 60, ms / 10 % 100);
        return std::string(text);
    };
    for (int frame : {1, 2, 7}) {
        ASSERT_TRUE(TickToFrame("steps.img", frame)) << frame;
        EXPECT_EQ(Status(), "steps.img   frame " + std::to_string(frame) + " of 40   " +
                                clock(startMs(frame)) + " of " + clock(totalMs) + "   at 50 fps");
    }
    // At 55.5 fps a tick is 18 ms: the same frame, other times.
    Window->DispatchCommand(cm55Fps);
    EXPECT_EQ(Status(), "steps.img   frame 7 of 40   " + clock(startMs(7) / 20 * 18) + " of " +
                            clock(totalMs / 20 * 18) + "   at 55.5 fps");
    // Full screen hides the line; back in the window it shows again.
    Window->SetFullScreen(true);
    EXPECT_FALSE(Window->StatusLine()->isVisible());
    Window->SetFullScreen(false);
    EXPECT_TRUE(Window->StatusLine()->isVisible());
}

TEST_F(WindowViewsTest, StatusLineOfAnUnreadableMovieSaysSo) {
    Folder.Write("text.img", "this is not a movie\n");
    Movie("good.img", 5, [](int) { return 2; });
    TMovieLengths lengths;
    EXPECT_FALSE(lengths.Get(Folder.Prefix() + "text.img", rkIMG, TTickRate::Rate50()).has_value());
    const auto& good = lengths.Get(Folder.Prefix() + "good.img", rkIMG, TTickRate::Rate50());
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->Frames, 5);
    EXPECT_EQ(good->LengthUs(), 5 * 2 * 20000);
    EXPECT_EQ(good->StartUs(3), 2 * 2 * 20000);
    EXPECT_TRUE(Boxes.Boxes().empty()) << "measuring shows no box";
}

TEST_F(WindowViewsTest, PlaylistShowsOnlyTheTimesTheListGives) {
    for (const char* name : {"a.img", "b.img", "c.img"}) Movie(name, 4, [](int) { return 2; });
    Folder.Write("show.lst", "a.img 12:00\nb.img\nc.img 18:30:15\n");
    Window->DropFiles({Folder.Prefix() + "show.lst"});
    ASSERT_EQ(Engine().OnShow().Count, 3);
    Key(&Window->View(), Qt::Key_Q, "q");
    ASSERT_NE(Window->Playlist(), nullptr);
    const std::vector<std::string> times = {"12:00:00", "", "18:30:15"};
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(List().topLevelItem(row)->text(TPlaylistWindow::colTime).toStdString(),
                  times[row])
            << row;
}

TEST_F(WindowViewsTest, PlaylistFollowsTheEngineAndTakesTheUsersGestures) {
    for (const char* name : {"a.img", "b.img", "c.img", "d.img"})
        Movie(name, 60, [](int) { return 2; });
    Window->DropFiles({Folder.Prefix() + "a.img", Folder.Prefix() + "b.img",
                       Folder.Prefix() + "c.img", Folder.Prefix() + "d.img"});
    ASSERT_TRUE(TickToFrame("a.img", 2));

    // Q opens it: every entry with its kind, time of day and (measured) length; a.img marked.
    Key(&Window->View(), Qt::Key_Q, "q");
    ASSERT_NE(Window->Playlist(), nullptr);
    EXPECT_TRUE(Window->Playlist()->isVisible());
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a.img", "b.img", "c.img", "d.img"}));
    EXPECT_EQ(MarkedRow(), 0);
    ASSERT_TRUE(WaitFor([&] { return !List().topLevelItem(3)->text(5).isEmpty(); }));
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(List().topLevelItem(row)->text(TPlaylistWindow::colKind), "IMG movie");
        EXPECT_EQ(List().topLevelItem(row)->text(TPlaylistWindow::colLength), "0:02.40");
        // Dropped names have no time of their own: the moment of adding is not shown.
        EXPECT_TRUE(List().topLevelItem(row)->text(TPlaylistWindow::colTime).isEmpty());
    }

    // A double-click plays c.img: the caption, the mark and the engine follow.
    QTreeWidgetItem* c = List().topLevelItem(2);
    emit List().itemDoubleClicked(c, 1);
    ASSERT_TRUE(TickUntilCaption("c.img [play]"));
    EXPECT_TRUE(WaitFor([&] { return MarkedRow() == 2; }));

    // Page Down in the player: the list follows live.
    Window->DispatchCommand(cmNextMovie);
    ASSERT_TRUE(TickUntilCaption("d.img [play]"));
    EXPECT_TRUE(WaitFor([&] { return MarkedRow() == 3; }));

    // Delete removes the selected entries (a and b); d, on screen, keeps its mark.
    List().clearSelection();
    List().topLevelItem(0)->setSelected(true);
    List().topLevelItem(1)->setSelected(true);
    Key(&List(), Qt::Key_Delete);
    EXPECT_EQ(SequenceNames(), (std::vector<std::string>{"c.img", "d.img"}));
    EXPECT_EQ(ListedNames(), SequenceNames());
    EXPECT_EQ(MarkedRow(), 1);
    EXPECT_EQ(Engine().OnShow().Shown, 2);

    // Dragging d above c: the list's own move of the row becomes the sequence's.
    QTreeWidgetItem* d = List().takeTopLevelItem(1);
    List().insertTopLevelItem(0, d);
    ASSERT_TRUE(WaitFor([&] { return SequenceNames().front() == "d.img"; }));
    EXPECT_EQ(SequenceNames(), (std::vector<std::string>{"d.img", "c.img"}));
    EXPECT_EQ(ListedNames(), SequenceNames());
    EXPECT_EQ(MarkedRow(), 0);
    EXPECT_EQ(Engine().OnShow().Shown, 1);
    // The show goes on in the new order: after d comes c.
    Window->DispatchCommand(cmNextMovie);
    ASSERT_TRUE(TickUntilCaption("c.img [play]"));

    // An addition shows up without any gesture in the list.
    Window->DispatchCommand(cmReplaceOnOpen);  // off: add
    Window->DropFiles({Folder.Prefix() + "a.img"});
    EXPECT_TRUE(WaitFor([&] { return ListedNames().size() == 3; }));
    EXPECT_TRUE(Boxes.Boxes().empty());
}

TEST_F(WindowViewsTest, RemovingEveryEntryStopsTheShow) {
    Movie("only.img", 60, [](int) { return 2; });
    Window->DropFiles({Folder.Prefix() + "only.img"});
    ASSERT_TRUE(TickToFrame("only.img", 2));
    EXPECT_EQ(Engine().RemoveEntries({1, 7, -3}), 1);
    EXPECT_EQ(Engine().OnShow().Count, 0);
    EXPECT_EQ(Engine().MovieKind(), rkNone);
    EXPECT_EQ(Engine().RemoveEntries({1}), 0);
    EXPECT_FALSE(Engine().MoveEntry(1, 1));
    EXPECT_FALSE(Engine().PlayEntry(1));
}

}  // namespace
}  // namespace torvane
