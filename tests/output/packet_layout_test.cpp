// The packets against the published byte layouts of ANSI E1.31-2018 (data packet, section 6.2
// and 7; synchronization packet, section 6.3) and Art-Net 4 (ArtDmx, ArtSync), written out
// here field by field at their offsets.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "output/ArtNetPacket.h"
#include "output/SacnPacket.h"
#include "tests/output/PacketBytes.h"

namespace torvane {
namespace {

using TBytes = test::TPacketBytes;
using test::Be16;
using test::Be32;

// Sixteen different bytes, so a CID copied at the wrong offset or in the wrong order fails the
// memcmp checks.
const TCid TestCid = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                      0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

// The cases cover 510 values, a full 512 at universe 63999 with an options byte set, and a single
// value; the sync universes 1, 0 and 17 are each copied through unchanged.
TEST(SacnPacket, DataPacketFieldsSitWhereTheStandardPutsThem) {
    struct TCase {
        uint16_t Count;
        uint16_t Universe;
        uint8_t Sequence;
        uint8_t Options;
        uint16_t Sync;
    };
    for (const TCase& c :
         {TCase{510, 1, 7, 0, 1}, TCase{512, 63999, 255, 0x40, 0}, TCase{1, 300, 0, 0, 17}}) {
        TBytes values(c.Count);
        // Values that change from byte to byte, so a shifted copy cannot pass the comparison at
        // the end.
        for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i * 7 + 3);
        // 638 is 126 header bytes plus 512 values. The 0xEE fill means any byte the builder leaves
        // unwritten shows up, for example in the null padding after the name.
        TBytes p(638, 0xEE);
        TSacnData data;
        data.Cid = &TestCid;
        data.SourceName = "Torvane Player";
        data.Priority = 100;
        data.SyncUniverse = c.Sync;
        data.Sequence = c.Sequence;
        data.Options = c.Options;
        data.Universe = c.Universe;
        data.Values = values.data();
        data.Count = c.Count;
        const size_t size = BuildSacnData(data, p.data());
        SCOPED_TRACE(c.Count);
        // The header is 126 bytes, so for 510 values the packet is 636 bytes.
        ASSERT_EQ(size, 126u + c.Count);
        // Root layer.
        EXPECT_EQ(Be16(p, 0), 0x0010);  // preamble size
        EXPECT_EQ(Be16(p, 2), 0x0000);  // post-amble size
        const uint8_t identifier[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
        EXPECT_EQ(std::memcmp(&p[4], identifier, 12), 0);
        // Each layer's length runs from its own first octet to the end of the packet, with the
        // flags 0x7 in the top four bits: the root layer starts at octet 16, so 126 + Count - 16 =
        // 110 + Count; for 510 values that is 620, giving 0x726c.
        EXPECT_EQ(Be16(p, 16), 0x7000 | (110 + c.Count));  // flags and length from octet 16
        EXPECT_EQ(Be32(p, 18), 0x00000004u);               // VECTOR_ROOT_E131_DATA
        EXPECT_EQ(std::memcmp(&p[22], TestCid.data(), 16), 0);
        // Framing layer.
        EXPECT_EQ(Be16(p, 38), 0x7000 | (88 + c.Count));
        EXPECT_EQ(Be32(p, 40), 0x00000002u);  // VECTOR_E131_DATA_PACKET
        EXPECT_STREQ(reinterpret_cast<const char*>(&p[44]), "Torvane Player");
        // The 14-character name starts at octet 44, and its 64-byte field is filled with nulls up
        // to the priority at octet 108.
        for (size_t i = 44 + 14; i < 108; ++i) EXPECT_EQ(p[i], 0) << i;  // name padded with nulls
        EXPECT_EQ(p[108], 100);                                          // priority
        EXPECT_EQ(Be16(p, 109), c.Sync);
        EXPECT_EQ(p[111], c.Sequence);
        EXPECT_EQ(p[112], c.Options);
        EXPECT_EQ(Be16(p, 113), c.Universe);
        // DMP layer.
        EXPECT_EQ(Be16(p, 115), 0x7000 | (11 + c.Count));
        EXPECT_EQ(p[117], 0x02);  // VECTOR_DMP_SET_PROPERTY
        EXPECT_EQ(p[118], 0xa1);
        EXPECT_EQ(Be16(p, 119), 0x0000);
        EXPECT_EQ(Be16(p, 121), 0x0001);
        // The property count includes the start code at octet 125, hence Count + 1.
        EXPECT_EQ(Be16(p, 123), c.Count + 1);
        EXPECT_EQ(p[125], 0x00);  // DMX start code
        EXPECT_EQ(TBytes(p.begin() + 126, p.begin() + 126 + c.Count), values);
    }
}

TEST(SacnPacket, SynchronizationPacketIsFortyNineBytes) {
    TBytes p(64, 0xEE);
    // The arguments are the sequence (42, at octet 44) and the sync universe (7, at octet 45). The
    // 49 bytes give a root length of 49 - 16 = 33 and a framing length of 49 - 38 = 11.
    ASSERT_EQ(BuildSacnSync(TestCid, 42, 7, p.data()), 49u);
    EXPECT_EQ(Be16(p, 0), 0x0010);
    EXPECT_EQ(Be16(p, 16), 0x7000 | 33);
    EXPECT_EQ(Be32(p, 18), 0x00000008u);  // VECTOR_ROOT_E131_EXTENDED
    EXPECT_EQ(std::memcmp(&p[22], TestCid.data(), 16), 0);
    EXPECT_EQ(Be16(p, 38), 0x7000 | 11);
    EXPECT_EQ(Be32(p, 40), 0x00000001u);  // VECTOR_E131_EXTENDED_SYNCHRONIZATION
    EXPECT_EQ(p[44], 42);
    EXPECT_EQ(Be16(p, 45), 7);
    EXPECT_EQ(Be16(p, 47), 0);  // reserved
}

TEST(SacnPacket, MulticastGroupIs239_255_HiLo) {
    EXPECT_EQ(SacnMulticastGroup(1), (239u << 24) | (255u << 16) | 1u);
    // 63999 is 0xf9ff, so its high byte 249 and low byte 255 become the last two octets of the
    // group.
    EXPECT_EQ(SacnMulticastGroup(63999), (239u << 24) | (255u << 16) | (249u << 8) | 255u);
}

TEST(ArtNetPacket, ArtDmxLayout) {
    struct TCase {
        uint16_t Port;
        uint16_t Count;
        uint16_t Length;  // what goes on the wire: even, 2..512
    };
    // The port addresses 0x7fff and 0x0213 split into Net 0x7f with SubUni 0xff, and Net 2 with
    // SubUni 0x13. The odd counts 511 and 1 are padded up to 512 and 2.
    for (const TCase& c : {TCase{0x0000, 510, 510}, TCase{0x7fff, 511, 512}, TCase{0x0213, 1, 2}}) {
        TBytes values(c.Count, 0x5a);
        TBytes p(600, 0xEE);
        const size_t size = BuildArtDmx(9, c.Port, values.data(), c.Count, p.data());
        SCOPED_TRACE(c.Port);
        ASSERT_EQ(size, 18u + c.Length);
        EXPECT_EQ(std::memcmp(p.data(), "Art-Net\0", 8), 0);
        // The opcode is written low byte first, while the length field at 838 is high byte first.
        EXPECT_EQ(p[8], 0x00);  // OpDmx 0x5000, low byte first
        EXPECT_EQ(p[9], 0x50);
        EXPECT_EQ(p[10], 0);                     // ProtVerHi
        EXPECT_EQ(p[11], 14);                    // ProtVerLo
        EXPECT_EQ(p[12], 9);                     // sequence
        EXPECT_EQ(p[13], 0);                     // physical
        EXPECT_EQ(p[14], c.Port & 0xff);         // SubUni
        EXPECT_EQ(p[15], (c.Port >> 8) & 0x7f);  // Net
        EXPECT_EQ(Be16(p, 16), c.Length);        // length, high byte first
        // Padding bytes beyond the values must be zero, not the 0xEE left by the fill.
        for (uint16_t i = 0; i < c.Length; ++i) EXPECT_EQ(p[18 + i], i < c.Count ? 0x5a : 0) << i;
    }
}

TEST(ArtNetPacket, ArtSyncLayout) {
    TBytes p(20, 0xEE);
    // An ArtSync is only the header, the opcode, the protocol version and two zero auxiliary
    // bytes, 14 in all.
    ASSERT_EQ(BuildArtSync(p.data()), 14u);
    EXPECT_EQ(std::memcmp(p.data(), "Art-Net\0", 8), 0);
    EXPECT_EQ(p[8], 0x00);  // OpSync 0x5200
    EXPECT_EQ(p[9], 0x52);
    EXPECT_EQ(p[10], 0);
    EXPECT_EQ(p[11], 14);
    EXPECT_EQ(p[12], 0);  // Aux1
    EXPECT_EQ(p[13], 0);  // Aux2
}

}  // namespace
}  // namespace torvane
