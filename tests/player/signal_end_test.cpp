// A signal ends the built player as closing its window does: with sACN output to a socket of the
// test, SIGTERM, SIGINT and SIGHUP each bring a blank frame and the stream-terminated packets
// (E1.31's framing-layer option bit, read here from the published layout), and the program ends
// normally rather than killed by the signal.

#include <gtest/gtest.h>

#include <signal.h>

#include <QProcess>
#include <QString>
#include <algorithm>
#include <string>

#include "tests/output/PacketBytes.h"
#include "tests/output/UdpReceiver.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

// E1.31 data packet: root vector at 18 (4: E1.31 data), framing vector at 40 (2: data packet),
// options at 112 (bit 6: stream terminated), DMP start code at 125, slots from 126.
constexpr std::size_t RootVector = 18;
constexpr std::size_t FramingVector = 40;
constexpr std::size_t Options = 112;
constexpr uint8_t StreamTerminated = 0x40;
constexpr std::size_t FirstSlot = 126;
// Limits of the waits below (a stuck player fails the test instead of hanging it).
constexpr int PacketWaitMs = 10000;

struct TSeen {
    bool Lit = false;         // a frame with light in it
    bool Blank = false;       // a frame without light, after a lit one
    bool Terminated = false;  // a packet with the stream-terminated option
};

void Note(const test::TPacketBytes& p, TSeen& seen) {
    if (p.size() <= FirstSlot || test::Be32(p, RootVector) != 4 ||
        test::Be32(p, FramingVector) != 2)
        return;
    if (p[Options] & StreamTerminated) {
        seen.Terminated = true;
        return;
    }
    const bool dark = std::all_of(p.begin() + FirstSlot, p.end(), [](uint8_t v) { return v == 0; });
    if (!dark) seen.Lit = true;
    if (dark && seen.Lit) seen.Blank = true;
}

class SignalEndTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalEndTest, BlanksThePanelEndsTheStreamAndExitsNormally) {
    test::TScratchFolder folder;
    test::TImgBuilder builder;
    builder.Block();
    builder.Frame(255, 0, test::RunCodes(12, 64 * 40));  // a green still
    const test::TBytes bytes = builder.Bytes();
    folder.Write("green.img",
                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    folder.Write("config/.keep", "");
    test::TUdpReceiver receiver;

    QProcess player;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("SDL_AUDIODRIVER", "dummy");
    environment.insert("HOME", QString::fromStdString(folder.Path().string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder.Prefix() + "config"));
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    player.setProcessEnvironment(environment);
    player.setWorkingDirectory(QString::fromStdString(folder.Path().string()));
    player.start(TORVANE_PLAYER,
                 {"--new-window", "--output", QString("sacn://127.0.0.1:%1/1").arg(receiver.Port()),
                  "green.img"});
    ASSERT_TRUE(player.waitForStarted());

    TSeen seen;
    while (!seen.Lit) {
        const auto packet = receiver.Receive(PacketWaitMs);
        ASSERT_TRUE(packet) << "no lit frame arrived";
        Note(*packet, seen);
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(player.processId()), GetParam()), 0);
    while (!(seen.Blank && seen.Terminated)) {
        const auto packet = receiver.Receive(PacketWaitMs);
        ASSERT_TRUE(packet) << "blank " << seen.Blank << ", terminated " << seen.Terminated;
        Note(*packet, seen);
    }
    ASSERT_TRUE(player.waitForFinished(PacketWaitMs));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace torvane
