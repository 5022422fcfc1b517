// ? > Keyboard shortcuts lists every key the player answers, written as Qt writes keys, with what
// it does; Esc closes the list and leaves the player as it was.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTreeWidget>
#include <set>

#include "player/ShortcutsDialog.h"
#include "resources/Commands.h"
#include "resources/KeyTable.h"
#include "tests/player/WindowTest.h"

namespace torvane {
namespace {

class ShortcutsTest : public test::WindowTest {};

TEST_F(ShortcutsTest, ListsEveryKeyAsQtWritesItAndEscClosesTheList) {
    // The command has to report itself handled, and the dialog is then looked up among the
    // window's children, so it must be parented to the window.
    ASSERT_TRUE(Window->DispatchCommand(cmShortcuts));
    auto* dialog = Window->findChild<TShortcutsDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(test::WaitFor([&] { return dialog->isVisible(); }));
    QTreeWidget& list = dialog->List();
    // Keyed by the action in column 1, holding the keys from column 0; if two rows named the same
    // action, only the last row's keys would be kept.
    std::map<std::string, std::string> shown;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        shown[list.topLevelItem(row)->text(1).toStdString()] =
            list.topLevelItem(row)->text(0).toStdString();
    const struct {
        const char* Action;
        const char* Keys;
    } cases[] = {
        {"Leave full screen, then default size, then close", "Esc"},
        {"Minimize", "Shift+Esc"},
        {"Pause view", "Space, Ctrl+P, P, F1"},
        {"Next frame", "F7, Right"},
        {"Next key frame", "F8, Ctrl+Right"},
        {"Open...", "Ctrl+O, F3"},
        {"Next movie", "PgDown"},
        {"Previous movie", "PgUp"},
        {"First movie", "Ctrl+Home"},
        {"First frame", "Home"},
        {"Full screen", "F11"},
        {"Playlist", "Q"},
        {"Exit", "Ctrl+Q"},
        {"Gamma correction", "G"},
        {"Previous frame", "Left"},
        {"One second forward", "Shift+Right"},
        {"One second back", "Shift+Left"},
        {"Volume up", "0"},
        {"Volume down", "9"},
        {"Mute", "M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        // Asserting first stops the lookup below from inserting an empty entry for a missing
        // action.
        ASSERT_EQ(shown.count(c.Action), 1u);
        EXPECT_EQ(shown[c.Action], c.Keys);
    }
    // One row for each command the key table has.
    std::set<int> commands;
    // The set counts each command once, however many keys it has: Pause view's four table entries
    // make one row.
    for (const TKeyEntry& entry : KeyTableMIVO) commands.insert(entry.Command);
    EXPECT_EQ(static_cast<std::size_t>(list.topLevelItemCount()), commands.size());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the list, not the dialog, so Esc must close the dialog from inside it, and before
    // sendEvent returns, since nothing waits.
    QCoreApplication::sendEvent(&list, &escape);
    EXPECT_FALSE(dialog->isVisible());
    // Esc stays in the dialog: the window's own Esc command does not run.
    EXPECT_TRUE(Window->isVisible());
}

}  // namespace
}  // namespace torvane
