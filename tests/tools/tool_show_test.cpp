// torvane-tool show as a show PC runs it: the panel fed over sACN to a plain UDP socket on
// loopback, SIGTERM, SIGINT, SIGHUP and SIGQUIT ending it cleanly (panel blanked, streams ended,
// log written), a refusing host reported once while the show plays on, the show driven on a
// private session bus by playerctl and by a second start of the player, names none of which is
// readable, bad input refused with status 2, and the status line naming each panel's health.
// The tests wait on what the tool says and sends, never for a time.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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

// torvane-tool show started in the background in a folder, for as long as the test needs it: its
// process id, its standard error (in a file) and waits on its own words.
class TShowRun {
  public:
    TShowRun(const test::TScratchFolder& folder, const std::string& arguments)
        : Err_(folder.Prefix() + "show-stderr.txt") {
        const std::string command =
            "cd " + folder.Path().string() +
            " && export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" + folder.Prefix() +
            "config && (" TORVANE_TOOL " " + arguments + " 2>" + Err_ +
            " & echo $!; wait $!; echo status=$?)";
        Pipe_ = ::popen(command.c_str(), "r");
        char line[32] = {};
        if (Pipe_ && std::fgets(line, sizeof line, Pipe_)) Pid_ = std::atoi(line);
    }
    ~TShowRun() {
        if (!Pipe_) return;
        if (Pid_ > 0) ::kill(Pid_, SIGKILL);
        ::pclose(Pipe_);
    }
    TShowRun(const TShowRun&) = delete;
    TShowRun& operator=(const TShowRun&) = delete;

    // What the tool has written to standard error so far.
    std::string Err() const {
        std::ifstream in(Err_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Waits until the tool has said `text`, or has ended; true when it said it. The limit only
    // keeps a broken test from hanging.
    bool WaitToSay(const std::string& text) const {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (Err().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > limit || Pid_ <= 0 || ::kill(Pid_, 0) != 0)
                return Err().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    void Signal(int signal) const {
        if (Pid_ > 0) ::kill(Pid_, signal);
    }
    // Waits for the tool to end; "status=N" with its exit status.
    std::string Finish() {
        std::string out = Pipe_ ? test::ReadRest(Pipe_) : std::string();
        if (Pipe_) ::pclose(Pipe_);
        Pipe_ = nullptr;
        return out;
    }

  private:
    std::string Err_;
    std::FILE* Pipe_ = nullptr;
    int Pid_ = 0;
};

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
    const std::pair<const char*, int> signals[] = {
        {"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}, {"QUIT", SIGQUIT}};
    for (const auto& [signal, number] : signals) {
        SCOPED_TRACE(signal);
        test::TUdpReceiver receiver;
        const std::string url = "sacn://127.0.0.1:" + std::to_string(receiver.Port()) + "/1";
        TShowRun show(Folder, "show --output '" + url + "' a.img");
        // Ended once a dozen of the movie's frames have arrived (16 universes and a sync packet
        // each; the panel starts black).
        std::vector<TBytes> packets;
        int colouredSoFar = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (colouredSoFar < 16 * 12 && std::chrono::steady_clock::now() < limit) {
            if (auto packet = receiver.Receive(50)) {
                packets.push_back(*packet);
                colouredSoFar += packet->size() > 126 && (*packet)[126] != 0;
            }
        }
        show.Signal(number);
        test::TToolRun run;
        run.Out = show.Finish();
        run.Err = show.Err();
        EXPECT_NE(run.Out.find("status=0"), std::string::npos) << run.Out << run.Err;
        EXPECT_NE(run.Err.find("show: playing 1 movies; panel output: sacn://127.0.0.1:"),
                  std::string::npos)
            << run.Err;
        EXPECT_NE(run.Err.find("show: stopped"), std::string::npos) << run.Err;

        // What arrived: frames (16 universes and a sync packet each), then a black frame and
        // three rounds of stream-terminated packets, nothing after them (the tool has ended: all
        // it sent is in the socket's queue).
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
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $PLAYER three.img; echo "second=$?"  # a show PC: no display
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
    TShowRun show(Folder, "show --output sacn://127.0.0.1:" + std::to_string(port) + "/1 a.img");
    ASSERT_TRUE(show.WaitToSay("Connection refused")) << show.Err();
    // The show plays on: once the host takes packets again, frames arrive there.
    test::TUdpReceiver receiver(AF_INET, false, port);
    int packets = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Some 40 frames: each goes out three times, 16 universes and a sync packet each time.
    while (packets < 17 * 3 * 40 && std::chrono::steady_clock::now() < limit)
        packets += receiver.Receive(50).has_value();
    show.Signal(SIGTERM);
    const std::string out = show.Finish();
    const std::string err = show.Err();
    EXPECT_NE(out.find("status=0"), std::string::npos) << err;
    EXPECT_GE(packets, 17 * 3 * 40) << err;
    size_t reports = 0;
    // Said once as a report; the status line names it as the last error.
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        reports += line.starts_with("show: panel output") &&
                   line.find("Connection refused") != std::string::npos;
    EXPECT_EQ(reports, 1u) << err;
    EXPECT_NE(err.find("the show plays on"), std::string::npos) << err;
    EXPECT_NE(err.find("last error: Connection refused"), std::string::npos) << err;
    unsigned long frames = 0;
    const size_t at = err.find("show: stopped; ");
    ASSERT_NE(at, std::string::npos) << err;
    std::sscanf(err.c_str() + at, "show: stopped; %lu frames", &frames);
    EXPECT_GT(frames, 20u) << err;
}

TEST_F(ToolShowTest, TheStatusLineNamesEachPanelsHealthWhenItChanges) {
    test::TUdpReceiver receiver;
    int refusing = 0;
    {
        test::TUdpReceiver probe;
        refusing = probe.Port();
    }
    const std::string good = "sacn://127.0.0.1:" + std::to_string(receiver.Port()) + "/1";
    const std::string bad = "ddp://127.0.0.1:" + std::to_string(refusing);
    TShowRun show(Folder, "show --output '" + good + "' --output '" + bad + "' a.img");
    ASSERT_TRUE(show.WaitToSay("last error: Connection refused")) << show.Err();
    // Let some packets arrive at the panel that answers, then end.
    int packets = 0;
    while (packets < 17 * 5 && receiver.Receive(120000)) ++packets;
    show.Signal(SIGTERM);
    EXPECT_NE(show.Finish().find("status=0"), std::string::npos) << show.Err();
    std::vector<std::string> status;
    std::istringstream lines(show.Err());
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("show: panels: ")) status.push_back(line);
    ASSERT_FALSE(status.empty()) << show.Err();
    // Each line names both panels, in the order given, with their state and counters.
    for (const std::string& line : status) {
        const size_t first = line.find(good + "?"), second = line.find("; " + bad + "?");
        EXPECT_TRUE(first != std::string::npos && second != std::string::npos && first < second)
            << line;
        EXPECT_NE(line.find(" frames/s, "), std::string::npos) << line;
        EXPECT_NE(line.find(" packets, "), std::string::npos) << line;
    }
    // The good panel is seen sending; the refused one's error is named on a line of its own
    // making, and the lines come on changes, not on every look (four a second).
    EXPECT_NE(status.back().find(good + "?order=rgb&wiring=rows&start=top-left&limit=100: sending"),
              std::string::npos)
        << status.back();
    EXPECT_NE(status.back().find("last error: Connection refused"), std::string::npos);
    EXPECT_LE(status.size(), 6u) << show.Err();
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
    TShowRun off(Folder, "show --output-config good.conf a.img");
    EXPECT_TRUE(off.WaitToSay("show: playing")) << off.Err();
    off.Signal(SIGTERM);
    EXPECT_NE(off.Finish().find("status=0"), std::string::npos) << off.Err();
    EXPECT_NE(off.Err().find("panel output: off"), std::string::npos) << off.Err();
    EXPECT_EQ(off.Err().find("show: panels"), std::string::npos) << off.Err();
}

}  // namespace
}  // namespace torvane
