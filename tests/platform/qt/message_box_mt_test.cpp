// The Qt message box: on the window thread a modal box with the icon of its type; from another
// thread the request waits for the window thread to show and dismiss it; shutting down releases
// waiting requests.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QMessageBox>
#include <QTimer>

#include "platform/qt/QtMessageBox.h"
#include "tests/support/BoxDismisser.h"
#include "tests/support/DiagnosticCapture.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

using test::TBoxDismisser;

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

// A box's event loop may ask for the same box again (a repeated error): no second box opens
// while the first is up, and the repeat goes to the diagnostic output. Another cause still gets
// its own box, and once the first box is gone the same cause shows again.
TEST(QtMessageBox, NoSecondBoxForTheSameCauseWhileOneIsOpen) {
    TQtMessageBox service;
    test::TDiagnosticCapture diagnostics;
    std::vector<QString> seen;
    bool asked = false;
    QTimer dismisser;  // closes the boxes, the first one only after it was asked again
    QObject::connect(&dismisser, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || (box->text() == "disk full" && !asked)) return;
        seen.push_back(box->text());
        box->accept();
    });
    dismisser.start(5);
    QTimer::singleShot(20, [&] {
        // Inside the first box's loop: the same cause again, then another one.
        QWidget* first = QApplication::activeModalWidget();
        EXPECT_EQ(service.Show("disk full", "Torvane Player", MB_ICONERROR), IDOK);
        EXPECT_EQ(QApplication::activeModalWidget(), first) << "no second box";
        service.Show("other", "Torvane Player", MB_ICONERROR);
        asked = true;
    });
    service.Show("disk full", "Torvane Player", MB_ICONERROR);
    EXPECT_EQ(seen, (std::vector<QString>{"other", "disk full"}));
    EXPECT_EQ(diagnostics.Text(), "Torvane Player: disk full\n");
    service.Show("disk full", "Torvane Player", MB_ICONERROR);
    EXPECT_EQ(seen.size(), 3u) << "shown again once the first box is gone";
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
