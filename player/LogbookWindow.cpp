/*
 * Shows a log file in a read-only text view and follows it. A timer calls Follow every 500 ms.
 * Follow resolves the file's full path, asks TLogTail what changed, clears the view on a restart
 * and appends new bytes. An application-wide event filter takes every key pressed in this window
 * so the player's key table never sees it.
 */
#include "player/LogbookWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <filesystem>

namespace torvane {
namespace {

// Lines kept while following, so that a window left open for days stays small.
constexpr int MaxLines = 20000;

// A record holds a NUL after the movie's name and ends with CR LF.
QString Printable(std::string bytes) {
    // The NULs are removed first so the CR LF check below sees adjacent bytes.
    std::erase(bytes, '\0');
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Only a CR followed by LF is dropped, so CR LF becomes LF; a lone CR stays.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FullPath(const std::string& name) {
    std::error_code error;
    const auto path = std::filesystem::absolute(name, error);
    // If the path cannot be made absolute, the name is shown as given.
    return error ? name : path.lexically_normal().string();
}

}  // namespace

TLogbookWindow::TLogbookWindow(std::function<std::string()> fileName, QWidget* parent)
    : QPlainTextEdit(parent), FileName_(std::move(fileName)) {
    setReadOnly(true);
    // Closing this window never counts toward quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWordWrapMode(QTextOption::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Past MaxLines, the oldest lines are dropped from the top.
    setMaximumBlockCount(MaxLines);
    resize(560, 300);
    // Installed after the player's key table, so it sees the keys first.
    qApp->installEventFilter(this);
    connect(&Timer_, &QTimer::timeout, this, &TLogbookWindow::Follow);
    Timer_.start(500);
    // Called at once, so the text and title are there before the first tick.
    Follow();
}

void TLogbookWindow::Follow() {
    const std::string path = FullPath(FileName_());
    if (path != Shown_) {
        Shown_ = path;
        setWindowTitle(QStringLiteral("Logbook - %1").arg(QString::fromStdString(path)));
    }
    const TLogTail::TLook look = Tail_.Look(path);
    // A restart means a new file, or one replaced or cut short; the old text no longer matches it.
    if (look.Restart) clear();
    setPlaceholderText(
        look.Error.empty()
            ? QStringLiteral("Nothing has been logged to this file yet.")
            : QStringLiteral("Cannot show %1: %2")
                  .arg(QString::fromStdString(path), QString::fromStdString(look.Error)));
    if (!look.Text.empty()) Append(look.Text);
}

void TLogbookWindow::Append(const std::string& bytes) {
    QScrollBar* bar = verticalScrollBar();
    // Measured before the insert: the view follows new text only when it was already scrolled to
    // the bottom.
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(Printable(bytes));
    if (atEnd) bar->setValue(bar->maximum());
}

bool TLogbookWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QPlainTextEdit::eventFilter(watched, event);
    const auto* widget = qobject_cast<const QWidget*>(watched);
    // Keys aimed at widgets of other windows pass on untouched.
    if (!widget || widget->window() != this) return QPlainTextEdit::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        close();
    } else {
        keyPressEvent(key);
    }
    // Every key in this window is consumed here, so it goes no further than this window's own
    // handling.
    return true;
}

}  // namespace torvane
