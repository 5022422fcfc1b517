#include "player/LogbookWindow.h"

#include <QFile>
#include <QFontDatabase>
#include <QScrollBar>

namespace torvane {
namespace {

// A record holds a NUL after the movie's name and ends with CR LF.
QString Printable(const QByteArray& bytes) {
    QByteArray text = bytes;
    text.replace('\0', "");
    text.replace("\r\n", "\n");
    return QString::fromUtf8(text);
}

}  // namespace

TLogbookWindow::TLogbookWindow(std::function<std::string()> fileName, QWidget* parent)
    : QPlainTextEdit(parent), FileName_(std::move(fileName)) {
    setReadOnly(true);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWordWrapMode(QTextOption::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    resize(560, 300);
    connect(&Timer_, &QTimer::timeout, this, &TLogbookWindow::Follow);
    Timer_.start(500);
    Follow();
}

void TLogbookWindow::Follow() {
    const std::string name = FileName_();
    QFile file(QString::fromStdString(name));
    const bool open = file.open(QIODevice::ReadOnly);
    if (name != Shown_ || (open && file.size() < Offset_)) {
        Shown_ = name;
        Offset_ = 0;
        clear();
        setWindowTitle(QStringLiteral("Logbook - %1").arg(QString::fromStdString(name)));
    }
    if (!open || file.size() == Offset_) return;
    file.seek(Offset_);
    const QByteArray added = file.readAll();
    Offset_ += added.size();
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    moveCursor(QTextCursor::End);
    insertPlainText(Printable(added));
    if (atEnd) bar->setValue(bar->maximum());
}

}  // namespace torvane
