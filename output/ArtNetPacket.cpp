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

uint16_t ArtNetOpCode(const uint8_t* data, std::size_t size) {
    if (size < kArtPollMinSize || std::memcmp(data, ArtNetId, sizeof ArtNetId) != 0) return 0;
    return static_cast<uint16_t>(data[8] | data[9] << 8);
}

std::size_t BuildArtPollReply(const TArtPollReply& reply, uint8_t* out) {
    std::memset(out, 0, kArtPollReplySize);
    std::memcpy(out, ArtNetId, sizeof ArtNetId);
    out[8] = static_cast<uint8_t>(kArtOpPollReply);
    out[9] = static_cast<uint8_t>(kArtOpPollReply >> 8);
    std::memcpy(out + 10, reply.Address, 4);
    out[14] = 0x36;  // port 6454, low byte first
    out[15] = 0x19;
    out[18] = reply.Net;     // NetSwitch
    out[19] = reply.SubNet;  // SubSwitch
    out[23] = 0xd0;          // Status1: indicators normal, port-addresses set locally
    std::strncpy(reinterpret_cast<char*>(out + 26), reply.ShortName, 17);
    std::strncpy(reinterpret_cast<char*>(out + 44), reply.LongName, 63);
    std::strncpy(reinterpret_cast<char*>(out + 108), reply.NodeReport, 63);
    out[173] = reply.Ports;  // NumPorts (low byte)
    for (int p = 0; p < reply.Ports && p < 4; ++p) {
        out[174 + p] = 0x40;                     // PortTypes: DMX512 input onto the network
        out[178 + p] = 0x80;                     // GoodInput: data is being sent
        out[186 + p] = reply.Universes[p] & 15;  // SwIn
    }
    out[200] = 0x01;                           // Style: StController
    std::memcpy(out + 207, reply.Address, 4);  // BindIp
    out[211] = reply.BindIndex;
    out[212] = 0x08;  // Status2: Art-Net 3 and 4 port-addresses (15 bits)
    return kArtPollReplySize;
}

std::size_t BuildArtSync(uint8_t* out) {
    PutHeader(out, OpSync);
    out[12] = 0;  // Aux1
    out[13] = 0;  // Aux2
    return kArtSyncSize;
}

}  // namespace torvane
