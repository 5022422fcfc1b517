#pragma once
// The two Art-Net 4 packets the panel output sends: ArtDmx (one universe's DMX values) and
// ArtSync (all universes sent since the last one switch together). Free functions filling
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

// Writes an ArtSync packet into out (kArtSyncSize bytes); returns its size.
std::size_t BuildArtSync(uint8_t* out);

}  // namespace torvane
