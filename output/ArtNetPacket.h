#pragma once
// The Art-Net 4 packets the panel output sends: ArtDmx (one universe's DMX values), ArtSync (all
// universes sent since the last one switch together) and ArtPollReply (the answer to a
// controller's ArtPoll). Free functions filling
// caller-owned buffers; no state.

#include <cstddef>
#include <cstdint>

namespace torvane {

constexpr std::size_t kArtDmxHeaderSize = 18;
constexpr std::size_t kArtSyncSize = 14;
constexpr uint16_t kArtNetProtocolVersion = 14;

// Writes an ArtDmx packet into out (kArtDmxHeaderSize + the even length, at most 512); returns its
// size. portAddress: the 15-bit port-address (net in bits 8-14, sub-net 4-7, universe 0-3);
// sequence 1..255 (0 switches the receiver's reordering off).
std::size_t BuildArtDmx(uint8_t sequence, uint16_t portAddress, const uint8_t* values,
                        uint16_t count, uint8_t* out);

constexpr std::size_t kArtPollReplySize = 239;
constexpr std::size_t kArtPollMinSize = 12;
constexpr uint16_t kArtOpPoll = 0x2000;
constexpr uint16_t kArtOpPollReply = 0x2100;

// The OpCode of an Art-Net packet; 0 when it is none.
uint16_t ArtNetOpCode(const uint8_t* data, std::size_t size);

// What an ArtPollReply says of this sender: one page of up to four input ports sharing a net
// and sub-net.
struct TArtPollReply {
    uint8_t Address[4] = {};  // this sender's IPv4 address as the controller reaches it
    uint8_t Net = 0, SubNet = 0;
    uint8_t Ports = 0;            // 1..4
    uint8_t Universes[4] = {};    // each port's universe 0..15
    uint8_t BindIndex = 1;        // 1 for the first page
    const char* ShortName = "";   // at most 17 bytes
    const char* LongName = "";    // at most 63 bytes
    const char* NodeReport = "";  // at most 63 bytes
};

// Writes an ArtPollReply into out (kArtPollReplySize bytes); returns its size.
std::size_t BuildArtPollReply(const TArtPollReply& reply, uint8_t* out);

// Writes an ArtSync packet into out (kArtSyncSize bytes); returns its size.
std::size_t BuildArtSync(uint8_t* out);

}  // namespace torvane
