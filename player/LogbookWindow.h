#pragma once
// A read-only window showing a log file of the logbook and following it: records appended to the
// file appear as they are written. The file is looked at twice a second; it may not exist yet.
//
// Threads: window thread only.

#include <cstdint>
#include <functional>
#include <string>

#include <QPlainTextEdit>
#include <QTimer>

namespace torvane {

class TLogbookWindow : public QPlainTextEdit {
    Q_OBJECT
  public:
    // fileName: gives the file to show, asked at every look (the day's file can change while the
    // window is open).
    explicit TLogbookWindow(std::function<std::string()> fileName, QWidget* parent = nullptr);

    // Reads what was added since the last look (everything after a change of file or when the
    // file became shorter). Also what the timer runs.
    void Follow();
    const std::string& ShownFile() const { return Shown_; }

  private:
    std::function<std::string()> FileName_;
    std::string Shown_;   // the file whose contents are shown
    int64_t Offset_ = 0;  // bytes of it shown so far
    QTimer Timer_;
};

}  // namespace torvane
