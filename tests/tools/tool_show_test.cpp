// torvane-tool show as a show PC runs it: the panel fed over sACN to a plain UDP socket on
// loopback, SIGTERM, SIGINT, SIGHUP and SIGQUIT ending it cleanly (panel blanked, streams ended,
// log written), a refusing host reported once while the show plays on, the show driven on a
// private session bus by playerctl and by a second start of the player, names none of which is
// readable, and bad input refused with status 2.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/output/UdpReceiver.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolRun.h"

namespace torvane {
namespace {

using TBytes = std::vector<uint8_t>;

// Runs a shell script in `folder` with the tool as $TOOL; its stderr kept in run.Err.
test::TToolRun Script(const test::TScratchFolder& folder, const std::string& script) {
    const std::string err = folder.Prefix() + "stderr.txt";
    test::TToolRun run =
        test::RunCommand("cd " + folder.Path().string() +
                         " && export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" + folder.Prefix() +
                         "config TOOL=" TORVANE_TOOL " && " + script + " 2>" + err);
    if (std::FILE* in = std::fopen(err.c_str(), "r")) {
        run.Err = test::ReadRest(in);
        std::fclose(in);
    }
    return run;
}

class ToolShowTest : public ::testing::Test {
  protected:
    ToolShowTest() {
        const test::TBytes movie = test::TImgBuilder()
                                       .Frame(2, 0, test::RunCodes(5, 2560))
                                       .Frame(2, 0, test::RunCodes(6, 2560))
                                       .Frame(2, 0, test::RunCodes(63, 2560))
                                       .Bytes();
        Folder.Write("a.img", std::string(movie.begin(), movie.end()));
    }
    test::TScratchFolder Folder;
};

TEST_F(ToolShowTest, SignalsEndTheShowCleanly) {
    for (const char* signal : {"TERM", "INT", "HUP", "QUIT"}) {
        SCOPED_TRACE(signal);
        test::TUdpReceiver receiver;
        const std::string url = "sacn://127.0.0.1:" + std::to_string(receiver.Port()) + "/1";
        const test::TToolRun run =
            Script(Folder, "($TOOL show --output '" + url + "' a.img & pid=$!; sleep 2; kill -" +
                               signal + " $pid; wait $pid; echo status=$?)");
        EXPECT_NE(run.Out.find("status=0"), std::string::npos) << run.Out << run.Err;
        EXPECT_NE(run.Err.find("show: playing 1 movies; panel output: sacn://127.0.0.1:"),
                  std::string::npos)
            << run.Err;
        EXPECT_NE(run.Err.find("show: stopped"), std::string::npos) << run.Err;

        // What arrived: frames (16 universes and a sync packet each), then a black frame and
        // three rounds of stream-terminated packets, nothing after them.
        std::vector<TBytes> packets;
        while (auto packet = receiver.Receive(300)) packets.push_back(*packet);
        ASSERT_GT(packets.size(), 17u * 10 + 48);
        int syncs = 0, colours = 0;
        for (size_t i = 0; i + 48 < packets.size(); ++i) {
            const TBytes& p = packets[i];
            if (p.size() == 49) {
                ++syncs;
            } else {
                ASSERT_EQ(p.size(), 126u + (p[114] == 16 ? 30 : 510));
                EXPECT_EQ(p[112], 0) << "options of packet " << i;
                if (p[126] != 0) ++colours;
            }
        }
        EXPECT_GT(syncs, 10);
        EXPECT_GT(colours, 10 * 16);
        for (size_t i = packets.size() - 48; i < packets.size(); ++i) {
            const TBytes& p = packets[i];
            ASSERT_GE(p.size(), 126u);
            EXPECT_EQ(p[112], 0x40) << "packet " << i << " should end the stream";
            EXPECT_EQ(p[114], 1 + (i - (packets.size() - 48)) % 16);
            EXPECT_EQ(TBytes(p.begin() + 126, p.end()), TBytes(p.size() - 126, 0));
        }
        // The logbook was written (the movie's passes) and closed.
        bool logged = false;
        for (const auto& entry : std::filesystem::directory_iterator(Folder.Path()))
            logged |= entry.path().filename().string().starts_with("L") &&
                      entry.path().extension() == ".LOG" && entry.file_size() > 0;
        EXPECT_TRUE(logged);
    }
}

// Long movies, so that the movie on the panel changes only when it is told to.
TEST_F(ToolShowTest, PlayerctlAndASecondStartDriveTheShowOnTheSessionBus) {
#ifndef TORVANE_PLAYER
    GTEST_SKIP() << "built without the player window";
#else
    if (test::RunCommand("command -v playerctl dbus-run-session").Out.empty())
        GTEST_SKIP() << "playerctl or dbus-run-session not installed";
    for (const char* name : {"one.img", "two.img", "three.img"}) {
        test::TImgBuilder builder;
        for (int i = 0; i < 10; ++i) builder.Frame(255, 0, test::RunCodes(i + 1, 2560));
        const test::TBytes movie = builder.Bytes();
        Folder.Write(name, std::string(movie.begin(), movie.end()));
    }
    // wait_url PATTERN LABEL: follows the movie the show names on the bus until it matches.
    Folder.Write("drive.sh", R"sh(
wait_url() {
    exec 3< <(exec timeout 30 playerctl -p torvane --follow metadata xesam:url 2>/dev/null)
    local follower=$!
    while read -r line <&3; do
        case "$line" in *"$1"*) echo "$2=${line##*/}"; break ;; esac
    done
    kill $follower 2>/dev/null; exec 3<&-
}
$TOOL show one.img two.img & show=$!
wait_url one.img first
echo "metadata=$(playerctl -p torvane metadata xesam:title)"
playerctl -p torvane next
wait_url two.img next
QT_QPA_PLATFORM=offscreen $PLAYER three.img; echo "second=$?"
wait_url three.img handed
kill -TERM $show; wait $show; echo "status=$?"
)sh");
    const test::TToolRun run =
        Script(Folder, "export PLAYER=" TORVANE_PLAYER "; dbus-run-session -- bash drive.sh");
    for (const char* line : {"first=one.img", "metadata=one.img", "next=two.img", "second=0",
                             "handed=three.img", "status=0"})
        EXPECT_NE(run.Out.find(line), std::string::npos) << line << "\n" << run.Out << run.Err;
    EXPECT_EQ(run.Err.find("no session bus"), std::string::npos) << run.Err;
#endif
}

TEST_F(ToolShowTest, WithoutABusOrReadableNamesTheShowSaysSoAndGoesOn) {
    // Ended as soon as it has said both, so the wait is on its own words.
    Folder.Write("alone.sh", R"sh(
unset DBUS_SESSION_BUS_ADDRESS; export XDG_RUNTIME_DIR=$PWD/none
exec 3< <($TOOL show missing.img gone.img 2>&1 & echo $! >pid; wait)
while read -r line <&3; do
    echo "$line"
    case "$line" in *'remote control'*) kill -TERM $(cat pid) ;; esac
done
)sh");
    const test::TToolRun run = Script(Folder, "bash alone.sh");
    EXPECT_NE(run.Out.find("show: nothing to show: 2 names, none readable"), std::string::npos)
        << run.Out << run.Err;
    EXPECT_NE(run.Out.find("show: no session bus; no remote control"), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("show: stopped"), std::string::npos) << run.Out;
}

TEST_F(ToolShowTest, RefusingHostIsReportedOnceAndTheShowPlaysOn) {
    int port = 0;
    {
        test::TUdpReceiver probe;
        port = probe.Port();
    }
    const test::TToolRun run = Script(
        Folder, "($TOOL show --output sacn://127.0.0.1:" + std::to_string(port) +
                    "/1 a.img & pid=$!; sleep 2; kill -TERM $pid; wait $pid; echo status=$?)");
    EXPECT_NE(run.Out.find("status=0"), std::string::npos) << run.Err;
    size_t reports = 0;
    for (size_t at = run.Err.find("Connection refused"); at != std::string::npos;
         at = run.Err.find("Connection refused", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << run.Err;
    EXPECT_NE(run.Err.find("the show plays on"), std::string::npos) << run.Err;
    // Frames went on being sent after the report.
    unsigned long frames = 0;
    const size_t at = run.Err.find("show: stopped; ");
    ASSERT_NE(at, std::string::npos) << run.Err;
    std::sscanf(run.Err.c_str() + at, "show: stopped; %lu frames", &frames);
    EXPECT_GT(frames, 20u) << run.Err;
}

TEST_F(ToolShowTest, BadInputGetsStatusTwoAndAClearMessage) {
    Folder.Write("bad.conf", "[output]\ntarget = sacn://h/70000\n");
    Folder.Write("good.conf", "[output]\nenabled = no\ntarget = sacn://h/1\n");
    struct TCase {
        const char* Arguments;
        const char* Message;
    };
    const TCase cases[] = {
        {"show --output sacn://h/0 a.img",
         "universe '0' out of range: sACN universes are 1..63999"},
        {"show --output udp://h/1 a.img", "an output is sacn://"},
        {"show --output 'sacn://h/1?colour=red' a.img", "unknown setting 'colour'"},
        {"show --output sacn://h/63990 a.img", "the panel needs 16 universes from 63990"},
        {"show --output artnet://h/127.15.8 a.img", "runs past the last universe 32767"},
        {"show --output 'sacn://h/1?order=rgx' a.img", "bad order 'rgx'"},
        {"show --frobnicate a.img", "bad option '--frobnicate'"},
        {"show --rate 60 a.img", "--rate needs 50 or 55, not 60"},
        {"show --output-config missing.conf a.img", "missing.conf: No such file"},
        {"show --output-config bad.conf a.img", "bad.conf:2: 'sacn://h/70000'"},
        {"show", "usage: torvane-tool show"},
    };
    for (const TCase& c : cases) {
        const test::TToolRun run = Script(Folder, std::string("$TOOL ") + c.Arguments);
        EXPECT_EQ(run.Status, 2) << c.Arguments << "\n" << run.Err;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Arguments << "\n" << run.Err;
    }
    // A switched-off configuration file plays without output.
    const test::TToolRun off =
        Script(Folder,
               "($TOOL show --output-config good.conf a.img & pid=$!; sleep 1; kill -TERM $pid; "
               "wait $pid; echo status=$?)");
    EXPECT_NE(off.Out.find("status=0"), std::string::npos) << off.Err;
    EXPECT_NE(off.Err.find("panel output: off"), std::string::npos) << off.Err;
}

}  // namespace
}  // namespace torvane
