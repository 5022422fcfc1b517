// The output URLs and the settings file: what parses, into what, and the messages of bad input.

#include <gtest/gtest.h>

#include <fstream>

#include "output/OutputSettings.h"
#include "output/OutputTarget.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

TEST(OutputUrl, GoodUrlsParse) {
    struct TCase {
        const char* Url;
        TProtocol Protocol;
        const char* Host;
        uint16_t Port;
        int Universe;
        const char* Order;
        bool Serpentine;
        TWiring Wiring;
        TCorner Start;
        int Limit;
    };
    const TCase cases[] = {
        {"sacn://10.0.0.5/1", TProtocol::Sacn, "10.0.0.5", 5568, 1, "rgb", false, TWiring::Rows,
         TCorner::TopLeft, 100},
        {"sacn://panel.local:6000/200?order=grb&wiring=serpentine-rows&start=top-left&limit=60",
         TProtocol::Sacn, "panel.local", 6000, 200, "grb", true, TWiring::Rows, TCorner::TopLeft,
         60},
        {"sacn://multicast/63984?wiring=columns&start=bottom-right", TProtocol::Sacn, "multicast",
         5568, 63984, "rgb", false, TWiring::Columns, TCorner::BottomRight, 100},
        {"artnet://10.1.2.3/1.2.3?order=bgr&wiring=serpentine-columns", TProtocol::ArtNet,
         "10.1.2.3", 6454, 0x123, "bgr", true, TWiring::Columns, TCorner::TopLeft, 100},
        {"artnet://node:7000/127.15.0", TProtocol::ArtNet, "node", 7000, 0x7ff0, "rgb", false,
         TWiring::Rows, TCorner::TopLeft, 100},
        {"sacn://[::1]/1", TProtocol::Sacn, "::1", 5568, 1, "rgb", false, TWiring::Rows,
         TCorner::TopLeft, 100},
        {"sacn://[fe80::1:2]:6000/9", TProtocol::Sacn, "fe80::1:2", 6000, 9, "rgb", false,
         TWiring::Rows, TCorner::TopLeft, 100},
        {"sacn://0.0.0.0/1", TProtocol::Sacn, "0.0.0.0", 5568, 1, "rgb", false, TWiring::Rows,
         TCorner::TopLeft, 100},
        {"sacn://roof-1.example/1", TProtocol::Sacn, "roof-1.example", 5568, 1, "rgb", false,
         TWiring::Rows, TCorner::TopLeft, 100},
        {"ddp://10.0.0.9?order=grb", TProtocol::Ddp, "10.0.0.9", 4048, 1, "grb", false,
         TWiring::Rows, TCorner::TopLeft, 100},
        {"ddp://[::1]:4049/", TProtocol::Ddp, "::1", 4049, 1, "rgb", false, TWiring::Rows,
         TCorner::TopLeft, 100},
    };
    for (const TCase& c : cases) {
        TOutputTarget t;
        std::string error;
        ASSERT_TRUE(ParseOutputUrl(c.Url, t, error)) << c.Url << ": " << error;
        EXPECT_EQ(t.Protocol, c.Protocol) << c.Url;
        EXPECT_EQ(t.Host, c.Host) << c.Url;
        EXPECT_EQ(t.Port, c.Port) << c.Url;
        EXPECT_EQ(t.Universe, c.Universe) << c.Url;
        EXPECT_EQ(OrderText(t.Map.Order), c.Order) << c.Url;
        EXPECT_EQ(t.Map.Serpentine, c.Serpentine) << c.Url;
        EXPECT_EQ(t.Map.Wiring, c.Wiring) << c.Url;
        EXPECT_EQ(t.Map.Start, c.Start) << c.Url;
        EXPECT_EQ(t.Map.LimitPercent, c.Limit) << c.Url;
        // The URL written back parses into the same target.
        TOutputTarget again;
        ASSERT_TRUE(ParseOutputUrl(t.Url(), again, error)) << t.Url() << ": " << error;
        EXPECT_EQ(again, t) << t.Url();
    }
}

TEST(OutputUrl, ProtocolSettingsParseAndWriteBack) {
    struct TCase {
        const char* Url;
        int SyncUniverse;  // in use
        int Priority;
        const char* Name;
        const char* Interface;
        int Ttl;
        bool ResendTick;
    };
    const TCase cases[] = {
        {"sacn://10.0.0.1/1", 17, 100, "Torvane Player", "", 16, false},
        {"sacn://10.0.0.1/63984", 63983, 100, "Torvane Player", "", 16, false},
        {"sacn://multicast/1?sync=400&priority=150&name=Roof%20east&iface=eth1&ttl=4", 400, 150,
         "Roof east", "eth1", 4, false},
        {"sacn://10.0.0.1/1?sync=off&resend=tick", 0, 100, "Torvane Player", "", 16, true},
        {"artnet://10.0.0.1/0.0.0?resend=tick", 0, 100, "Torvane Player", "", 16, true},
        {"artnet://10.0.0.1/0.0.0?name=Roof", 0, 100, "Roof", "", 16, false},
    };
    for (const TCase& c : cases) {
        TOutputTarget t;
        std::string error;
        ASSERT_TRUE(ParseOutputUrl(c.Url, t, error)) << c.Url << ": " << error;
        EXPECT_EQ(t.SyncUniverse(), c.SyncUniverse) << c.Url;
        EXPECT_EQ(t.Priority, c.Priority) << c.Url;
        EXPECT_EQ(t.SourceName, c.Name) << c.Url;
        EXPECT_EQ(t.Interface, c.Interface) << c.Url;
        EXPECT_EQ(t.Ttl, c.Ttl) << c.Url;
        EXPECT_EQ(t.ResendTick, c.ResendTick) << c.Url;
        TOutputTarget again;
        ASSERT_TRUE(ParseOutputUrl(t.Url(), again, error)) << t.Url() << ": " << error;
        EXPECT_EQ(again, t) << t.Url();
    }
}

TEST(OutputUrl, BadUrlsSayWhatIsWrong) {
    struct TCase {
        const char* Url;
        const char* Message;  // a part of the message
    };
    const TCase cases[] = {
        {"udp://10.0.0.1/1", "an output is sacn://"},
        {"sacn://10.0.0.1", "no universe"},
        {"sacn:///1", "bad host"},
        {"sacn://10.0.0.1:0/1", "bad port"},
        {"sacn://10.0.0.1:99999/1", "bad port"},
        {"sacn://10.0.0.1/0", "sACN universes are 1..63999"},
        {"sacn://10.0.0.1/64000", "sACN universes are 1..63999"},
        {"sacn://10.0.0.1/x", "out of range"},
        {"sacn://10.0.0.1/63990", "runs past the last universe 63999"},
        {"sacn://10.0.0.1/1?pixels=100&x=1", "unknown setting 'x'"},
        {"sacn://10.0.0.1/1?order=rrg", "bad order 'rrg'"},
        {"sacn://10.0.0.1/1?wiring=diagonal", "bad wiring"},
        {"sacn://10.0.0.1/1?start=middle", "bad start"},
        {"sacn://10.0.0.1/1?limit=0", "bad limit"},
        {"sacn://10.0.0.1/1?limit=101", "bad limit"},
        {"sacn://10.0.0.1/1?levels=0,1,2", "bad levels"},
        {"sacn://10.0.0.1/1?limit", "bad limit"},
        {"artnet://10.0.0.1/128.0.0", "net 0..127"},
        {"artnet://10.0.0.1/0.16.0", "subnet and universe 0..15"},
        {"artnet://10.0.0.1/5", "NET.SUBNET.UNIVERSE"},
        {"artnet://10.0.0.1/127.15.1", "runs past the last universe 32767"},
        {"artnet://multicast/0.0.0", "Art-Net has no multicast"},
        // Addresses: four decimal numbers 0..255 without leading zeros, IPv6 in brackets, or a
        // name whose last label is not a number (the resolver would read it as an address).
        {"sacn://127.0.0.010/1", "bad host '127.0.0.010'"},
        {"sacn://127.1/1", "bad host '127.1'"},
        {"sacn://2130706433/1", "bad host '2130706433'"},
        {"sacn://0x7f.1/1", "bad host '0x7f.1'"},
        {"sacn://256.0.0.1/1", "bad host"},
        {"sacn://1.2.3.4.5/1", "bad host"},
        {"sacn://-roof/1", "bad host"},
        {"sacn://roof..local/1", "bad host"},
        {"sacn://::1/1", "in brackets"},
        {"sacn://[::1/1", "bad IPv6 address"},
        {"sacn://[roof]/1", "bad IPv6 address"},
        {"sacn://[::1]x/1", "bad host"},
        {"sacn://[::1]:0/1", "bad port"},
        {"sacn://10.0.0.1:/1", "bad port"},
        // The protocols' own settings.
        {"sacn://10.0.0.1/1?sync=5", "one of the panel's data universes 1..16"},
        {"sacn://10.0.0.1/1?sync=64000", "bad sync"},
        {"sacn://10.0.0.1/1?priority=201", "bad priority"},
        {"sacn://10.0.0.1/1?name=", "bad name"},
        {"sacn://10.0.0.1/1?name=%zz", "bad name"},
        {"sacn://10.0.0.1/1?iface=a/b", "bad iface"},
        {"sacn://10.0.0.1/1?ttl=0", "bad ttl"},
        {"artnet://10.0.0.1/0.0.0?sync=3", "unknown setting 'sync'"},
        {"artnet://10.0.0.1/0.0.0?resend=always", "bad resend"},
        {"ddp://10.0.0.1/1", "names no universe"},
        {"ddp://multicast", "DDP has no multicast"},
        {"sacn://10.0.0.1/63000?pixels=1", "runs past"},
    };
    for (const TCase& c : cases) {
        TOutputTarget t;
        std::string error;
        EXPECT_FALSE(ParseOutputUrl(c.Url, t, error)) << c.Url;
        EXPECT_NE(error.find(c.Message), std::string::npos) << c.Url << " gave: " << error;
    }
}

TEST(OutputSettings, FileRoundTripsAndBadLinesNameTheirPlace) {
    test::TScratchFolder folder;
    const std::string path = (folder.Path() / "sub" / "output.conf").string();
    TOutputSettings settings;
    settings.Enabled = false;
    std::string error;
    TOutputTarget a, b;
    ASSERT_TRUE(ParseOutputUrl("sacn://10.0.0.5/3?order=grb&limit=60", a, error));
    ASSERT_TRUE(ParseOutputUrl("artnet://10.0.0.6/0.1.0?wiring=serpentine-rows", b, error));
    settings.Targets = {a, b};
    ASSERT_TRUE(settings.Write(path, error)) << error;
    TOutputSettings read;
    ASSERT_TRUE(TOutputSettings::Read(path, false, read, error)) << error;
    EXPECT_FALSE(read.Enabled);
    EXPECT_EQ(read.Targets, settings.Targets);
    EXPECT_TRUE(read.Active().empty());

    struct TCase {
        const char* Text;
        const char* Message;
    };
    const TCase bad[] = {
        {"[output]\ntarget = sacn://h/0\n", ":2: 'sacn://h/0': universe"},
        {"[panel]\n", ":1: unknown section [panel]"},
        {"# note\nenabled = maybe\n", ":2: enabled is yes or no"},
        {"colour = red\n", ":1: unknown key 'colour'"},
        {"just words\n", ":1: expected KEY = VALUE"},
    };
    for (const TCase& c : bad) {
        std::ofstream(path) << c.Text;
        TOutputSettings kept = settings;
        EXPECT_FALSE(TOutputSettings::Read(path, false, kept, error)) << c.Text;
        EXPECT_NE(error.find(c.Message), std::string::npos) << error;
        EXPECT_EQ(kept.Targets, settings.Targets);  // nothing taken from a bad file
    }
    TOutputSettings none;
    EXPECT_TRUE(
        TOutputSettings::Read((folder.Path() / "missing.conf").string(), true, none, error));
    EXPECT_FALSE(
        TOutputSettings::Read((folder.Path() / "missing.conf").string(), false, none, error));
}

}  // namespace
}  // namespace torvane
