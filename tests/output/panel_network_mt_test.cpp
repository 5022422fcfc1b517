// The panel output on a network of the test's own (a fresh network namespace: nothing leaves the
// test): a panel whose network comes up late, a port that refuses, a name whose lookup hangs, and
// the protocols' own duties (E1.31 universe discovery, repeats and keep-alive, synchronization
// and its settings; Art-Net's answer to ArtPoll from port 6454; DDP), judged by Wireshark's
// dissectors (tshark) and by the published field layouts and timing rules computed here.

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "output/OutputError.h"
#include "output/PanelOutput.h"
#include "output/PanelSender.h"
#include "output/Protocols.h"
#include "output/Transport.h"
#include "tests/output/OwnNetwork.h"
#include "tests/output/PacketBytes.h"
#include "tests/output/PanelFixtures.h"
#include "tests/output/Tshark.h"
#include "tests/output/UdpReceiver.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

using TBytes = test::TPacketBytes;
using test::Be16;
using test::Be32;
using Clock = std::chrono::steady_clock;

using test::CodedFrame;
using test::Target;
using test::TestCid;

// The panel's channels in plain rows from the top left, RGB, full level: pixel i's red, green,
// blue, from the definitions of the colour codes.
TBytes PlainChannels(const TPanelFrame& frame) {
    TBytes values;
    for (int i = 0; i < 2560; ++i)
        for (int c = 0; c < 3; ++c)
            values.push_back(static_cast<uint8_t>(((frame.Codes[i] >> (2 * c)) & 3) * 85));
    return values;
}

// The reports of an output, waited for by their text.
class TReports {
  public:
    TPanelOutput::TReport Callback() {
        return [this](const std::string& message) {
            std::lock_guard lock(Lock_);
            All_.push_back(message);
            Changed_.notify_all();
        };
    }
    bool WaitFor(const std::string& part, int timeoutMs) {
        std::unique_lock lock(Lock_);
        return Changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return CountLocked(part) > 0; });
    }
    int Count(const std::string& part) {
        std::lock_guard lock(Lock_);
        return CountLocked(part);
    }

  private:
    int CountLocked(const std::string& part) const {
        int n = 0;
        for (const auto& m : All_) n += m.find(part) != std::string::npos;
        return n;
    }
    std::mutex Lock_;
    std::condition_variable Changed_;
    std::vector<std::string> All_;
};

// Waits for the output's health to come true (the sender thread changes it); false at the end of
// timeoutMs.
bool WaitForHealth(const TPanelOutput& output,
                   const std::function<bool(const std::vector<TPanelHealth>&)>& pass,
                   int timeoutMs = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        if (pass(output.Health())) return true;
        std::this_thread::yield();
    }
    return false;
}

#define ENTER_OWN_NETWORK(up)                                                      \
    do {                                                                           \
        const std::string why = test::EnterOwnNetwork(up);                         \
        if (!why.empty()) GTEST_SKIP() << "no network of the test's own: " << why; \
    } while (false)

#define NEED_TSHARK() \
    if (!test::HaveTshark()) GTEST_SKIP() << "tshark is not installed (package tshark)"

std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A probe sACN data packet on universe 63999, by which tshark shows it has started capturing.
void SendProbe() {
    TBytes packet(126 + 1, 0);
    TSacnData data;
    data.Cid = &TestCid;
    data.Universe = 63999;
    data.Count = 1;
    BuildSacnData(data, packet.data());
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(5568);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(s, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(s);
}

bool IsProbe(const test::TTshark::TFields& f) {
    return std::find(f.begin(), f.end(), "63999") != f.end();
}

TEST(PanelNetwork, LateNetworkLightsThePanelWhenItComesUp) {
    ENTER_OWN_NETWORK(false);  // the show starts before the network is up
    test::TUdpReceiver receiver(AF_INET, true);
    TReports reports;
    TPanelOutput output(reports.Callback());
    output.Configure({Target("sacn://127.0.0.1:" + std::to_string(receiver.Port()) + "/1")},
                     TestCid);
    const TPanelFrame frame = CodedFrame(1);
    output.ShowFrame(frame);
    ASSERT_TRUE(reports.WaitFor("Network is unreachable", 10000));
    ASSERT_TRUE(WaitForHealth(output, [](const auto& h) { return h[0].State == "retrying"; }));
    EXPECT_EQ(output.FramesSent(), 0u);  // nothing left, nothing counted
    EXPECT_EQ(output.Health()[0].Frames, 0u);
    EXPECT_EQ(output.Health()[0].Packets, 0u);
    // The address that could not be reached, and why, as the system says it.
    EXPECT_EQ(output.Health()[0].LastError,
              "127.0.0.1: " + std::string(std::strerror(ENETUNREACH)));

    ASSERT_TRUE(test::SetLoopback(true));
    const auto up = Clock::now();
    const auto packet = receiver.Receive(10000);
    ASSERT_TRUE(packet) << "the panel stayed dark after the network came up";
    const double seconds = std::chrono::duration<double>(Clock::now() - up).count();
    RecordProperty("lit_after_network_up_ms", static_cast<int>(seconds * 1000));
    std::printf("panel lit %.0f ms after the network came up\n", seconds * 1000);
    // The frame on show, universe 1's first 510 channels.
    ASSERT_EQ(Be16(*packet, 113), 1);
    const TBytes want = PlainChannels(frame);
    EXPECT_TRUE(std::equal(packet->begin() + 126, packet->end(), want.begin()));
    ASSERT_TRUE(WaitForHealth(output, [](const auto& h) { return h[0].State == "sending"; }));
    EXPECT_TRUE(reports.WaitFor("sending again", 10000));
    EXPECT_GT(output.Health()[0].Packets, 0u);
}

// What opening a panel's sockets meets, as values: the system's code and the address it concerns,
// or the output's own code; the line is what the health record and the reports show.
TEST(PanelNetwork, OpeningFailuresCarryTheSystemsCodeAndTheAddress) {
    ENTER_OWN_NETWORK(false);  // no route anywhere
    TUdpDestination socket;
    const TResult<void> opened = socket.Open(*TSocketAddress::Numeric("127.0.0.1", 5568));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.Failure().Code, std::errc::network_unreachable);
    EXPECT_EQ(opened.Failure().Where, "127.0.0.1");
    EXPECT_EQ(opened.Failure().Line(), "127.0.0.1: " + std::string(std::strerror(ENETUNREACH)));
    EXPECT_FALSE(socket.IsOpen());

    const TResult<void> multicast =
        socket.OpenMulticast(SacnMulticastGroup(1), TOutputTarget::SacnPort, "nosuch0", 1);
    ASSERT_FALSE(multicast);
    EXPECT_EQ(multicast.Failure().Code, TOutputErrc::NoInterface);
    EXPECT_EQ(multicast.Failure().Line(), "no network interface 'nosuch0'");
    EXPECT_FALSE(socket.IsOpen());

    // Art-Net speaks IPv4 only: refused before any socket is opened.
    const auto artNet =
        ProtocolInfo(TProtocol::ArtNet).Create(Target("artnet://[::1]/0.0.0"), TestCid);
    const TResult<void> v6 =
        artNet->Open(*TSocketAddress::Numeric("::1", TOutputTarget::ArtNetPort));
    ASSERT_FALSE(v6);
    EXPECT_EQ(v6.Failure().Code, TOutputErrc::WrongFamily);
    EXPECT_EQ(v6.Failure().Line(), "Art-Net speaks IPv4 only");
}

TEST(PanelNetwork, RefusingPortLosesNoPacketAndEveryUniverseEnds) {
    ENTER_OWN_NETWORK(true);
    NEED_TSHARK();
    // (Without the host's ICMP answers, which quote the refused packets.)
    test::TTshark tshark("acn.dmx.universe && !icmp",
                         {"acn.dmx.universe", "acn.dmx.seq_number", "acn.dmx.option_s"});
    ASSERT_TRUE(tshark.Start(SendProbe, IsProbe)) << "tshark did not start capturing";
    TReports reports;
    {
        TPanelOutput output(reports.Callback());
        output.Configure({Target("sacn://127.0.0.1/1")}, TestCid);  // nobody listens on 5568
        for (int i = 0; i < 4; ++i) {
            const uint64_t before = output.Health().empty() ? 0 : output.Health()[0].Frames;
            output.ShowFrame(CodedFrame(10 + i));
            ASSERT_TRUE(WaitForHealth(
                output, [&](const auto& h) { return !h.empty() && h[0].Frames > before; }));
        }
        const TPanelHealth health = output.Health()[0];
        EXPECT_GT(health.Errors, 0u);
        EXPECT_NE(health.LastError.find("Connection refused"), std::string::npos)
            << health.LastError;
        EXPECT_EQ(health.State, "sending");  // the packets leave; the host refuses them
    }
    EXPECT_EQ(reports.Count("Connection refused"), 1);
    // Every packet sent reached the wire: tshark sees each universe's sequence numbers step by
    // one, and each universe's three stream-terminated packets at the end.
    std::map<int, std::vector<int>> sequences;
    std::map<int, int> terminated;
    while (auto f = tshark.Next(3000)) {
        if (f->size() < 3 || IsProbe(*f)) continue;
        const int universe = std::stoi((*f)[0]);
        sequences[universe].push_back(std::stoi((*f)[1]));
        terminated[universe] += (*f)[2] == "1" || (*f)[2] == "True";
        if (terminated.size() == 16 && std::all_of(terminated.begin(), terminated.end(),
                                                   [](auto& t) { return t.second == 3; }))
            break;
    }
    tshark.Stop();
    ASSERT_EQ(sequences.size(), 16u);
    for (const auto& [universe, list] : sequences) {
        EXPECT_GE(list.size(), 8u) << "universe " << universe;
        for (size_t i = 1; i < list.size(); ++i)
            ASSERT_EQ((list[i] - list[i - 1] + 256) % 256, 1)
                << "universe " << universe << " packet " << i
                << " lost: " << ::testing::PrintToString(list);
        EXPECT_EQ(terminated[universe], 3) << "universe " << universe;
    }
}

// Points the process's resolver at a name server on 127.0.0.1 that never answers (a mount
// namespace of the test's own holds the changed resolv.conf).
bool HangingNameServer(const std::string& folder) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string conf = folder + "/resolv.conf";
    std::ofstream(conf) << "nameserver 127.0.0.1\noptions timeout:30 attempts:2\n";
    return ::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
}

TEST(PanelNetwork, HangingLookupHoldsNoOtherPanelNorTheStop) {
    ENTER_OWN_NETWORK(true);
    test::TScratchFolder folder;
    if (!HangingNameServer(folder.Path().string()))
        GTEST_SKIP() << "cannot give the test a resolv.conf of its own";
    // The name server: port 53 on 127.0.0.1, reading queries and answering none.
    test::TUdpReceiver dns(AF_INET, false);
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        ::dup2(s, dns.Handle());
        ::close(s);
    }
    test::TUdpReceiver panel;
    TPanelOutput output(nullptr);
    output.Configure({Target("sacn://roof-west.example/1"),
                      Target("sacn://127.0.0.1:" + std::to_string(panel.Port()) + "/1")},
                     TestCid);
    ASSERT_TRUE(dns.Receive(10000)) << "the lookup never asked the name server";
    // The lookup hangs; the other panel gets each new frame.
    const TPanelFrame frame = CodedFrame(7);
    output.ShowFrame(frame);
    const TBytes want = PlainChannels(frame);
    bool seen = false;
    while (auto packet = panel.Receive(10000)) {
        if (packet->size() > 126 && Be16(*packet, 113) == 1 &&
            std::equal(packet->begin() + 126, packet->end(), want.begin())) {
            seen = true;
            break;
        }
    }
    EXPECT_TRUE(seen) << "the working panel waited for the other's lookup";
    const auto health = output.Health();
    EXPECT_EQ(health[0].State, "resolving");
    EXPECT_EQ(health[1].State, "sending");
    // Stopping does not wait for the lookup (which would take a minute to give up).
    const auto before = Clock::now();
    output.Stop();
    const double stopSeconds = std::chrono::duration<double>(Clock::now() - before).count();
    EXPECT_LT(stopSeconds, 20.0) << "the stop waited for the name server";
    std::printf("stopped in %.3f s with a lookup pending\n", stopSeconds);
}

// sACN's duties, seen by tshark: the data packets name the source, priority and the
// synchronization universe (the first free one after the panel's); a changed frame goes three
// times, then a keep-alive every 800..1000 ms; universe discovery every 10 s to
// 239.255.250.214 lists the panel's universes (E1.31-2018 layout computed here).
TEST(PanelNetwork, SacnDiscoveryRepeatsKeepAliveAndSync) {
    ENTER_OWN_NETWORK(true);
    NEED_TSHARK();
    test::TUdpReceiver panel;  // the unicast panel, so that nothing is refused
    test::TTshark tshark(
        "acn || udp.dstport == 5568 || udp.dstport == " + std::to_string(panel.Port()),
        {"frame.time_epoch", "ip.dst", "udp.dstport", "acn.dmx.universe", "acn.dmx.priority",
         "acn.dmx.source_name", "acn.cid", "udp.payload"});
    ASSERT_TRUE(tshark.Start(SendProbe, IsProbe));
    TPanelOutput output(nullptr);
    output.Configure({Target("sacn://127.0.0.1:" + std::to_string(panel.Port()) +
                             "/1?priority=150&name=Roof%20east")},
                     TestCid);
    const TPanelFrame frame = CodedFrame(3);
    output.ShowFrame(frame);
    const TBytes want = PlainChannels(frame);

    std::vector<double> discoveries, frameTimes;  // universe 1 packets with the frame
    int syncPackets = 0;
    while (discoveries.size() < 2) {
        auto f = tshark.Next(15000);
        ASSERT_TRUE(f) << "no second discovery packet";
        if (f->size() < 8 || IsProbe(*f)) continue;
        const double time = std::stod((*f)[0]);
        const TBytes p = Hex((*f)[7]);
        ASSERT_GE(p.size(), 38u);
        EXPECT_EQ(std::memcmp(&p[22], TestCid.data(), 16), 0);
        EXPECT_EQ(Be16(p, 16), 0x7000 | (p.size() - 16));
        if (Be32(p, 18) == 8 && Be32(p, 40) == 2) {  // extended: universe discovery
            EXPECT_EQ((*f)[1], "239.255.250.214");
            EXPECT_EQ((*f)[2], "5568");
            ASSERT_EQ(p.size(), 120u + 2 * 16);
            EXPECT_EQ(Be16(p, 38), 0x7000 | (p.size() - 38));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[44])), "Roof east");
            EXPECT_EQ(Be32(p, 108), 0u);
            EXPECT_EQ(Be16(p, 112), 0x7000 | (p.size() - 112));
            EXPECT_EQ(Be32(p, 114), 1u);  // universe list
            EXPECT_EQ(p[118], 0);         // page
            EXPECT_EQ(p[119], 0);         // last page
            for (int u = 0; u < 16; ++u) EXPECT_EQ(Be16(p, 120 + 2 * u), 1 + u);
            discoveries.push_back(time);
        } else if (Be32(p, 18) == 8 && Be32(p, 40) == 1) {  // extended: synchronization
            EXPECT_EQ(Be16(p, 45), 17);
            ++syncPackets;
        } else if (Be32(p, 18) == 4) {
            EXPECT_EQ((*f)[6], "09080706-0504-0302-0100-010203040506");  // as tshark reads it
            EXPECT_EQ((*f)[4], "150");
            EXPECT_EQ((*f)[5], "Roof east");
            EXPECT_EQ(Be16(p, 109), 17);  // the sync universe: after the panel's 1..16
            if ((*f)[3] == "1" && std::equal(p.begin() + 126, p.end(), want.begin()))
                frameTimes.push_back(time);
        }
    }
    output.Stop();
    tshark.Stop();
    EXPECT_NEAR(discoveries[1] - discoveries[0], 10.0, 0.2);
    EXPECT_GT(syncPackets, 3);
    // Three sends at once (the change and two repeats), then keep-alives 800..1000 ms apart.
    ASSERT_GE(frameTimes.size(), 8u);
    for (size_t i = 1; i < 3; ++i) EXPECT_LT(frameTimes[i] - frameTimes[i - 1], 0.2) << i;
    for (size_t i = 3; i < frameTimes.size(); ++i) {
        const double gap = frameTimes[i] - frameTimes[i - 1];
        EXPECT_GE(gap, 0.8) << "keep-alive " << i;
        EXPECT_LE(gap, 1.0) << "keep-alive " << i;
    }
}

TEST(PanelNetwork, SacnSyncSettings) {
    ENTER_OWN_NETWORK(true);
    struct TCase {
        const char* Query;
        int SyncField;     // in the data packets
        bool SyncPackets;  // whether synchronization packets follow
    };
    const TCase cases[] = {{"", 17, true}, {"?sync=300", 300, true}, {"?sync=off", 0, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Query);
        test::TUdpReceiver panel;
        TPanelOutput output(nullptr);
        output.Configure(
            {Target("sacn://127.0.0.1:" + std::to_string(panel.Port()) + "/1" + c.Query)}, TestCid);
        int data = 0, sync = 0;
        while (data < 32) {  // two rounds
            const auto p = panel.Receive(5000);
            ASSERT_TRUE(p);
            if (Be32(*p, 18) == 4) {
                EXPECT_EQ(Be16(*p, 109), c.SyncField);
                ++data;
            } else {
                ASSERT_EQ(Be32(*p, 40), 1u);
                EXPECT_EQ(Be16(*p, 45), c.SyncField);
                ++sync;
            }
        }
        EXPECT_EQ(sync > 0, c.SyncPackets);
    }
}

// Art-Net: ArtDmx leaves from port 6454, and an ArtPoll to 6454 is answered with ArtPollReply
// pages naming the panel's sixteen port-addresses (Art-Net 4 layout computed here; tshark's
// Art-Net dissector reads the same).
TEST(PanelNetwork, ArtNetSendsFrom6454AndAnswersArtPoll) {
    ENTER_OWN_NETWORK(true);
    NEED_TSHARK();
    test::TTshark tshark(
        "artnet.poll_reply || acn.dmx.universe == 63999",
        {"acn.dmx.universe", "artnet.poll_reply.netswitch", "artnet.poll_reply.subswitch",
         "artnet.poll_reply.num_ports", "artnet.poll_reply.swin_1", "artnet.poll_reply.swin_4",
         "artnet.poll_reply.port_nr", "artnet.poll_reply.short_name"});
    ASSERT_TRUE(tshark.Start(SendProbe, IsProbe));
    test::TUdpReceiver node;
    TPanelOutput output(nullptr);
    output.Configure({Target("artnet://127.0.0.1:" + std::to_string(node.Port()) + "/0.1.0")},
                     TestCid);
    uint16_t from = 0;
    ASSERT_TRUE(node.Receive(5000, &from));
    EXPECT_EQ(from, 6454);

    test::TUdpReceiver controller;
    const uint8_t poll[14] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0, 14, 0, 0};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(6454);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::sendto(controller.Handle(), poll, sizeof poll, 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to),
              14);
    std::vector<int> swin;
    for (int page = 1; page <= 4; ++page) {
        const auto p = controller.Receive(5000);
        ASSERT_TRUE(p) << "page " << page;
        ASSERT_EQ(p->size(), 239u);
        EXPECT_EQ(std::memcmp(p->data(), "Art-Net\0", 8), 0);
        EXPECT_EQ((*p)[8] | (*p)[9] << 8, 0x2100);
        EXPECT_EQ((*p)[10], 127);
        EXPECT_EQ((*p)[13], 1);
        EXPECT_EQ((*p)[14] | (*p)[15] << 8, 6454);
        EXPECT_EQ((*p)[18], 0);  // net
        EXPECT_EQ((*p)[19], 1);  // sub-net
        EXPECT_EQ(Be16(*p, 172), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ((*p)[174 + i], 0x40);  // DMX512 input onto the network
            swin.push_back((*p)[186 + i]);
        }
        EXPECT_EQ((*p)[211], page);  // bind index
    }
    for (int i = 0; i < 16; ++i) EXPECT_EQ(swin[i], i);
    int dissected = 0;
    while (auto f = tshark.Next(3000)) {
        if (IsProbe(*f) || f->size() < 8) continue;
        EXPECT_EQ(std::stoi((*f)[1], nullptr, 0), 0);
        EXPECT_EQ(std::stoi((*f)[2], nullptr, 0), 1);
        EXPECT_EQ(std::stoi((*f)[3], nullptr, 0), 4);
        EXPECT_EQ(std::stoi((*f)[5], nullptr, 0) - std::stoi((*f)[4], nullptr, 0), 3);
        EXPECT_EQ((*f)[7], "Torvane Player");
        if (++dissected == 4) break;
    }
    EXPECT_EQ(dissected, 4);
}

TEST(PanelNetwork, ArtNetResendTickKeepsTheStreamSteady) {
    ENTER_OWN_NETWORK(true);
    test::TUdpReceiver node;
    TPanelOutput output(nullptr);
    output.Configure(
        {Target("artnet://127.0.0.1:" + std::to_string(node.Port()) + "/0.0.0?resend=tick")},
        TestCid);
    output.ShowFrame(CodedFrame(4));
    // Unchanged, the frame still comes every tick. From the fifth ArtSync to the thirtieth, as
    // keep-alives they would take 25 keep-alive intervals (22.5 s); every tick, 25 ticks (0.5 s).
    // Half the keep-alives' time leaves a busy machine room for many late ticks.
    int syncs = 0;
    Clock::time_point fifth;
    while (syncs < 30) {
        const auto p = node.Receive(30000);
        ASSERT_TRUE(p);
        if (((*p)[8] | (*p)[9] << 8) != 0x5200) continue;
        if (++syncs == 5) fifth = Clock::now();
    }
    EXPECT_LT(Clock::now() - fifth, std::chrono::milliseconds(25 * TPanelSender::KeepAliveMs / 2));
}

// DDP (as published: a 10-byte header of flags with version 1 and push, a sequence number
// 1..15, the data type, the destination id, a 32-bit offset and 16-bit length, big-endian) over
// IPv6: the frame's 7680 channels in order, no packet over 1440 bytes of data, the push flag on
// the last one only.
TEST(PanelNetwork, DdpFrameInPacketsWithPushOnTheLast) {
    ENTER_OWN_NETWORK(true);
    test::TUdpReceiver controller(AF_INET6);
    TPanelOutput output(nullptr);
    output.Configure({Target("ddp://[::1]:" + std::to_string(controller.Port()))}, TestCid);
    const TPanelFrame frame = CodedFrame(9);
    output.ShowFrame(frame);
    const TBytes want = PlainChannels(frame);
    for (int attempt = 0; attempt < 5; ++attempt) {
        TBytes channels;
        int lastSequence = -1;
        while (true) {
            const auto p = controller.Receive(5000);
            ASSERT_TRUE(p);
            ASSERT_GE(p->size(), 10u);
            EXPECT_EQ((*p)[0] & 0xc0, 0x40);  // version 1
            const int sequence = (*p)[1] & 15;
            EXPECT_GE(sequence, 1);
            if (lastSequence > 0) {
                EXPECT_EQ(sequence, lastSequence % 15 + 1);
            }
            lastSequence = sequence;
            EXPECT_EQ((*p)[2], 0x0b);  // RGB (type 1), 8 bits (size 3)
            EXPECT_EQ((*p)[3], 1);     // the default output device
            const uint32_t offset = Be32(*p, 4);
            const uint16_t length = Be16(*p, 8);
            ASSERT_EQ(p->size(), 10u + length);
            ASSERT_LE(length, 1440);
            ASSERT_EQ(offset, channels.size());
            channels.insert(channels.end(), p->begin() + 10, p->end());
            const bool push = (*p)[0] & 1;
            EXPECT_EQ(push, channels.size() == 7680) << "offset " << offset;
            if (push) break;
        }
        ASSERT_EQ(channels.size(), 7680u);
        if (channels == TBytes(7680, 0)) continue;  // the black frame before
        EXPECT_EQ(channels, want);
        return;
    }
    FAIL() << "the frame never arrived";
}

// A field of a flat JSON line as text (strings without their quotes).
std::string JsonField(const std::string& line, const std::string& key) {
    const size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos) return "";
    size_t from = at + key.size() + 3;
    if (line[from] == '"') return line.substr(from + 1, line.find('"', from + 1) - from - 1);
    return line.substr(from, line.find_first_of(",}", from) - from);
}

// The npm package sacn's receiver (another implementation of E1.31) takes the panel over
// multicast, leaving by the interface the URL names: every universe's values as mapped, with the
// priority, source name and synchronization universe set in the URL.
TEST(PanelNetwork, NpmSacnReceiverTakesTheMulticastPanel) {
    ENTER_OWN_NETWORK(true);
    const std::string modules = TORVANE_NPM_DIR "/node_modules";
    if (!std::filesystem::exists(modules + "/sacn/package.json"))
        GTEST_SKIP() << "the npm package sacn is not installed (scripts/npm-peers.sh "
                     << TORVANE_NPM_DIR << ")";
    FILE* node = ::popen(
        ("NODE_PATH=" + modules +
         " timeout 60 node " TORVANE_SOURCE_DIR "/tests/output/sacn_receiver.js 1 16 127.0.0.1")
            .c_str(),
        "r");
    ASSERT_NE(node, nullptr);
    char buffer[4096];
    const auto next = [&]() -> std::string {
        return std::fgets(buffer, sizeof buffer, node) ? std::string(buffer) : std::string();
    };
    ASSERT_NE(next().find("ready"), std::string::npos);
    TPanelOutput output(nullptr);
    output.Configure({Target("sacn://multicast/1?iface=lo&sync=500&priority=120&name=Roof")},
                     TestCid);
    const TPanelFrame frame = CodedFrame(5);
    output.ShowFrame(frame);
    const TBytes want = PlainChannels(frame);
    int universes = 0;
    for (std::string line = next(); !line.empty(); line = next()) {
        ASSERT_EQ(line.find("error"), std::string::npos) << line;
        if (line.find("done") != std::string::npos) break;
        const int u = std::stoi(JsonField(line, "universe")) - 1;
        EXPECT_EQ(JsonField(line, "priority"), "120");
        EXPECT_EQ(JsonField(line, "source"), "Roof");
        EXPECT_EQ(JsonField(line, "sync"), "500");
        const TBytes values = Hex(JsonField(line, "values"));
        const TBytes expected(want.begin() + u * 510,
                              want.begin() + std::min<int>(want.size(), (u + 1) * 510));
        EXPECT_EQ(values, expected) << "universe " << u + 1;
        ++universes;
    }
    ::pclose(node);
    EXPECT_EQ(universes, 16);
}

// The npm package dmxnet's Art-Net node (another implementation of Art-Net) takes the panel
// sent to its port: every universe's ArtDmx under its port-address (across a sub-net boundary)
// with the values as mapped.
TEST(PanelNetwork, NpmArtNetNodeTakesThePanel) {
    ENTER_OWN_NETWORK(true);
    const std::string modules = TORVANE_NPM_DIR "/node_modules";
    if (!std::filesystem::exists(modules + "/dmxnet/package.json"))
        GTEST_SKIP() << "the npm package dmxnet is not installed (scripts/npm-peers.sh "
                     << TORVANE_NPM_DIR << ")";
    int port = 0;
    {
        test::TUdpReceiver probe;
        port = probe.Port();
    }
    const int first = 0x012;  // net 0, sub-net 1, universe 2: the panel runs on into sub-net 2
    FILE* node = ::popen(("NODE_PATH=" + modules +
                          " timeout 60 node " TORVANE_SOURCE_DIR "/tests/output/artnet_node.js " +
                          std::to_string(port) + " " + std::to_string(first) + " 16")
                             .c_str(),
                         "r");
    ASSERT_NE(node, nullptr);
    char buffer[4096];
    const auto next = [&]() -> std::string {
        return std::fgets(buffer, sizeof buffer, node) ? std::string(buffer) : std::string();
    };
    ASSERT_NE(next().find("ready"), std::string::npos);
    TPanelOutput output(nullptr);
    output.Configure({Target("artnet://127.0.0.1:" + std::to_string(port) + "/0.1.2")}, TestCid);
    const TPanelFrame frame = CodedFrame(7);
    output.ShowFrame(frame);
    const TBytes want = PlainChannels(frame);
    std::set<int> universes;
    for (std::string line = next(); !line.empty(); line = next()) {
        if (line.find("done") != std::string::npos) break;
        const int u = std::stoi(JsonField(line, "universe")) - first;
        ASSERT_TRUE(u >= 0 && u < 16) << line;
        const TBytes values = Hex(JsonField(line, "values"));
        const TBytes expected(want.begin() + u * 510,
                              want.begin() + std::min<int>(want.size(), (u + 1) * 510));
        EXPECT_EQ(values, expected) << "universe " << u;
        universes.insert(u);
    }
    ::pclose(node);
    EXPECT_EQ(universes.size(), 16u);
}

}  // namespace
}  // namespace torvane
