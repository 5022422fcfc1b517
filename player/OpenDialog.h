#pragma once
// The open dialog of the player window (command 104): Qt's own file dialog with the program's five
// file types, and the conversion of the chosen names into the names buffer that the sequence's
// AddNames reads (sequence/RollsOrderLFN.h).
//
// Threads: the dialog is a widget (window thread only); DialogNames is plain data and may run
// anywhere. Ownership: CreateOpenDialog's caller owns the dialog it returns.

#include <memory>
#include <string>
#include <vector>

#include <QStringList>

class QFileDialog;
class QWidget;

namespace torvane {

// The file types in the dialog's order, in Qt's filter syntax. The dialog shows each one's
// description from the string table unchanged (see OpenDialog.cpp).
QStringList OpenDialogFilters();

// A dialog for choosing one or more existing files, the first file type selected. It is set up but
// not shown: the caller runs exec() and reads selectedFiles().
std::unique_ptr<QFileDialog> CreateOpenDialog(QWidget* parent);

// The names buffer of a choice, for AddNames(Buffer, FileOffset).
struct TDialogNames {
    std::string Buffer;
    unsigned FileOffset = 0;
};

// One name: the buffer holds it, and FileOffset points at its file part (after the last '/'), so
// that AddNames reads it as a single name. Several names: their deepest common folder, a NUL, each
// name relative to that folder followed by a NUL, and a final NUL; FileOffset points at the first
// name. Names are all absolute (as the dialog gives them) or all relative; an empty list gives an
// empty buffer, which AddNames passes over.
TDialogNames DialogNames(const std::vector<std::string>& files);

}  // namespace torvane
