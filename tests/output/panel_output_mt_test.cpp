// The panel output's sender thread against a plain UDP socket on loopback: each frame as its
// universes and a synchronization packet, the repeat while a frame holds, the blank frame and the
// stream-terminated packets at the end, Art-Net, and a refusing host reported once.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "output/InstallationCid.h"
#include "output/PanelOutput.h"
#include "tests/output/PacketBytes.h"
#include "tests/output/PanelFixtures.h"
#include "tests/output/UdpReceiver.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

using TBytes = test::TPacketBytes;
using test::Be16;
using test::Be32;

using test::CodedFrame;
using test::Target;
using test::TestCid;

// The channels of panel universe u for serpentine rows from the top left, GRB, limit 60,
// computed straight from the definitions.
TBytes ExpectedSerpentineGrb60(const TPanelFrame& frame, int u) {
    TBytes values;
    for (int i = u * 170; i < std::min(2560, (u + 1) * 170); ++i) {
        const int row = i / 64;
        const int along = i % 64;
        const int x = row % 2 == 0 ? along : 63 - along;
        const uint8_t code = frame.Codes[row * 64 + x];
        const int red = (code & 3) * 85, green = ((code >> 2) & 3) * 85,
                  blue = ((code >> 4) & 3) * 85;
        for (int v : {green, red, blue})
            values.push_back(static_cast<uint8_t>((v * 60 + 50) / 100));
    }
    return values;
}

struct TSacnSeen {
    uint16_t Universe;
    uint8_t Sequence, Options;
    uint16_t Sync;
    TBytes Values;
};

// Reads one sACN packet: a data packet fills seen and returns 1; a sync packet returns 2.
int ParseSacn(const TBytes& p, TSacnSeen& seen) {
    if (p.size() >= 126 && Be32(p, 18) == 4 && Be32(p, 40) == 2) {
        EXPECT_EQ(std::memcmp(&p[22], TestCid.data(), 16), 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(&p[44]), "Torvane Player");
        EXPECT_EQ(p[108], 100);
        seen = {Be16(p, 113), p[111], p[112], Be16(p, 109),
                TBytes(p.begin() + 126, p.begin() + 126 + (Be16(p, 123) - 1))};
        return 1;
    }
    if (p.size() == 49 && Be32(p, 18) == 8 && Be32(p, 40) == 1) return 2;
    ADD_FAILURE() << "not an sACN packet, " << p.size() << " bytes";
    return 0;
}

// Receives one whole frame: 16 data packets and then the sync packet.
std::vector<TSacnSeen> ReceiveSacnFrame(test::TUdpReceiver& receiver) {
    std::vector<TSacnSeen> frame;
    while (auto packet = receiver.Receive(5000)) {
        TSacnSeen seen;
        const int kind = ParseSacn(*packet, seen);
        if (kind == 2) return frame;
        if (kind == 1) frame.push_back(seen);
    }
    ADD_FAILURE() << "no sync packet after " << frame.size() << " data packets";
    return frame;
}

TEST(PanelOutput, SacnFrameRepeatAndEnd) {
    test::TUdpReceiver receiver;
    std::vector<std::string> reports;
    std::mutex reportLock;
    TPanelOutput output([&](const std::string& m) {
        std::lock_guard lock(reportLock);
        reports.push_back(m);
    });
    output.Configure({Target("sacn://127.0.0.1:" + std::to_string(receiver.Port()) +
                             "/7?order=grb&wiring=serpentine-rows&start=top-left&limit=60")},
                     TestCid);
    // Configuring sends the frame on show (black at first).
    const std::vector<TSacnSeen> first = ReceiveSacnFrame(receiver);
    ASSERT_EQ(first.size(), 16u);

    const TPanelFrame frame = CodedFrame(3);
    output.ShowFrame(frame);
    // The black frame's repeats may still be on their way: the frame shown follows them.
    std::vector<TSacnSeen> before = first, shown = ReceiveSacnFrame(receiver);
    for (int repeat = 0; repeat < 3 && shown.size() == 16u && shown[0].Values == first[0].Values;
         ++repeat)
        before = std::exchange(shown, ReceiveSacnFrame(receiver));
    ASSERT_EQ(shown.size(), 16u);
    ASSERT_EQ(before.size(), 16u);
    for (int u = 0; u < 16; ++u) {
        EXPECT_EQ(shown[u].Universe, 7 + u);
        EXPECT_EQ(shown[u].Sync, 23);  // the universe after the panel's 7..22
        EXPECT_EQ(shown[u].Options, 0);
        EXPECT_EQ(shown[u].Sequence, static_cast<uint8_t>(before[u].Sequence + 1));
        EXPECT_EQ(shown[u].Values, ExpectedSerpentineGrb60(frame, u)) << "universe " << u;
    }
    // Holding: the same frame again, with the next sequence numbers.
    const std::vector<TSacnSeen> again = ReceiveSacnFrame(receiver);
    ASSERT_EQ(again.size(), 16u);
    for (int u = 0; u < 16; ++u) {
        EXPECT_EQ(again[u].Values, shown[u].Values);
        EXPECT_EQ(again[u].Sequence, static_cast<uint8_t>(shown[u].Sequence + 1));
    }

    output.Stop();
    // Blank, then three rounds of stream-terminated packets.
    std::vector<TSacnSeen> blank = ReceiveSacnFrame(receiver);
    while (!blank.empty() && blank[0].Values != TBytes(510, 0)) blank = ReceiveSacnFrame(receiver);
    ASSERT_EQ(blank.size(), 16u);
    int terminated = 0;
    while (auto packet = receiver.Receive(500)) {
        TSacnSeen seen;
        ASSERT_EQ(ParseSacn(*packet, seen), 1);
        EXPECT_EQ(seen.Options & 0x40, 0x40);
        EXPECT_EQ(seen.Values, TBytes(seen.Universe == 22 ? 30 : 510, 0));
        ++terminated;
    }
    EXPECT_EQ(terminated, 48);
    EXPECT_TRUE(reports.empty());
}

TEST(PanelOutput, ArtNetSendsArtDmxThenArtSync) {
    test::TUdpReceiver receiver;
    TPanelOutput output(nullptr);
    output.Configure(
        {Target("artnet://127.0.0.1:" + std::to_string(receiver.Port()) + "/1.2.0?order=rgb")},
        TestCid);
    TPanelFrame frame;  // RGB: pixel i is (i, i >> 8, 7)
    for (int i = 0; i < 2560; ++i) {
        frame.Rgb[i * 3] = static_cast<uint8_t>(i);
        frame.Rgb[i * 3 + 1] = static_cast<uint8_t>(i >> 8);
        frame.Rgb[i * 3 + 2] = 7;
    }
    output.ShowFrame(frame);
    // Skip frames until one carries the picture (the first may be the black one on show before).
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<TBytes> dmx;
        while (auto packet = receiver.Receive(5000)) {
            ASSERT_EQ(std::memcmp(packet->data(), "Art-Net\0", 8), 0);
            const uint16_t op = (*packet)[8] | (*packet)[9] << 8;
            if (op == 0x5200) break;
            ASSERT_EQ(op, 0x5000);
            dmx.push_back(*packet);
        }
        ASSERT_EQ(dmx.size(), 16u);
        if (dmx[0][18 + 3] == 0) continue;  // pixel 1's red is 1 in the picture
        for (int u = 0; u < 16; ++u) {
            const TBytes& p = dmx[u];
            const int port = 0x120 + u;
            EXPECT_EQ(p[14], port & 0xff);
            EXPECT_EQ(p[15], port >> 8);
            EXPECT_NE(p[12], 0);  // sequence numbers on
            const int channels = u < 15 ? 510 : 30;
            EXPECT_EQ(Be16(p, 16), channels);
            for (int ch = 0; ch < channels; ++ch) {
                const int pixel = u * 170 + ch / 3;
                const uint8_t want = ch % 3 == 0   ? static_cast<uint8_t>(pixel)
                                     : ch % 3 == 1 ? static_cast<uint8_t>(pixel >> 8)
                                                   : 7;
                ASSERT_EQ(p[18 + ch], want) << "universe " << u << " channel " << ch;
            }
        }
        return;
    }
    FAIL() << "the picture never arrived";
}

TEST(PanelOutput, RefusingHostIsReportedOnceAndFramesGoOn) {
    int freePort = 0;
    {
        test::TUdpReceiver probe;  // a port nobody listens on once it is closed
        freePort = probe.Port();
    }
    std::atomic<int> reports{0};
    std::string message;
    std::mutex lock;
    TPanelOutput output([&](const std::string& m) {
        std::lock_guard guard(lock);
        message = m;
        ++reports;
    });
    output.Configure({Target("sacn://127.0.0.1:" + std::to_string(freePort) + "/1")}, TestCid);
    for (int i = 0; i < 200 && output.FramesSent() < 20; ++i) {
        output.ShowFrame(CodedFrame(i));
        ::usleep(20000);
    }
    EXPECT_GE(output.FramesSent(), 20u);
    EXPECT_EQ(reports, 1);
    std::lock_guard guard(lock);
    EXPECT_NE(message.find("Connection refused"), std::string::npos) << message;
    EXPECT_NE(message.find("the show plays on"), std::string::npos) << message;
}

// A cid file that cannot be read is reported and left as it is (receivers would see a new source
// if it were replaced); no temporary file stays behind.
TEST(InstallationCid, UnreadableFileIsReportedNotReplaced) {
    struct TCase {
        const char* What;
        std::function<void(const std::filesystem::path&)> Make;
        const char* Why;
    };
    const TCase cases[] = {
        {"directory", [](const auto& p) { std::filesystem::create_directory(p); },
         "not a regular file"},
        {"empty", [](const auto& p) { std::ofstream{p}; }, "empty"},
        {"garbled", [](const auto& p) { std::ofstream(p) << "not-a-uuid\n"; }, "not a UUID"},
        {"a loop of links", [](const auto& p) { std::filesystem::create_symlink(p.filename(), p); },
         "symbolic links"},
        {"a fifo", [](const auto& p) { ::mkfifo(p.c_str(), 0600); }, "not a regular file"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        test::TScratchFolder folder;
        const std::filesystem::path cid = folder.Path() / "cid";
        c.Make(cid);
        const auto listing = [&] {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            return names;
        };
        const auto before = listing();
        std::string note;
        const TCid first = InstallationCid(folder.Path().string(), &note);
        EXPECT_NE(note.find("cannot read the source identifier"), std::string::npos) << note;
        EXPECT_NE(note.find(c.Why), std::string::npos) << note;
        EXPECT_EQ(first[6] >> 4, 4);
        EXPECT_EQ(listing(), before);  // the file as it was, nothing added
    }
    // A missing one is made, with no temporary file left.
    test::TScratchFolder folder;
    std::string note;
    InstallationCid(folder.Path().string(), &note);
    EXPECT_TRUE(note.empty()) << note;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"cid"});
}

TEST(InstallationCid, MadeOnceAndKept) {
    test::TScratchFolder folder;
    const std::string where = (folder.Path() / "torvane").string();
    const TCid first = InstallationCid(where);
    EXPECT_EQ(InstallationCid(where), first);
    EXPECT_EQ(first[6] >> 4, 4);       // a random (version 4) UUID
    EXPECT_EQ(first[8] & 0xc0, 0x80);  // of the RFC 4122 variant
    const TResult<TCid> parsed = ParseCidText(CidText(first));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, first);
    test::TScratchFolder other;
    EXPECT_NE(InstallationCid((other.Path() / "torvane").string()), first);
}

}  // namespace
}  // namespace torvane
