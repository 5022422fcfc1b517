#pragma once
// TShortcutsDialog (? > Keyboard shortcuts): every key of the player's key table with what it
// does, keys written as Qt writes them ("Space", "Page Down", "Ctrl+Home"); the keys of one
// command share a row. Read from the key table and the menu, so that it lists exactly the keys
// the player answers.
//
// Threads: window thread. Ownership: the caller's (modeless; Esc or Close hides it).

#include <vector>

#include <QDialog>
#include <QString>

class QTreeWidget;

namespace torvane {

struct TShortcutRow {
    QString Keys;    // "Space, P, F1, Ctrl+P"
    QString Action;  // "Pause view"
    int Command = 0;
};

// The rows in the order of the key table's first entry for each command.
std::vector<TShortcutRow> ShortcutRows();

class TShortcutsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TShortcutsDialog(QWidget* parent = nullptr);
    QTreeWidget& List() { return *List_; }

  private:
    QTreeWidget* List_ = nullptr;  // owned by the dialog
};

}  // namespace torvane
