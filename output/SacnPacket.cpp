/*
 * Serializes sACN packets into caller buffers at fixed byte offsets, with multi-byte fields
 * big-endian through Put16 and Put32. Every packet starts with the same root layer: preamble,
 * packet identifier, a flags-and-length word, a vector and the CID. The data, synchronization and
 * discovery builders then write their own layers from offset 38 onward and return the total size.
 * Each PDU's length counts from its own first byte to the packet's end.
 */
#include "output/SacnPacket.h"

#include <algorithm>
#include <cstring>

namespace torvane {
namespace {

constexpr uint8_t AcnPacketIdentifier[12] = {0x41, 0x53, 0x43, 0x2d, 0x45, 0x31,
                                             0x2e, 0x31, 0x37, 0x00, 0x00, 0x00};
constexpr uint32_t VectorRootE131Data = 0x00000004;
constexpr uint32_t VectorRootE131Extended = 0x00000008;
constexpr uint32_t VectorE131DataPacket = 0x00000002;
constexpr uint32_t VectorE131ExtendedSynchronization = 0x00000001;
constexpr uint32_t VectorE131ExtendedDiscovery = 0x00000002;
constexpr uint32_t VectorUniverseDiscoveryUniverseList = 0x00000001;
constexpr uint8_t VectorDmpSetProperty = 0x02;

void Put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

void Put32(uint8_t* at, uint32_t value) {
    Put16(at, static_cast<uint16_t>(value >> 16));
    Put16(at + 2, static_cast<uint16_t>(value));
}

// A PDU's flags (0x7) and its length from its own first byte to the packet's end.
void PutFlagsLength(uint8_t* at, std::size_t length) {
    // Only the low 12 bits of the length fit beside the flags; the largest packet built here, 1144
    // bytes, stays below 4096.
    Put16(at, static_cast<uint16_t>(0x7000 | (length & 0x0fff)));
}

// The root layer takes bytes 0 to 37, and its length word counts from offset 16, so a 638-byte
// packet writes 622 there.
void PutRootLayer(uint8_t* out, std::size_t size, uint32_t vector, const TCid& cid) {
    Put16(out + 0, 0x0010);  // preamble size
    Put16(out + 2, 0x0000);  // post-amble size
    std::memcpy(out + 4, AcnPacketIdentifier, sizeof AcnPacketIdentifier);
    PutFlagsLength(out + 16, size - 16);
    Put32(out + 18, vector);
    std::memcpy(out + 22, cid.data(), cid.size());
}

}  // namespace

std::size_t BuildSacnData(const TSacnData& data, uint8_t* out) {
    // Count is clamped to 1..512, so 0 still sends one value and 600 sends 512; the packet is
    // kSacnHeaderSize plus that, 638 bytes at most.
    const uint16_t count = std::min<uint16_t>(std::max<uint16_t>(data.Count, 1), 512);
    const std::size_t size = kSacnHeaderSize + count;
    PutRootLayer(out, size, VectorRootE131Data, *data.Cid);
    // Framing layer.
    PutFlagsLength(out + 38, size - 38);
    Put32(out + 40, VectorE131DataPacket);
    std::memset(out + 44, 0, 64);
    if (!data.SourceName.empty())  // an empty view may have no data at all
        std::memcpy(out + 44, data.SourceName.data(),
                    std::min<std::size_t>(data.SourceName.size(), 63));
    out[108] = data.Priority;
    Put16(out + 109, data.SyncUniverse);
    out[111] = data.Sequence;
    out[112] = data.Options;
    Put16(out + 113, data.Universe);
    // DMP layer.
    PutFlagsLength(out + 115, size - 115);
    out[117] = VectorDmpSetProperty;
    out[118] = 0xa1;                                     // address type and data type
    Put16(out + 119, 0);                                 // first property address
    Put16(out + 121, 1);                                 // address increment
    Put16(out + 123, static_cast<uint16_t>(count + 1));  // the start code and the values
    out[125] = 0x00;                                     // DMX start code
    // Without values, as in stream termination, the channels are sent as zeros.
    if (data.Values) {
        std::memcpy(out + kSacnHeaderSize, data.Values, count);
    } else {
        std::memset(out + kSacnHeaderSize, 0, count);
    }
    return size;
}

std::size_t BuildSacnSync(const TCid& cid, uint8_t sequence, uint16_t syncUniverse, uint8_t* out) {
    PutRootLayer(out, kSacnSyncPacketSize, VectorRootE131Extended, cid);
    PutFlagsLength(out + 38, kSacnSyncPacketSize - 38);
    Put32(out + 40, VectorE131ExtendedSynchronization);
    out[44] = sequence;
    Put16(out + 45, syncUniverse);
    Put16(out + 47, 0);  // reserved
    return kSacnSyncPacketSize;
}

std::size_t BuildSacnDiscovery(const TCid& cid, std::string_view sourceName, uint8_t page,
                               uint8_t lastPage, const uint16_t* universes, std::size_t count,
                               uint8_t* out) {
    // Universes past one page are dropped; a full page of 512 makes 120 + 1024 = 1144 bytes.
    count = std::min(count, kSacnDiscoveryPageSize);
    const std::size_t size = kSacnDiscoveryHeaderSize + 2 * count;
    PutRootLayer(out, size, VectorRootE131Extended, cid);
    // Framing layer: vector, source name, reserved.
    PutFlagsLength(out + 38, size - 38);
    Put32(out + 40, VectorE131ExtendedDiscovery);
    std::memset(out + 44, 0, 64);
    if (!sourceName.empty())
        std::memcpy(out + 44, sourceName.data(), std::min<std::size_t>(sourceName.size(), 63));
    Put32(out + 108, 0);
    // Universe discovery layer.
    PutFlagsLength(out + 112, size - 112);
    Put32(out + 114, VectorUniverseDiscoveryUniverseList);
    out[118] = page;
    out[119] = lastPage;
    // Each universe is written as a big-endian pair from offset 120, in the order given.
    for (std::size_t i = 0; i < count; ++i) Put16(out + 120 + 2 * i, universes[i]);
    return size;
}

uint32_t SacnMulticastGroup(uint16_t universe) {
    return 0xEFFF0000u | universe;
}

}  // namespace torvane
