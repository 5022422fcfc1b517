// Esc and closing, in the real window: Esc in another of the player's windows closes that window
// only; with the panel output on, Esc, Ctrl+Q and the close button ask before the show ends, and
// the question's default (Enter, Esc) keeps it going; a signal's end does not ask.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <optional>

#include "output/OutputTarget.h"
#include "player/CheckReportWindow.h"
#include "player/EndShowQuestion.h"
#include "player/PlaylistWindow.h"
#include "resources/Commands.h"
#include "tests/output/UdpReceiver.h"
#include "tests/player/WindowTest.h"
#include "tests/support/ImgBuilder.h"

namespace torvane {
namespace {

// Sends a key press straight to the target with sendEvent, so its handler has run by the time Key
// returns; no release follows.
void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &event);
}

class ClosingTest : public test::WindowTest {
  protected:
    // Writes a one-frame IMG still to red.img in the scratch folder and returns its full name;
    // each call rewrites the same file.
    std::string Still() {
        const test::TBytes movie =
            test::TImgBuilder().Frame(200, 0, test::RunCodes(3, 2560)).Bytes();
        Folder.Write("red.img", std::string(movie.begin(), movie.end()));
        return Folder.Prefix() + "red.img";
    }
    // Points the panel output at the local UDP receiver over sACN, which makes closes ask before
    // the show ends; its assertions end only this helper.
    void OutputOn() {
        TOutputSettings settings;
        const auto target =
            ParseOutputUrl("sacn://127.0.0.1:" + std::to_string(Receiver.Port()) + "/1");
        ASSERT_TRUE(target);
        settings.Targets = {*target};
        Window->SetPanelOutput(settings, "");
        ASSERT_TRUE(Window->PanelOutputOn());
    }
    // Answers the end-of-show question with `answer` on it when it opens; the question's text,
    // or none when no question opened before `close` returned.
    std::optional<QString> AnswerWhile(const std::function<void(QMessageBox&)>& answer,
                                       const std::function<void()>& close) {
        // Set once, by the first poll that finds the question, so no later poll answers a second
        // time.
        std::optional<QString> asked;
        QObject scope;
        // The poll fires only while an event loop runs, such as the one that keeps a modal
        // question open during close(); scope ties the slot's life to this call.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &scope, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Other modal widgets are skipped by object name, so only the end-of-show question is
            // answered.
            if (!box || box->objectName() != EndShowObjectName || asked) return;
            asked = box->text();
            answer(*box);
        });
        poll.start(5);
        close();
        return asked;
    }

    test::TUdpReceiver Receiver;
};

// Opens a still first, then each other window in turn; Esc sent to that window's top level must
// hide it and leave the player showing.
TEST_F(ClosingTest, EscInAnotherWindowClosesThatWindowOnly) {
    Engine().Open({Still()});
    const struct {
        const char* Name;
        std::function<QWidget*()> Open;
    } cases[] = {
        {"check report",
         [&]() -> QWidget* { return TCheckReportWindow::ShowFor(Window.get(), Still(), true); }},
        {"playlist",
         [&]() -> QWidget* {
             Window->DispatchCommand(cmPlaylist);
             return Window->Playlist();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget* other = c.Open();
        ASSERT_NE(other, nullptr);
        // The key and the visibility check go to the top-level window that holds the returned
        // widget.
        other = other->window();
        ASSERT_TRUE(test::WaitFor([&] { return other->isVisible(); }));
        Key(other, Qt::Key_Escape);
        EXPECT_FALSE(other->isVisible());
        EXPECT_TRUE(Window->isVisible());
    }
}

TEST_F(ClosingTest, WithOutputOnEveryCloseAsksAndTheDefaultKeepsTheShow) {
    OutputOn();
    Engine().Open({Still()});
    // The question's default is tested through Enter and Esc, and both must keep the show like No.
    const auto no = [](QMessageBox& box) { box.button(QMessageBox::No)->click(); };
    const auto yes = [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); };
    const auto enter = [](QMessageBox& box) { Key(&box, Qt::Key_Return); };
    const auto escape = [](QMessageBox& box) { Key(&box, Qt::Key_Escape); };
    const auto esc = [&] { Key(&Window->View(), Qt::Key_Escape); };
    const auto ctrlQ = [&] { Key(&Window->View(), Qt::Key_Q, Qt::ControlModifier); };
    const auto button = [&] { Window->close(); };  // what the window manager's close button does
    // Only a Yes answer closes the window, and every case must be asked, whatever key or button
    // started the close.
    const struct {
        const char* Name;
        std::function<void(QMessageBox&)> Answer;
        std::function<void()> Close;
        bool Closed;
    } cases[] = {
        {"Esc, No", no, esc, false},        {"Esc, Enter", enter, esc, false},
        {"Esc, Esc", escape, esc, false},   {"button, No", no, button, false},
        {"Ctrl+Q, No", no, ctrlQ, false},   {"Ctrl+Q, Yes", yes, ctrlQ, true},
        {"button, Yes", yes, button, true}, {"Esc, Yes", yes, esc, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Shown again on each pass, since a Yes case leaves the window hidden.
        Window->show();
        Window->SetDefaultSize();
        ASSERT_TRUE(test::WaitFor([&] { return Window->isVisible(); }));
        const std::optional<QString> asked = AnswerWhile(c.Answer, c.Close);
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->toStdString(), EndShowText);
        EXPECT_EQ(Window->isVisible(), !c.Closed);
    }
}

// The first case runs before output is on; the second turns output on and ends the show as a
// signal would, through EndShow.
TEST_F(ClosingTest, WithoutOutputOrAtASignalTheWindowClosesWithoutAsking) {
    const struct {
        const char* Name;
        bool Output;
        std::function<void(TStretchWindow&)> Close;
    } cases[] = {
        {"Esc without output", false, [](TStretchWindow& w) { Key(&w.View(), Qt::Key_Escape); }},
        {"signal with output", true, [](TStretchWindow& w) { w.EndShow(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Output) OutputOn();
        Window->show();
        Window->SetDefaultSize();
        ASSERT_TRUE(test::WaitFor([&] { return Window->isVisible(); }));
        // If a question opens anyway, rejecting it keeps the test from blocking.
        const auto asked =
            AnswerWhile([](QMessageBox& box) { box.reject(); }, [&] { c.Close(*Window); });
        EXPECT_FALSE(asked);
        EXPECT_FALSE(Window->isVisible());
    }
}

}  // namespace
}  // namespace torvane
