/*
 * Builds the shortcut list from the key table. Each entry's key is written as Qt names it, and its
 * command is named by the first menu item with that command. Entries that share a command are
 * merged into one row. The dialog shows these rows in a two-column list with a Close button.
 */
#include "player/ShortcutsDialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "resources/KeyTable.h"
#include "resources/MenuTable.h"

namespace torvane {
namespace {

// The Qt key of a virtual-key code of the key table; 0 for none.
int QtKeyOf(uint16_t key) {
    // Letters, digits and F1 to F24 map by offset: 'C' gives Qt::Key_A + 2, which is Qt::Key_C.
    if (key >= 'A' && key <= 'Z') return Qt::Key_A + (key - 'A');
    if (key >= '0' && key <= '9') return Qt::Key_0 + (key - '0');
    if (key >= VK_F1 && key < VK_F1 + 24) return Qt::Key_F1 + (key - VK_F1);
    switch (key) {
        case VK_ESCAPE:
            return Qt::Key_Escape;
        case VK_SPACE:
            return Qt::Key_Space;
        case VK_PRIOR:
            return Qt::Key_PageUp;
        case VK_NEXT:
            return Qt::Key_PageDown;
        case VK_HOME:
            return Qt::Key_Home;
        case VK_RIGHT:
            return Qt::Key_Right;
        case VK_LEFT:
            return Qt::Key_Left;
        default:
            return 0;
    }
}

QString KeyText(const TKeyEntry& entry) {
    // Key_unknown is only a starting value; every path that reaches the end replaces it.
    QKeyCombination combination(Qt::Key_unknown);
    if (entry.Kind == TKeyKind::VirtualKey) {
        Qt::KeyboardModifiers modifiers;
        if (entry.Modifiers & kmShift) modifiers |= Qt::ShiftModifier;
        if (entry.Modifiers & kmControl) modifiers |= Qt::ControlModifier;
        if (entry.Modifiers & kmAlt) modifiers |= Qt::AltModifier;
        combination = QKeyCombination(modifiers, Qt::Key(QtKeyOf(entry.Key)));
    } else if (entry.Key >= 1 && entry.Key <= 26) {  // a control character: Ctrl and its letter
        // Key 16 gives Qt::Key_A + 15, so the text is Ctrl+P.
        combination = QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_A + entry.Key - 1));
    } else {
        // A typed letter: both cases are listed in the table, one key on the keyboard.
        return QString(QChar(entry.Key)).toUpper();
    }
    // NativeText writes the combination in the platform's own spelling.
    return QKeySequence(combination).toString(QKeySequence::NativeText);
}

QString ActionText(int command) {
    // Escape and Minimize get fixed texts ahead of the menu search.
    if (command == cmEscape)
        return QStringLiteral("Leave full screen, then default size, then close");
    if (command == cmMinimize) return QStringLiteral("Minimize");
    for (const TMenuEntry& entry : MenuMIVO) {
        if (entry.Kind != TMenuKind::Item || entry.Command != command) continue;
        // The first item with this command wins, and '&' mnemonic marks are dropped, so "&Pause
        // view" reads "Pause view". A command found in no item shows its number.
        return QString::fromUtf8(entry.Text).remove(QLatin1Char('&'));
    }
    return QString::number(command);
}

}  // namespace

std::vector<TShortcutRow> ShortcutRows() {
    std::vector<TShortcutRow> rows;
    for (const TKeyEntry& entry : KeyTableMIVO) {
        const QString key = KeyText(entry);
        // A linear search, so rows keep the order in which each command first appears.
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const TShortcutRow& r) { return r.Command == entry.Command; });
        if (row == rows.end()) {
            rows.push_back({key, ActionText(entry.Command), entry.Command});
        } else if (!row->Keys.split(QStringLiteral(", ")).contains(key)) {
            row->Keys += QStringLiteral(", ") + key;
        }
    }
    return rows;
}

TShortcutsDialog::TShortcutsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    List_ = new QTreeWidget(this);
    List_->setColumnCount(2);
    List_->setHeaderLabels({QStringLiteral("Keys"), QStringLiteral("Does")});
    List_->setRootIsDecorated(false);
    for (const TShortcutRow& row : ShortcutRows())
        List_->addTopLevelItem(new QTreeWidgetItem(QStringList{row.Keys, row.Action}));
    // The Keys column fits its longest text; the last column takes the rest.
    List_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close emits rejected, so the button and Esc both end in reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List_);
    layout->addWidget(buttons);
    resize(520, 460);
}

}  // namespace torvane
