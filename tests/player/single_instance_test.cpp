// Real players on a private session bus: two starts of the program at the same moment give
// exactly one player (the other hands its names over and ends with status 0), round after round;
// and a second start's --open-movie gives up, saying so, while the running player shows a box.

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>

#include "player/SingleInstance.h"
#include "remote/BusNames.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/QtApplicationEnvironment.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

// Runs this thread's events until done() or limitMs (a wait, not a timing check).
bool WaitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Bus.Started()) GTEST_SKIP() << "dbus-daemon is not installed";
        Client = Bus.Connect("client");
        test::TImgBuilder builder;
        builder.Block().Frame(5, 0, test::RunCodes(12, 64 * 40));
        const test::TBytes bytes = builder.Bytes();
        for (const char* name : {"one.img", "two.img"})
            Folder.Write(name, std::string(bytes.begin(), bytes.end()));
        Folder.Write("bad.img", "not a movie at all");
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = Bus.Environment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("SDL_AUDIODRIVER", "dummy");
        return environment;
    }
    void Start(QProcess& process, const QStringList& arguments) {
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(QString::fromStdString(Folder.Path().string()));
        process.start(TORVANE_PLAYER, arguments);
    }
    // The bus names of players: the well-known name and any ".instance<pid>".
    QStringList PlayerNames() {
        QStringList players;
        const QStringList all = Client.interface()->registeredServiceNames().value();
        for (const QString& name : all)
            if (name.startsWith(QLatin1String(bus::MprisService))) players << name;
        return players;
    }
    void Stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }

    test::TPrivateSessionBus Bus;
    QDBusConnection Client{QString()};
    test::TScratchFolder Folder;
};

TEST_F(SingleInstanceTest, TwoStartsAtTheSameMomentGiveExactlyOnePlayer) {
    constexpr int Rounds = 8;
    int handedOver = 0;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QProcess first;
        QProcess second;
        Start(first, {"one.img"});
        Start(second, {"two.img"});
        ASSERT_TRUE(first.waitForStarted());
        ASSERT_TRUE(second.waitForStarted());
        // One of them hands over and ends; the other keeps its window.
        const bool oneEnded = WaitUntil(
            [&] {
                return first.state() == QProcess::NotRunning ||
                       second.state() == QProcess::NotRunning;
            },
            30000);
        EXPECT_TRUE(oneEnded);
        // Give a second player time to show up on the bus, were there one.
        WaitUntil([] { return false; }, 1500);
        QProcess& ended = first.state() == QProcess::NotRunning ? first : second;
        QProcess& running = &ended == &first ? second : first;
        EXPECT_EQ(running.state(), QProcess::Running);
        EXPECT_EQ(ended.state(), QProcess::NotRunning);
        if (ended.state() == QProcess::NotRunning) {
            EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(ended.exitCode(), 0) << ended.readAllStandardError().toStdString();
            if (ended.exitCode() == 0) ++handedOver;
        }
        EXPECT_EQ(PlayerNames().join(' ').toStdString(), bus::MprisService);
        Stop(first);
        Stop(second);
        WaitUntil([&] { return PlayerNames().isEmpty(); }, 5000);
    }
    EXPECT_EQ(handedOver, Rounds);
}

TEST_F(SingleInstanceTest, OpenMovieGivesUpWhileTheRunningPlayerShowsABox) {
    QProcess player;
    Start(player, {});
    ASSERT_TRUE(player.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return !PlayerNames().isEmpty(); }, 20000));

    // The running player shows "Bad IMG file" for this movie and waits for the box to be
    // dismissed; nobody dismisses it.
    QProcess second;
    Start(second, {"--open-movie", "2", "bad.img"});
    ASSERT_TRUE(second.waitForStarted());
    const bool ended = WaitUntil([&] { return second.state() == QProcess::NotRunning; },
                                 OpenMovieTimeoutMs + 20000);
    EXPECT_TRUE(ended);
    const std::string errors = second.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 1) << errors;
    EXPECT_NE(errors.find("--open-movie 2 bad.img: the running player did not answer within"),
              std::string::npos)
        << errors;
    EXPECT_EQ(player.state(), QProcess::Running);  // it still shows its box
    Stop(second);
    Stop(player);
}

}  // namespace
}  // namespace torvane
