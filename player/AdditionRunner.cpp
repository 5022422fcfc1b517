/*
 * Runs the given addition on a worker thread while the window thread waits in a local event loop.
 * The two threads share only stack atomics: the worker's Progress hook stores counts, and a timer
 * firing every PollMs copies them into the dialog label, passes a dialog cancel back through the
 * flag the sequence points at, and quits the loop once the worker sets done. After the join, the
 * hooks are cleared and the worker's exception is returned, marked Cancelled when it is a
 * TAdditionCancelled.
 */
#include "player/AdditionRunner.h"

#include <atomic>
#include <mutex>
#include <thread>

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include "sequence/ExpansionLimitError.h"
#include "sequence/RollsOrderLFN.h"

namespace torvane {
namespace {

// Period of the poll; a finished worker is noticed at most about this long after it sets done.
constexpr int PollMs = 30;

QString ProgressText(int64_t lines, int64_t searched) {
    return QStringLiteral("Adding movies: %1 list lines read, %2 folder entries searched")
        .arg(lines)
        .arg(searched);
}

}  // namespace

TAdditionRunner::TResult TAdditionRunner::Run(QWidget* parent, TRollsOrderLFN& order,
                                              const std::function<void(TRollsOrderLFN&)>& add) {
    TResult result;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::atomic<int64_t> lines{0};
    std::atomic<int64_t> searched{0};
    std::mutex sourcesLock;
    // These hooks point at locals of this frame and are called on the worker thread, so they are
    // cleared below, after the join and before return.
    order.Cancel = &cancel;
    order.Progress = [&](int64_t l, int64_t s) {
        lines.store(l, std::memory_order_relaxed);
        searched.store(s, std::memory_order_relaxed);
    };
    order.OnListSource = [&](int32_t depth, const std::string& name) {
        const std::lock_guard lock(sourcesLock);
        result.ListSources.emplace_back(depth, name);
    };
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            add(order);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    });

    QEventLoop loop;
    QProgressDialog progress(ProgressText(0, 0), QStringLiteral("Cancel"), 0, 0, parent);
    progress.setWindowTitle(QStringLiteral("Torvane Player"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // cancel() keeps the dialog from showing by itself, and reset() then clears the cancelled
    // flag, so wasCanceled() starts false and the single-shot below is the only way the dialog
    // appears.
    progress.cancel();  // no automatic showing: it shows after the delay below
    progress.reset();
    QTimer::singleShot(ProgressDelayMs, &progress, [&] {
        if (!done.load()) progress.show();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done.load()) {
            loop.quit();
            return;
        }
        if (progress.wasCanceled()) cancel = true;
        progress.setLabelText(ProgressText(lines.load(std::memory_order_relaxed),
                                           searched.load(std::memory_order_relaxed)));
    });
    poll.start(PollMs);
    // A worker that has already finished needs no loop; running one would only wait for the next
    // poll to quit it.
    if (!done.load()) loop.exec();
    // The worker refers to these locals until its lambda returns, so the join must come before
    // anything here goes out of scope.
    worker.join();
    poll.stop();
    progress.hide();

    order.Cancel = nullptr;
    order.Progress = nullptr;
    order.OnListSource = nullptr;
    result.Error = error;
    // Rethrowing only tests the exception's type; any other exception stays in Error with
    // Cancelled left false.
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const TAdditionCancelled&) {
            result.Cancelled = true;
        } catch (...) {
        }
    }
    return result;
}

}  // namespace torvane
