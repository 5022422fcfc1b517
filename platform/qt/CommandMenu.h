#pragma once
// A window's menu bar built from a menu table (resources/MenuTable.h): items carry command numbers
// and, where the table says so, check marks. Choosing an item calls the command handler with its
// number; the check marks change only through CheckItem, as the window's commands decide (choosing
// a checkable item does not toggle it by itself).
//
// Threads: window thread only. The actions belong to the menu bar given at construction.

#include <functional>
#include <map>
#include <span>

#include "resources/MenuTable.h"

class QAction;
class QMenuBar;

namespace torvane {

class TCommandMenu {
  public:
    using THandler = std::function<void(int command)>;

    TCommandMenu(QMenuBar& bar, std::span<const TMenuEntry> table, THandler handler);

    // Sets or clears the check mark of the item with that command; no item, no effect.
    void CheckItem(int command, bool checked);
    bool IsChecked(int command) const;
    // The item of a command, or null.
    QAction* Action(int command) const;

  private:
    std::map<int, QAction*> Actions_;
};

}  // namespace torvane
