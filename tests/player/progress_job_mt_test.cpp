// The window's worker-with-progress job: the work runs off the window thread, its progress shows
// in the dialog, Cancel reaches the work, a throw comes back as its text, and a job destroyed
// while it runs stops the work and delivers nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "player/ProgressJob.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

using namespace std::chrono_literals;

class ProgressJobTest : public ::testing::Test {
  protected:
    QWidget Window;
};

// Waits (on the worker) until the cancel arrives; false as work that stopped on it.
bool UntilCancelled(TJobProgress& progress) {
    while (!progress.Cancelled()) std::this_thread::sleep_for(1ms);
    return false;
}

TEST_F(ProgressJobTest, TheWorkRunsOnItsOwnThreadAndShowsItsProgress) {
    const std::thread::id windowThread = std::this_thread::get_id();
    std::thread::id workThread;
    std::atomic<bool> seen{false};
    QString shownLabel;
    int shownValue = -1, shownMaximum = -1;
    TProgressJob job(&Window, "Caption", "Starting");
    // The window thread reads the dialog as the user sees it, and then lets the work end.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (job.Dialog().labelText() != "Half way") return;
        shownLabel = job.Dialog().labelText();
        shownValue = job.Dialog().value();
        shownMaximum = job.Dialog().maximum();
        seen = true;
    });
    look.start(10);
    const TJobEnd end = job.Exec([&](TJobProgress& progress) {
        workThread = std::this_thread::get_id();
        progress.Set(0.5, "Half way");
        while (!seen) std::this_thread::sleep_for(1ms);
        return true;
    });
    EXPECT_EQ(end.Kind, TJobEnd::Done);
    EXPECT_NE(workThread, windowThread);
    EXPECT_EQ(shownLabel, "Half way");
    EXPECT_EQ(shownValue, 500);
    EXPECT_EQ(shownMaximum, 1000);
    EXPECT_EQ(job.Dialog().windowTitle(), "Caption");
    EXPECT_FALSE(job.Dialog().isVisible()) << "closed at the end";
    EXPECT_FALSE(job.Running());
}

TEST_F(ProgressJobTest, AnUnknownShareShowsABusyBar) {
    TProgressJob job(&Window, "Caption", "Starting");
    std::atomic<bool> seen{false};
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (job.Dialog().labelText() == "Busy") seen = job.Dialog().maximum() == 0;
    });
    look.start(10);
    job.Exec([&](TJobProgress& progress) {
        progress.Set(-1, "Busy");
        while (!seen) std::this_thread::sleep_for(1ms);
        return true;
    });
    EXPECT_TRUE(seen);
}

TEST_F(ProgressJobTest, TheDialogsCancelReachesTheWork) {
    TProgressJob job(&Window, "Caption", "Working");
    QTimer::singleShot(50, [&] { job.Dialog().findChild<QPushButton*>()->click(); });
    const TJobEnd end = job.Exec(UntilCancelled);
    EXPECT_EQ(end.Kind, TJobEnd::Cancelled);
    EXPECT_EQ(end.Error, "");
}

TEST_F(ProgressJobTest, AThrowEndsTheJobAsFailedWithItsText) {
    TProgressJob job(&Window, "Caption", "Working");
    const TJobEnd end =
        job.Exec([](TJobProgress&) -> bool { throw std::runtime_error("disk full"); });
    EXPECT_EQ(end.Kind, TJobEnd::Failed);
    EXPECT_EQ(end.Error, "disk full");
}

TEST_F(ProgressJobTest, AJobDestroyedWhileRunningStopsTheWorkAndDeliversNothing) {
    std::atomic<bool> workEnded{false};
    bool ended = false;
    auto job = std::make_unique<TProgressJob>(&Window, "Caption", "Working", 400);
    job->Start(
        [&](TJobProgress& progress) {
            UntilCancelled(progress);
            workEnded = true;
            return false;
        },
        [&](const TJobEnd&) { ended = true; });
    EXPECT_TRUE(job->Running());
    job.reset();
    EXPECT_TRUE(workEnded) << "the destructor waited for the work";
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended);
    EXPECT_EQ(Window.findChild<QProgressDialog*>(), nullptr);
}

}  // namespace
}  // namespace torvane
