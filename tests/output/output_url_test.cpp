// The output URLs and the settings file: what parses, into what, and the messages of bad input.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "output/OutputError.h"
#include "output/OutputSettings.h"
#include "output/OutputTarget.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

// Each case gives a URL and every field it should parse into; the fields a URL leaves out show the
// defaults: port 5568 for sACN, 6454 for Art-Net and 4048 for DDP, order rgb, rows from the top
// left, limit 100.
TEST(OutputUrl, GoodUrlsParse) {
    struct TCase {
        const char* Url;
        TProtocol Protocol;
        const char* Host;
        uint16_t Port;
        // For sACN the universe is the number as typed. For Art-Net it is the port address:
        // net.subnet.universe packed as net << 8 | subnet << 4 | universe, so 1.2.3 gives 0x123
        // and 127.15.0 gives 0x7f00 + 0xf0 = 0x7ff0. Both DDP cases expect 1 whether or not a path
        // is given.
        int Universe;
        const char* Order;
        // The serpentine flag is kept apart from the wiring, so serpentine-rows parses to
        // TWiring::Rows with Serpentine true.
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
        const auto parsed = ParseOutputUrl(c.Url);
        // The ASSERT ends the test at the first URL that fails to parse, printing the parser's own
        // message.
        ASSERT_TRUE(parsed) << parsed.Failure().Line();
        const TOutputTarget& t = *parsed;
        EXPECT_EQ(t.Protocol, c.Protocol) << c.Url;
        EXPECT_EQ(t.Host, c.Host) << c.Url;
        EXPECT_EQ(t.Port, c.Port) << c.Url;
        EXPECT_EQ(t.Universe, c.Universe) << c.Url;
        // OrderText turns the stored channel order back into its letters, so the order is compared
        // as text.
        EXPECT_EQ(OrderText(t.Map.Order), c.Order) << c.Url;
        EXPECT_EQ(t.Map.Serpentine, c.Serpentine) << c.Url;
        EXPECT_EQ(t.Map.Wiring, c.Wiring) << c.Url;
        EXPECT_EQ(t.Map.Start, c.Start) << c.Url;
        EXPECT_EQ(t.Map.LimitPercent, c.Limit) << c.Url;
        // The URL written back parses into the same target.
        const auto again = ParseOutputUrl(t.Url());
        ASSERT_TRUE(again) << again.Failure().Line();
        // Whole-target equality also covers fields the checks above do not name.
        EXPECT_EQ(*again, t) << t.Url();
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
    // The default sync universe sits next to the panel's 16 data universes: with a start of 1 they
    // run 1..16 and sync is 17; with a start of 63984 they run 63984..63999, and since 64000 is
    // out of range, sync is 63983 instead. A value of 0 stands for no sync, both for sync=off and
    // for Art-Net. The name is percent-decoded, so Roof%20east becomes Roof east.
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
        const auto parsed = ParseOutputUrl(c.Url);
        ASSERT_TRUE(parsed) << parsed.Failure().Line();
        const TOutputTarget& t = *parsed;
        EXPECT_EQ(t.SyncUniverse(), c.SyncUniverse) << c.Url;
        EXPECT_EQ(t.Priority, c.Priority) << c.Url;
        EXPECT_EQ(t.SourceName, c.Name) << c.Url;
        EXPECT_EQ(t.Interface, c.Interface) << c.Url;
        EXPECT_EQ(t.Ttl, c.Ttl) << c.Url;
        EXPECT_EQ(t.ResendTick, c.ResendTick) << c.Url;
        // Protocol settings must survive being written back just as the layout settings do.
        const auto again = ParseOutputUrl(t.Url());
        ASSERT_TRUE(again) << again.Failure().Line();
        EXPECT_EQ(*again, t) << t.Url();
    }
}

// Every bad URL must fail with the BadUrl code, keep the URL as typed in Where, and give a reason
// containing the listed fragment.
TEST(OutputUrl, BadUrlsSayWhatIsWrong) {
    struct TCase {
        const char* Url;
        const char* Message;  // a part of the message
    };
    // The run-past cases count the panel's 16 universes from the start: sACN 63990 + 15 = 64005 is
    // beyond 63999, and Art-Net 127.15.1 is port address 0x7ff1, and 0x7ff1 + 15 = 32768 is beyond
    // 32767.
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
        const auto parsed = ParseOutputUrl(c.Url);
        ASSERT_FALSE(parsed) << c.Url;
        const TFailure& failure = parsed.Failure();
        // Syntax, range and host errors alike come back as BadUrl; BadSettings is left for the
        // settings file's own lines.
        EXPECT_EQ(failure.Code, TOutputErrc::BadUrl) << c.Url;
        EXPECT_EQ(failure.Where, c.Url);
        // The line people read: the URL as typed, in quotes, then what is wrong with it.
        EXPECT_EQ(failure.Line(), "'" + std::string(c.Url) + "': " + failure.Reason);
        // Only a fragment is matched, so the wording around it may change without breaking the
        // test.
        EXPECT_NE(failure.Reason.find(c.Message), std::string::npos)
            << c.Url << " gave: " << failure.Line();
    }
}

TEST(OutputSettings, FileRoundTripsAndBadLinesNameTheirPlace) {
    test::TScratchFolder folder;
    // Nothing here creates the folder sub, so for the write to succeed Write has to make it.
    const std::string path = (folder.Path() / "sub" / "output.conf").string();
    TOutputSettings settings;
    settings.Enabled = false;
    const auto a = ParseOutputUrl("sacn://10.0.0.5/3?order=grb&limit=60");
    const auto b = ParseOutputUrl("artnet://10.0.0.6/0.1.0?wiring=serpentine-rows");
    ASSERT_TRUE(a && b);
    settings.Targets = {*a, *b};
    const TResult<void> written = settings.Write(path);
    ASSERT_TRUE(written) << written.Failure().Line();
    // The second argument false makes a missing file an error; true makes it read as empty
    // settings, as the next test shows.
    const auto read = TOutputSettings::Read(path, false);
    ASSERT_TRUE(read) << read.Failure().Line();
    EXPECT_FALSE(read->Enabled);
    EXPECT_EQ(read->Targets, settings.Targets);
    // Active() is empty because the output is disabled, even though two targets were read.
    EXPECT_TRUE(read->Active().empty());

    struct TCase {
        const char* Text;
        int Line;
        TOutputErrc Code;
        const char* Message;  // a part of the line people read
    };
    const TCase bad[] = {
        {"[output]\ntarget = sacn://h/0\n", 2, TOutputErrc::BadUrl, ":2: 'sacn://h/0': universe"},
        {"[panel]\n", 1, TOutputErrc::BadSettings, ":1: unknown section [panel]"},
        {"# note\nenabled = maybe\n", 2, TOutputErrc::BadSettings, ":2: enabled is yes or no"},
        {"colour = red\n", 1, TOutputErrc::BadSettings, ":1: unknown key 'colour'"},
        {"just words\n", 1, TOutputErrc::BadSettings, ":1: expected KEY = VALUE"},
    };
    for (const TCase& c : bad) {
        // std::ofstream truncates by default, so each case replaces the text of the one before.
        std::ofstream(path) << c.Text;
        const auto refused = TOutputSettings::Read(path, false);
        ASSERT_FALSE(refused) << c.Text;  // nothing is taken from a bad file
        EXPECT_EQ(refused.Failure().Code, c.Code) << c.Text;
        // Where names the file and the line as path:line, which is the place the message points
        // to.
        EXPECT_EQ(refused.Failure().Where, path + ":" + std::to_string(c.Line));
        EXPECT_NE(refused.Failure().Line().find(c.Message), std::string::npos)
            << refused.Failure().Line();
    }
}

// The failures the system gives carry its code and name the file; a file that would block the
// reading (a FIFO) is refused without opening it.
TEST(OutputSettings, FilesThatCannotBeUsedNameThemselves) {
    test::TScratchFolder folder;
    const std::string missing = (folder.Path() / "missing.conf").string();
    // With the missing-file flag set, a file that is not there gives success with no targets.
    const auto empty = TOutputSettings::Read(missing, true);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Targets.empty());
    const auto absent = TOutputSettings::Read(missing, false);
    ASSERT_FALSE(absent);
    // The failure code is compared against both TOutputErrc values and std::errc values; here it
    // carries the system's ENOENT.
    EXPECT_EQ(absent.Failure().Code, std::errc::no_such_file_or_directory);
    // For system errors, the line people read is the path, then the system's text for the error
    // number.
    EXPECT_EQ(absent.Failure().Line(), missing + ": " + std::strerror(ENOENT));

    const std::string fifo = (folder.Path() / "fifo.conf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The FIFO is refused even with the missing-file flag set: being present but not a regular
    // file is a separate failure.
    const auto blocked = TOutputSettings::Read(fifo, true);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.Failure().Code, TOutputErrc::NotRegularFile);
    EXPECT_EQ(blocked.Failure().Line(), fifo + ": not a regular file");

    // A folder that is a file: the settings cannot be written there.
    std::ofstream(folder.Path() / "plain") << "x";
    // plain is an ordinary file, so no folder can be made under it.
    const std::string under = (folder.Path() / "plain" / "output.conf").string();
    const TResult<void> written = TOutputSettings{}.Write(under);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.Failure().Code, std::errc::not_a_directory);
    // rfind(under, 0) == 0 only checks that Where begins with the target path; more may follow it.
    EXPECT_EQ(written.Failure().Where.rfind(under, 0), 0u) << written.Failure().Line();
}

}  // namespace
}  // namespace torvane
