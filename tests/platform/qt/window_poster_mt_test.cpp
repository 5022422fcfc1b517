// The window's message queue on Qt: posts from other threads reach the window thread in order, at
// most 35 wait undelivered, and never-refused posts pass the limit.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QThread>

#include "platform/qt/WindowPoster.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

TEST(WindowPoster, DeliversInOrderOnTheWindowThread) {
    std::vector<intptr_t> seen;
    std::vector<bool> onWindowThread;
    TWindowPoster poster([&](const TWindowMessage& m) {
        seen.push_back(m.LParam);
        onWindowThread.push_back(QThread::currentThread() == qApp->thread());
    });
    std::thread sender([&] {
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(poster.Queue().Post(0x4C8, 1, i));
    });
    sender.join();
    EXPECT_TRUE(seen.empty());  // nothing before the window thread runs its events
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(seen[i], i);
    for (bool on : onWindowThread) EXPECT_TRUE(on);
}

TEST(WindowPoster, RefusesTheThirtySixthUndeliveredMessage) {
    int delivered = 0;
    TWindowPoster poster([&](const TWindowMessage&) { ++delivered; });
    bool refused = false;
    std::thread sender([&] {
        for (int i = 0; i < 35; ++i) ASSERT_TRUE(poster.Queue().Post(0x4CA, 1, i));
        refused = !poster.Queue().Post(0x4CA, 1, 35);
        poster.Queue().PostAlways(0x3BD, 0, 99);  // a finished wave block is never refused
    });
    sender.join();
    EXPECT_TRUE(refused);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 36);
    EXPECT_EQ(poster.Queue().Pending(), 0u);
}

}  // namespace
}  // namespace torvane
