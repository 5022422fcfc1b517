#pragma once
// TProgressJob: long work of the window (Make IMG movie, Export video, Check before showing) on a
// worker thread of its own, behind a window-modal progress dialog whose Cancel asks the work to
// stop. The work tells how far it is through TJobProgress; the window thread shows that every
// 100 ms. When the work has ended, its end (done, cancelled, or failed with the exception's text)
// comes to the window thread, after the worker thread has been joined: what the work wrote for
// its caller is then the window thread's to read.
//
// Threads: the job is made, started, cancelled and destroyed on the window thread; the work runs
// on the job's thread. Ownership: the job owns its thread and its dialog (a child of the parent
// widget while it lives); destroying the job cancels the work, waits for the thread and drops an
// end not yet delivered.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <QObject>
#include <QString>
#include <QTimer>

class QProgressDialog;
class QWidget;

namespace torvane {

// What the work tells the window, and whether the user cancelled. Any thread.
class TJobProgress {
  public:
    // share: how much is done, 0..1; negative when it is not known (a busy bar). label: the
    // dialog's text.
    void Set(double share, const QString& label);
    bool Cancelled() const { return Cancel_.load(); }
    // For work that polls a flag of its own (the encoder's hooks).
    const std::atomic<bool>& CancelFlag() const { return Cancel_; }

  private:
    friend class TProgressJob;
    std::atomic<bool> Cancel_{false};
    std::mutex Lock_;
    double Share_ = 0;      // guarded by Lock_
    QString Label_;         // guarded by Lock_
    bool Changed_ = false;  // guarded by Lock_
};

// How the work ended.
struct TJobEnd {
    enum TKind { Done, Cancelled, Failed } Kind = Done;
    std::string Error;  // Failed: what the work threw
};

class TProgressJob : public QObject {
    Q_OBJECT

  public:
    // The work: runs on the job's thread; true when it ran to its end, false when it stopped on
    // a cancel. An exception it throws ends the job as Failed with the exception's text.
    using TWork = std::function<bool(TJobProgress&)>;

    // caption: the dialog's title; label: its text until the work sets one. The dialog shows
    // after minimumDurationMs (0: at once).
    TProgressJob(QWidget* parent, const QString& caption, const QString& label,
                 int minimumDurationMs = 0);
    ~TProgressJob() override;
    TProgressJob(const TProgressJob&) = delete;
    TProgressJob& operator=(const TProgressJob&) = delete;

    // Starts the work; ended runs on the window thread once it has ended (it may not destroy
    // the job). One start per job.
    void Start(TWork work, std::function<void(const TJobEnd&)> ended);
    // Starts the work and returns its end; the window's events go on meanwhile.
    TJobEnd Exec(TWork work);
    // Asks the work to stop (as the dialog's Cancel does).
    void Cancel();
    bool Running() const { return Running_; }

    // Runs on the window thread each time the progress is shown (every 100 ms, and once more
    // when the work has ended, before `ended`): for work that hands results over as it goes.
    std::function<void()> OnShow;

    QProgressDialog& Dialog() { return *Dialog_; }

  private:
    void Show();
    void Finish();

    std::unique_ptr<QProgressDialog> Dialog_;
    QTimer ShowTimer_;
    TJobProgress Progress_;
    std::function<void(const TJobEnd&)> Ended_;  // window thread
    TJobEnd End_;                                // written by the worker, read after the join
    bool Running_ = false;                       // window thread
    std::thread Worker_;
};

}  // namespace torvane
