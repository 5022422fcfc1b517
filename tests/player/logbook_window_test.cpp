// The Logbook window: its keys are its own, Esc closes it alone, its title names the full path,
// and a log that is no regular file is refused without blocking.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <string>

#include "logs/LogBook.h"
#include "player/LogbookWindow.h"
#include "resources/Commands.h"
#include "sequence/RollsOrderLFN.h"
#include "tests/player/WindowTest.h"
#include "tests/support/ImgBuilder.h"

namespace torvane {
namespace {

void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &event);
}

class LogbookWindowTest : public test::WindowTest {
  protected:
    // An IMG movie longer than the ring holds, so that the reader does not move on by itself.
    std::string LongMovie(const std::string& name, uint8_t colour) {
        test::TImgBuilder builder;
        builder.Block();
        for (int i = 0; i < 60; ++i) builder.Frame(2, 0, test::RunCodes(colour, 64 * 40));
        const auto bytes = builder.Bytes();
        Folder.Write(name, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        return Folder.Prefix() + name;
    }
};

TEST_F(LogbookWindowTest, ItsKeysScrollTheTextAndEscClosesItAlone) {
    const test::TCurrentDirectory here(Folder.Path());
    std::string records;
    for (int i = 0; i < 300; ++i)
        records += "movie" + std::to_string(i) + ".img 1.000 12:0:0 #1\r\n";
    Window->DispatchCommand(cmWriteLog);
    ASSERT_TRUE(Checked(cmWriteLog));
    Folder.Write(Engine().LogBook().FileName(), records);
    Window->DropFiles({LongMovie("one.img", 3), LongMovie("two.img", 12)});
    ASSERT_TRUE(test::WaitFor([&] { return Queued() >= 2; }));
    Window->DispatchCommand(cmLogbook);
    TLogbookWindow* logbook = Window->Logbook();
    ASSERT_NE(logbook, nullptr);
    EXPECT_EQ(logbook->windowTitle().toStdString(),
              "Logbook - " + (Folder.Path() / Engine().LogBook().FileName()).string());
    const std::string caption = Caption();
    QScrollBar* bar = logbook->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum()) << "it opens at the newest records";
    EXPECT_GT(bar->maximum(), 0);
    Key(logbook, Qt::Key_Home, Qt::ControlModifier);  // the player's First movie
    Key(logbook, Qt::Key_Home);                       // the player's First frame
    EXPECT_EQ(bar->value(), 0);

    Key(logbook, Qt::Key_PageDown);  // the player's Next movie
    const int afterPage = bar->value();
    EXPECT_GT(afterPage, 0);
    Key(logbook, Qt::Key_Space);  // the player's pause
    EXPECT_GT(bar->value(), afterPage);
    Key(logbook, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    Key(logbook, Qt::Key_F5);
    EXPECT_EQ(Index(), 1);
    EXPECT_FALSE(Engine().OnShow().Paused);
    EXPECT_EQ(Caption(), caption);

    Key(logbook, Qt::Key_Escape);
    EXPECT_FALSE(logbook->isVisible());
    EXPECT_TRUE(Window->isVisible());
    // The player's own keys still act in the player window.
    Key(&Window->View(), Qt::Key_PageDown);
    EXPECT_EQ(Index(), 2);
}

TEST_F(LogbookWindowTest, WriteLogOnADayLogThatIsAFifoSaysWhyAndStaysOff) {
    const test::TCurrentDirectory here(Folder.Path());
    const std::string path = Engine().LogBook().LogPath();
    ASSERT_EQ(path.rfind(Folder.Prefix() + "L", 0), 0u) << path;
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Window->DispatchCommand(cmWriteLog);
    EXPECT_FALSE(Checked(cmWriteLog));
    ASSERT_EQ(Boxes.Boxes().size(), 1u);
    EXPECT_EQ(Boxes.Boxes()[0].Text, "Cannot write the log file " + path + ": not a regular file");
}

TEST(LogbookWindow, ALogThatIsAFifoIsRefusedWithoutBlocking) {
    test::TScratchFolder folder;
    const std::string fifo = folder.Prefix() + "L261216.LOG";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TLogbookWindow logbook([&] { return fifo; });
    EXPECT_EQ(logbook.ShownFile(), fifo);
    EXPECT_EQ(logbook.toPlainText(), "");
    EXPECT_EQ(logbook.placeholderText().toStdString(),
              "Cannot show " + fifo + ": not a regular file");
}

}  // namespace
}  // namespace torvane
