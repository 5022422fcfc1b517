/*
 * Builds a menu bar by walking the table once, with a stack of the popups being filled: a popup
 * entry opens a menu on the innermost open popup (or on the bar when none is open), an end entry
 * closes the innermost one, and separators and items go into the innermost one. Each item's
 * trigger first undoes Qt's own toggling of its check mark and then calls the handler with the
 * item's command. Actions_ maps commands to their actions, so that CheckItem, IsChecked and Action
 * can find an item after construction.
 */
#include "platform/qt/CommandMenu.h"

#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace torvane {
namespace {

QString ItemText(const TMenuEntry& entry) {
    QString text = QString::fromUtf8(entry.Text);
    // Qt shows the text after a tab right-aligned, in the shortcut column.
    if (*entry.Hint) text += QLatin1Char('\t') + QString::fromUtf8(entry.Hint);
    return text;
}

}  // namespace

TCommandMenu::TCommandMenu(QMenuBar& bar, std::span<const TMenuEntry> table, THandler handler) {
    std::vector<QMenu*> open;  // the popups being filled, innermost last
    for (const TMenuEntry& entry : table) {
        switch (entry.Kind) {
            case TMenuKind::Popup: {
                QMenu* menu = open.empty() ? bar.addMenu(QString::fromUtf8(entry.Text))
                                           : open.back()->addMenu(QString::fromUtf8(entry.Text));
                open.push_back(menu);
                break;
            }
            case TMenuKind::End:
                // An end entry with no popup open is ignored, as is a separator at the top level,
                // so an unbalanced table cannot empty the stack twice.
                if (!open.empty()) open.pop_back();
                break;
            case TMenuKind::Separator:
                if (!open.empty()) open.back()->addSeparator();
                break;
            case TMenuKind::Item: {
                QAction* action = open.empty() ? bar.addAction(ItemText(entry))
                                               : open.back()->addAction(ItemText(entry));
                action->setCheckable(entry.Check != TMenuCheck::None);
                action->setChecked(entry.Check == TMenuCheck::On);
                const int command = entry.Command;
                // The action is the connection's context, so the connection ends with the action;
                // each lambda holds its own copy of the handler.
                QObject::connect(action, &QAction::triggered, action,
                                 [action, command, handler](bool checked) {
                                     // Undo Qt's own toggle: the command sets the mark itself.
                                     if (action->isCheckable()) action->setChecked(!checked);
                                     handler(command);
                                 });
                // With two items of the same command, the later one replaces the earlier here:
                // both still call the handler, but only the later one is reached by CheckItem,
                // IsChecked and Action.
                Actions_[command] = action;
                break;
            }
        }
    }
}

void TCommandMenu::CheckItem(int command, bool checked) {
    if (QAction* action = Action(command)) action->setChecked(checked);
}

bool TCommandMenu::IsChecked(int command) const {
    const QAction* action = Action(command);
    // An unknown command reads as unchecked.
    return action && action->isChecked();
}

QAction* TCommandMenu::Action(int command) const {
    auto found = Actions_.find(command);
    return found == Actions_.end() ? nullptr : found->second;
}

}  // namespace torvane
