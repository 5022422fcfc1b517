#pragma once
// A read-only window showing the logbook's file and following it: records appended to the file
// appear as they are written. It shows the file's last part only (see logs/LogTail.h), so a huge
// log costs no more than a small one; the file is looked at twice a second and may not exist yet.
// A file that is not a regular file (a FIFO, a device) is never opened for reading; the window
// says so instead. The title shows the file's full path.
//
// Keys: while this window has the focus, its keys are its own: the arrows, Page Up/Down, Space,
// Home and End scroll the text, Ctrl+C copies, and Esc closes this window only. None of them
// reaches the player's key table.
//
// Threads: window thread only.

#include <functional>
#include <string>

#include <QPlainTextEdit>
#include <QTimer>

#include "logs/LogTail.h"

namespace torvane {

class TLogbookWindow : public QPlainTextEdit {
    Q_OBJECT
  public:
    // fileName: gives the log file to show, asked at every look (the day's file can change while
    // the window is open); a relative name is taken in the current directory.
    explicit TLogbookWindow(std::function<std::string()> fileName, QWidget* parent = nullptr);

    // Shows what was added since the last look (the file's last part after a change of file, or
    // when it was replaced or became shorter). Also what the timer runs.
    void Follow();
    // The full path of the file shown.
    const std::string& ShownFile() const { return Shown_; }

  protected:
    // Sees the keys before the player's application-wide key table does.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Append(const std::string& bytes);

    std::function<std::string()> FileName_;
    std::string Shown_;  // the full path of the file whose contents are shown
    TLogTail Tail_;
    QTimer Timer_;
};

}  // namespace torvane
