// The screen-saver inhibitor against a private session bus with a screen-saver service of the
// test's own: Inhibit while asked to, UnInhibit with the cookie; without a bus, nothing.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include "platform/qt/ScreenSaverInhibitor.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

// The screen-saver service: records the calls it receives.
class TFakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
  public:
    // Each call received, as text and in order, so one comparison checks both what was called and
    // its arguments.
    QStringList Calls;
  public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        Calls << QStringLiteral("Inhibit %1 %2").arg(application, reason);
        // A fixed cookie, so the release that follows can be expected as "UnInhibit 42".
        return 42;
    }
    void UnInhibit(uint cookie) { Calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

class ScreenSaverTest : public ::testing::Test {
  protected:
    // Starts a private bus daemon for each test, skipping when none is installed;
    // --print-address=1 writes the bus address as the first line on standard output, and --nofork
    // keeps the daemon as the child that TearDown kills.
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon";
        Daemon.start(daemon, {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(Daemon.waitForReadyRead(5000));
        Address = QString::fromUtf8(Daemon.readLine()).trimmed();
        ASSERT_FALSE(Address.isEmpty());
    }
    void TearDown() override {
        // Qt reuses a named connection that still exists, so both names are dropped before the
        // daemon goes; the next test then connects afresh to its own bus.
        QDBusConnection::disconnectFromBus("service");
        QDBusConnection::disconnectFromBus("player");
        Daemon.kill();
        Daemon.waitForFinished();
    }
    // Pumps the event loop, through which the D-Bus replies arrive, until done holds or 5 s pass;
    // it never fails by itself, the check that follows reports.
    void Wait(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QProcess Daemon;
    QString Address;
};

TEST_F(ScreenSaverTest, InhibitsAndReleasesThroughTheService) {
    QDBusConnection service = QDBusConnection::connectToBus(Address, "service");
    ASSERT_TRUE(service.isConnected());
    TFakeScreenSaver saver;
    ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(service.registerObject("/org/freedesktop/ScreenSaver", &saver,
                                       QDBusConnection::ExportAllSlots));

    // The player uses its own connection, apart from the one that serves the screen-saver object.
    TScreenSaverInhibitor inhibitor(QDBusConnection::connectToBus(Address, "player"), "Playing");
    inhibitor.SetInhibited(true);
    // The recorded calls show a single Inhibit, so a repeated request sends nothing.
    inhibitor.SetInhibited(true);  // no second inhibition
    Wait([&] { return inhibitor.Holding(); });
    EXPECT_TRUE(inhibitor.Holding());
    inhibitor.SetInhibited(false);
    Wait([&] { return saver.Calls.size() >= 2; });
    EXPECT_EQ(saver.Calls, QStringList({"Inhibit torvane-tests Playing", "UnInhibit 42"}));

    // A release asked for before the cookie arrived follows when it does.
    inhibitor.SetInhibited(true);
    inhibitor.SetInhibited(false);
    Wait([&] { return saver.Calls.size() >= 4; });
    EXPECT_EQ(saver.Calls.mid(2), QStringList({"Inhibit torvane-tests Playing", "UnInhibit 42"}));
    EXPECT_FALSE(inhibitor.Holding());
}

// No service is registered, so no cookie ever comes back: nothing is held, yet the request itself
// stays recorded.
TEST_F(ScreenSaverTest, WithoutTheServiceNothingIsHeld) {
    TScreenSaverInhibitor inhibitor(QDBusConnection::connectToBus(Address, "player"), "Playing");
    inhibitor.SetInhibited(true);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(inhibitor.Holding());
    EXPECT_TRUE(inhibitor.Inhibited());
}

TEST(ScreenSaver, WithoutABusSilentlyNothing) {
    // A name that was never connected gives a disconnected connection; the inhibitor must neither
    // hold anything nor fail.
    TScreenSaverInhibitor inhibitor(QDBusConnection("no such connection"), "Playing");
    inhibitor.SetInhibited(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(inhibitor.Holding());
    inhibitor.SetInhibited(false);
}

}  // namespace
}  // namespace torvane

#include "screen_saver_test.moc"
