// Menus built from the menu tables: every item with its text, hint, command number and initial
// check mark; choosing an item gives its command and leaves the check mark to the command.

#include <gtest/gtest.h>

#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/qt/CommandMenu.h"
#include "resources/MenuTable.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

// Builds the menu from the MenuMIVO table, then looks up each listed item by command number
// through menu.Action and checks its text (with '&' before the mnemonic letter and the shortcut
// after a tab), whether it is checkable and its initial check mark.
TEST(CommandMenu, PlayerMenuItemsTextsHintsAndMarks) {
    QMenuBar bar;
    std::vector<int> chosen;
    // The callback gets the command number of every triggered action; chosen keeps them in order
    // for the comparison at the end.
    TCommandMenu menu(bar, MenuMIVO, [&](int command) { chosen.push_back(command); });

    struct TExpected {
        int Command;
        const char* Text;
        bool Checkable, Checked;
    };
    const TExpected items[] = {
        {104, "&Open...\tCtrl+O", false, false},
        {124, "&First frame\tHome", false, false},
        {105, "&Next frame\tRight", false, false},
        {119, "Next &key frame\tF7", false, false},
        {106, "&Pause view\tSpace", true, false},
        {123, "&First movie\tCtrl+Home", false, false},
        {122, "Pre&vious movie\tPage Up", false, false},
        {120, "Ne&xt movie\tPage Down", false, false},
        {108, "E&xit\tCtrl+Q", false, false},
        {112, "&Sleep when idle time", true, true},
        {125, "Write &log to file", true, false},
        {121, "&Forward", true, true},
        {107, "&Replace on open", true, true},
        {110, "5&0 fps", true, true},
        {111, "5&5,5 fps", true, false},
        {117, "File &buffering", true, true},
        {114, "&Gamma correction", true, true},
        {118, "Refresh\tF5", false, false},
        {102, "&Background picture\tB", true, true},
        {101, "&Stretch to window", true, true},
        {113, "&Always on top", true, false},
        {109, "&Default size", false, false},
        {146, "&Full screen\tF11", true, false},
        {115, "&Statistic\tS", false, false},
        {116, "&Logbook\tL", false, false},
        {147, "&Playlist\tQ", false, false},
        {149, "&Keyboard shortcuts", false, false},
        {103, "&About", false, false},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.Command);
        // ASSERT_NE returns from the whole test, so one missing command also stops the checks of
        // every later item.
        QAction* action = menu.Action(item.Command);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text().toStdString(), item.Text);
        EXPECT_EQ(action->isCheckable(), item.Checkable);
        EXPECT_EQ(action->isChecked(), item.Checked);
    }
    // The top-level menus and the nesting of the submenus.
    const auto top = bar.actions();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), "&File");
    EXPECT_EQ(top[1]->text(), "&Options");
    EXPECT_EQ(top[2]->text(), "&?");
    QStringList options;
    // Separators are written as "-" so that the joined string also pins where the separator sits,
    // between IMG movies and Gamma correction.
    for (QAction* a : top[1]->menu()->actions()) options << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(options.join("|").toStdString(),
              "&Sleep when idle time|Write &log to file|Panel &output...|Movie se&quence|"
              "&IMG movies|-|&Gamma correction|So&und|Refresh\tF5|&Window|&View");
    // Index 4 of the Options menu is "&IMG movies"; the 50 fps action's parent is a submenu whose
    // own parent is that menu, so the nesting is two levels deep.
    EXPECT_EQ(menu.Action(110)->parent()->parent(),
              top[1]->menu()->actions()[4]->menu());  // Frame rate inside IMG movies

    // Choosing a checkable item gives its command and leaves the mark alone.
    menu.Action(110)->trigger();
    // Triggering a checkable QAction would normally flip its mark; the checks below show 110 still
    // checked and 113 still unchecked, so only CheckItem changes a mark.
    menu.Action(113)->trigger();
    EXPECT_EQ(chosen, (std::vector<int>{110, 113}));
    EXPECT_TRUE(menu.IsChecked(110));
    EXPECT_FALSE(menu.IsChecked(113));
    menu.CheckItem(113, true);
    EXPECT_TRUE(menu.IsChecked(113));
    // A command number with no action is ignored rather than failing.
    menu.CheckItem(999, true);  // no such item: nothing
}

TEST(CommandMenu, StatisticMenuHasATopLevelItem) {
    QMenuBar bar;
    std::vector<int> chosen;
    TCommandMenu menu(bar, MenuStat, [&](int command) { chosen.push_back(command); });
    ASSERT_EQ(bar.actions().size(), 2);
    // The same QAction object sits directly on the bar, not inside a submenu.
    EXPECT_EQ(bar.actions()[0], menu.Action(118));
    EXPECT_EQ(bar.actions()[0]->text(), "&Update Now!");
    EXPECT_EQ(bar.actions()[1]->text(), "Options");
    // In this table only 122 starts checked; 121, 123 and 124 start unchecked.
    EXPECT_TRUE(menu.IsChecked(122));
    for (int command : {121, 123, 124}) EXPECT_FALSE(menu.IsChecked(command));
    bar.actions()[0]->trigger();
    EXPECT_EQ(chosen, std::vector<int>{118});
}

}  // namespace
}  // namespace torvane
