#pragma once
// The packets of streaming ACN (ANSI E1.31-2018) the panel output sends: the data packet (root
// layer, framing layer, DMP layer with the DMX start code 0 and up to 512 values), the universe
// synchronization packet and the universe discovery packet. Free functions filling caller-owned
// buffers; no state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace torvane {

using TCid = std::array<uint8_t, 16>;

constexpr std::size_t kSacnHeaderSize = 126;     // bytes before the first DMX value
constexpr std::size_t kSacnSyncPacketSize = 49;  // the whole synchronization packet
constexpr uint8_t kSacnOptionPreview = 0x80;
constexpr uint8_t kSacnOptionTerminated = 0x40;
constexpr uint8_t kSacnOptionForceSync = 0x20;

struct TSacnData {
    const TCid* Cid = nullptr;
    std::string_view SourceName;  // at most 63 bytes are sent
    uint8_t Priority = 100;
    uint16_t SyncUniverse = 0;  // 0: no synchronization
    uint8_t Sequence = 0;
    uint8_t Options = 0;
    uint16_t Universe = 1;
    const uint8_t* Values = nullptr;
    uint16_t Count = 0;  // 1..512
};

// Writes a data packet into out (kSacnHeaderSize + Count bytes); returns its size.
std::size_t BuildSacnData(const TSacnData& data, uint8_t* out);

// Writes a synchronization packet into out (kSacnSyncPacketSize bytes); returns its size.
std::size_t BuildSacnSync(const TCid& cid, uint8_t sequence, uint16_t syncUniverse, uint8_t* out);

// Writes a universe discovery packet (one page of at most kSacnDiscoveryPageSize universes, in
// ascending order) into out (kSacnDiscoveryHeaderSize + 2 * count bytes); returns its size.
constexpr std::size_t kSacnDiscoveryHeaderSize = 120;
constexpr std::size_t kSacnDiscoveryPageSize = 512;
constexpr uint16_t kSacnDiscoveryUniverse = 64214;  // its group: 239.255.250.214
std::size_t BuildSacnDiscovery(const TCid& cid, std::string_view sourceName, uint8_t page,
                               uint8_t lastPage, const uint16_t* universes, std::size_t count,
                               uint8_t* out);

// The multicast group of a universe: 239.255.hi.lo, host byte order.
uint32_t SacnMulticastGroup(uint16_t universe);

}  // namespace torvane
