#pragma once
// TCheckReportWindow: the report of File > "Check movie...": whether movies may be shown in
// public, at 50 and at 55.5 ticks per second (checks/). It shows a plain verdict, one row per
// movie and rate with the most flashes and red flashes in any second and the brightness figures,
// and under a failing row its failing stretches. Movies, lists and patterns dropped on it, or
// chosen with "Check files...", are checked as a whole, as a drop on the player window expands
// them.
//
// Threads: the widget lives on the window thread. A check runs on a thread of its own with
// decoders of its own, so playback goes on meanwhile; a progress dialog that can cancel shows
// while it takes longer than a moment. Results come back to the window thread as queued calls.
// Ownership: ShowFor makes the report a child of the player window (Qt's parent ownership), one
// per player window; its destructor stops a running check and waits for its thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QDialog>
#include <QTimer>

#include "checks/CheckOptions.h"
#include "checks/MovieChecker.h"
#include "common/RollEntry.h"

class QLabel;
class QProgressDialog;
class QTreeWidget;

namespace torvane {

class TCheckReportWindow : public QDialog {
    Q_OBJECT
  public:
    // One movie and rate checked.
    struct TRow {
        TRollEntry Movie;
        TCheckOptions Options;
        TMovieCheckOutcome Outcome;
    };

    // Shows the owner's report window (made on first use) and checks the movie on screen; an
    // empty name checks nothing and says how to check files. gamma: the colours the player
    // previews with.
    static TCheckReportWindow* ShowFor(QWidget* owner, const std::string& movie, bool gamma);

    explicit TCheckReportWindow(QWidget* parent = nullptr);
    ~TCheckReportWindow() override;

    bool GammaCorrection = true;

    // Checks what the names stand for (movies, lists, patterns) at both rates, replacing the
    // report. A check still running is stopped first.
    void CheckNames(const std::vector<std::string>& names);
    // Stops a running check; what was checked so far stays in the report.
    void Stop();
    bool Busy() const { return !Done_; }

    // What the report shows (for tests and the accessible text).
    QString Verdict() const;
    QString Detail() const;
    const std::vector<TRow>& Rows() const { return Rows_; }
    QTreeWidget& Table() { return *Table_; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void ChooseFiles();
    void Join();
    void Run(std::stop_token stop, std::vector<std::string> names, TCheckOptions options);
    void ShowProgress();
    void Finished(bool stopped, const QString& error);
    void AddRow(const TRow& row);
    void ShowVerdict();

    QLabel* Verdict_ = nullptr;  // children of the window
    QLabel* Detail_ = nullptr;
    QTreeWidget* Table_ = nullptr;
    std::unique_ptr<QProgressDialog> Progress_;
    QTimer ProgressTimer_;
    std::vector<TRow> Rows_;  // window thread
    bool Stopped_ = false;
    QString Error_;

    // Shared with the worker.
    std::mutex Lock_;
    std::vector<TRow> Arrived_;       // guarded by Lock_: rows not yet shown
    std::string Checking_;            // guarded by Lock_: the movie being checked
    std::atomic<int> JobsDone_{0};    // movie-and-rate checks finished
    std::atomic<int> Jobs_{0};        // all of them, once the names are expanded
    std::atomic<double> JobDone_{0};  // share of the running one
    std::atomic<bool> Done_{true};
    std::jthread Worker_;
};

}  // namespace torvane
