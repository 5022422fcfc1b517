/*
 * Runs work on a thread of its own while a window-thread timer copies what the work posts to
 * TJobProgress into a progress dialog. Cancel only sets an atomic flag that the work reads. When
 * the work returns or throws, the worker stores End_ and queues Finish, which joins the thread
 * before it reads End_.
 */
#include "player/ProgressJob.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include <QEventLoop>
#include <QProgressDialog>

namespace torvane {
namespace {

// The resolution of the bar: a share of 0.4567 becomes lround(456.7) = 457 out of 1000.
constexpr int Steps = 1000;

}  // namespace

void TJobProgress::Set(double share, const QString& label) {
    std::lock_guard lock(Lock_);
    Share_ = share;
    Label_ = label;
    Changed_ = true;
}

TProgressJob::TProgressJob(QWidget* parent, const QString& caption, const QString& label,
                           int minimumDurationMs)
    : Dialog_(std::make_unique<QProgressDialog>(label, tr("Cancel"), 0, Steps, parent)) {
    Dialog_->setWindowTitle(caption);
    Dialog_->setWindowModality(Qt::WindowModal);
    Dialog_->setMinimumDuration(minimumDurationMs);
    // Neither closes nor resets at the maximum, so a share of 1 does not take the dialog away
    // before Finish closes it.
    Dialog_->setAutoClose(false);
    Dialog_->setAutoReset(false);
    connect(Dialog_.get(), &QProgressDialog::canceled, this, &TProgressJob::Cancel);
    ShowTimer_.setInterval(100);
    connect(&ShowTimer_, &QTimer::timeout, this, &TProgressJob::Show);
}

TProgressJob::~TProgressJob() {
    // Cancels before joining, so the work is asked to stop rather than left to run to its end
    // while the destructor waits.
    Cancel();
    if (Worker_.joinable()) Worker_.join();
}

void TProgressJob::Cancel() {
    Progress_.Cancel_ = true;
}

void TProgressJob::Start(TWork work, std::function<void(const TJobEnd&)> ended) {
    Ended_ = std::move(ended);
    Running_ = true;
    Worker_ = std::thread([this, work = std::move(work)] {
        try {
            End_.Kind = work(Progress_) ? TJobEnd::Done : TJobEnd::Cancelled;
        } catch (const std::exception& error) {
            End_ = {TJobEnd::Failed, error.what()};
        } catch (...) {
            End_ = {TJobEnd::Failed, "unknown error"};
        }
        // Dropped unread when the job is destroyed first.
        QMetaObject::invokeMethod(this, &TProgressJob::Finish, Qt::QueuedConnection);
    });
    if (Dialog_->minimumDuration() == 0) Dialog_->show();
    ShowTimer_.start();
}

TJobEnd TProgressJob::Exec(TWork work) {
    QEventLoop waiting;
    TJobEnd end;
    Start(std::move(work), [&](const TJobEnd& ended) {
        end = ended;
        waiting.quit();
    });
    // A nested loop. The reference captures above stay valid because exec returns only after ended
    // has run.
    waiting.exec();
    return end;
}

void TProgressJob::Show() {
    bool changed = false;
    double share = 0;
    QString label;
    {
        std::lock_guard lock(Progress_.Lock_);
        changed = std::exchange(Progress_.Changed_, false);
        share = Progress_.Share_;
        label = Progress_.Label_;
    }
    // Outside the lock: a modal dialog's setValue handles events, this timer's among them.
    if (changed) {
        if (share < 0) {
            Dialog_->setMaximum(0);  // a busy bar: how much is left is not known
        } else {
            // The maximum is set again each time, so a known share after a busy stretch shows as a
            // bar again.
            Dialog_->setMaximum(Steps);
            Dialog_->setValue(static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * Steps)));
        }
        Dialog_->setLabelText(label);
    }
    if (OnShow) OnShow();
}

void TProgressJob::Finish() {
    // Joins first because End_ is the worker's until then. The extra Show delivers the last
    // progress and OnShow before ended runs.
    Worker_.join();
    Running_ = false;
    Show();
    ShowTimer_.stop();
    Dialog_->close();
    // Moved out so that ended runs once, and so that Ended_ is already empty while it runs.
    auto ended = std::move(Ended_);
    if (ended) ended(End_);
}

}  // namespace torvane
