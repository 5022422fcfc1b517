#include "output/ArtNetPacket.h"

#include <algorithm>
#include <cstring>

namespace torvane {
namespace {

constexpr uint8_t ArtNetId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
constexpr uint16_t OpDmx = 0x5000;
constexpr uint16_t OpSync = 0x5200;

// The common start: ID, OpCode (low byte first) and protocol version (high byte first).
void PutHeader(uint8_t* out, uint16_t opCode) {
    std::memcpy(out, ArtNetId, sizeof ArtNetId);
    out[8] = static_cast<uint8_t>(opCode);
    out[9] = static_cast<uint8_t>(opCode >> 8);
    out[10] = static_cast<uint8_t>(kArtNetProtocolVersion >> 8);
    out[11] = static_cast<uint8_t>(kArtNetProtocolVersion);
}

}  // namespace

std::size_t BuildArtDmx(uint8_t sequence, uint16_t portAddress, const uint8_t* values,
                        uint16_t count, uint8_t* out) {
    // The length is even and 2..512.
    const uint16_t length = std::min<uint16_t>(512, std::max<uint16_t>(2, (count + 1) & ~1));
    PutHeader(out, OpDmx);
    out[12] = sequence;
    out[13] = 0;                                                // physical input port
    out[14] = static_cast<uint8_t>(portAddress);                // SubUni: sub-net and universe
    out[15] = static_cast<uint8_t>((portAddress >> 8) & 0x7f);  // Net
    out[16] = static_cast<uint8_t>(length >> 8);
    out[17] = static_cast<uint8_t>(length);
    std::memset(out + kArtDmxHeaderSize, 0, length);
    if (values) std::memcpy(out + kArtDmxHeaderSize, values, std::min(count, length));
    return kArtDmxHeaderSize + length;
}

std::size_t BuildArtSync(uint8_t* out) {
    PutHeader(out, OpSync);
    out[12] = 0;  // Aux1
    out[13] = 0;  // Aux2
    return kArtSyncSize;
}

}  // namespace torvane
