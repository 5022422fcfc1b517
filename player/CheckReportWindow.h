#pragma once
// TCheckReportWindow: the report of File > "Check movie...": whether movies may be shown in
// public, at 50 and at 55.5 ticks per second (checks/). It shows a plain verdict, one row per
// movie and rate with the most flashes and red flashes in any second, the brightness figures and
// what was measured, under a failing row its failing stretches, each with what to do in one
// sentence, and extended flashing as a warning; below, the plot of the chosen row (flashes a
// second against the limit, brightness, failing stretches shaded). Movies, lists and patterns
// dropped on it, or chosen with "Check files...", are checked as a whole, as a drop on the player
// window expands them; ShowForSequence checks the player's whole sequence.
//
// Threads: the widget lives on the window thread. A check runs on the worker thread of a
// TProgressJob (player/ProgressJob.h) with decoders of its own, so playback goes on meanwhile; the
// job's progress dialog, which can cancel, shows while it takes longer than a moment. Rows come
// over to the window thread as they are made. Ownership: ShowFor makes the report a child of the
// player window (Qt's parent ownership), one per player window; its destructor stops a running
// check and waits for its thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QDialog>
#include <QStringList>

#include "checks/CheckOptions.h"
#include "checks/MovieChecker.h"
#include "common/RollEntry.h"

class QLabel;
class QTreeWidget;

namespace torvane {

class TCheckPlotView;
class TJobProgress;
class TProgressJob;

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
    // The same for the movies of a sequence, each on its own, in their order.
    static TCheckReportWindow* ShowForSequence(QWidget* owner,
                                               const std::vector<TRollEntry>& movies, bool gamma);

    explicit TCheckReportWindow(QWidget* parent = nullptr);
    ~TCheckReportWindow() override;

    bool GammaCorrection = true;

    // Checks what the names stand for (movies, lists, patterns) at both rates, replacing the
    // report. A check still running is stopped first.
    void CheckNames(const std::vector<std::string>& names);
    // Checks these movies (already expanded) at both rates, replacing the report.
    void CheckMovies(const std::vector<TRollEntry>& movies);
    // Stops a running check; what was checked so far stays in the report.
    void Stop();
    bool Busy() const;

    // What the report shows (for tests and the accessible text).
    QString Verdict() const;
    QString Detail() const;
    const std::vector<TRow>& Rows() const { return Rows_; }
    QTreeWidget& Table() { return *Table_; }
    TCheckPlotView& Plot() { return *Plot_; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void ChooseFiles();
    // The checking thread's work: false when it stopped on a cancel.
    bool Run(TJobProgress& progress, std::vector<std::string> names, std::vector<TRollEntry> movies,
             TCheckOptions options);
    void Start(std::vector<std::string> names, std::vector<TRollEntry> movies);
    // Moves the rows the check has made into the report.
    void TakeArrived();
    void ShowPlotOfCurrent();
    void AddRow(const TRow& row);
    void ShowVerdict();
    QString FailDetail(const QStringList& failingRates) const;

    QLabel* Verdict_ = nullptr;  // children of the window
    QLabel* Detail_ = nullptr;
    QTreeWidget* Table_ = nullptr;
    TCheckPlotView* Plot_ = nullptr;
    std::vector<TRow> Rows_;  // window thread
    bool Stopped_ = false;    // window thread
    QString Error_;           // window thread

    std::mutex Lock_;
    std::vector<TRow> Arrived_;  // guarded by Lock_: rows made by the check, not yet shown
    // The running or last check; declared last, so that it stops before what it writes goes.
    std::unique_ptr<TProgressJob> Job_;
};

}  // namespace torvane
