// The Qt message box: on the window thread a modal box with the icon of its type; from another
// thread the request waits for the window thread to show and dismiss it; shutting down releases
// waiting requests.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QMessageBox>
#include <QTimer>

#include "platform/qt/QtMessageBox.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

struct TSeenBox {
    QString Title, Text;
    QMessageBox::Icon Icon;
};

// Dismisses every modal message box that appears, remembering what it showed.
class TBoxDismisser {
  public:
    TBoxDismisser() {
        QObject::connect(&Timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            Seen.push_back({box->windowTitle(), box->text(), box->icon()});
            box->accept();
        });
        Timer_.start(5);
    }
    std::vector<TSeenBox> Seen;

  private:
    QTimer Timer_;
};

TEST(QtMessageBox, OnTheWindowThreadAModalBox) {
    TQtMessageBox service;
    TBoxDismisser dismisser;
    EXPECT_EQ(service.Show("Bad IMG file", "#3", MB_ICONEXCLAMATION), IDOK);
    ASSERT_EQ(dismisser.Seen.size(), 1u);
    EXPECT_EQ(dismisser.Seen[0].Title, "#3");
    EXPECT_EQ(dismisser.Seen[0].Text, "Bad IMG file");
    EXPECT_EQ(dismisser.Seen[0].Icon, QMessageBox::Warning);
    service.Show("x", "y", MB_ICONERROR);
    service.Show("x", "y", MB_ICONINFORMATION);
    service.Show("x", "y", MB_OK);
    ASSERT_EQ(dismisser.Seen.size(), 4u);
    EXPECT_EQ(dismisser.Seen[1].Icon, QMessageBox::Critical);
    EXPECT_EQ(dismisser.Seen[2].Icon, QMessageBox::Information);
    EXPECT_EQ(dismisser.Seen[3].Icon, QMessageBox::NoIcon);
}

TEST(QtMessageBox, AnotherThreadWaitsForTheWindowThread) {
    TQtMessageBox service;
    TBoxDismisser dismisser;
    std::atomic<bool> done{false};
    std::atomic<int> result{0};
    std::thread asker([&] {
        result = service.Show("In system of no more free timers", "System Error", 48);
        done = true;
    });
    // The box appears only when the window thread runs its events; the asker waits until then.
    for (int i = 0; i < 2000 && !done; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    asker.join();
    EXPECT_EQ(result.load(), IDOK);
    ASSERT_EQ(dismisser.Seen.size(), 1u);
    EXPECT_EQ(dismisser.Seen[0].Title, "System Error");
    EXPECT_EQ(dismisser.Seen[0].Text, "In system of no more free timers");
}

TEST(QtMessageBox, ShutdownReleasesAWaitingThread) {
    TQtMessageBox service;
    std::atomic<int> result{0};
    std::thread asker([&] { result = service.Show("text", "caption", MB_ICONERROR); });
    // Without the window thread running its events the request would wait forever.
    while (result == 0) {
        service.Shutdown();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    asker.join();
    EXPECT_EQ(result.load(), IDOK);
    TBoxDismisser dismisser;
    QCoreApplication::processEvents();  // the request left queued shows nothing now
    std::thread late([&] { EXPECT_EQ(service.Show("late", "caption", 0), IDOK); });
    late.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dismisser.Seen.empty());
}

}  // namespace
}  // namespace torvane
