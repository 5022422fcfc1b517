#pragma once
// One panel the player feeds: the protocol, where the packets go, the first universe and the
// pixel map; and the URL form the command line and the configuration file give it in:
//   sacn://HOST[:PORT]/UNIVERSE?order=grb&wiring=serpentine-rows&start=top-left&limit=60
//   artnet://HOST[:PORT]/NET.SUBNET.UNIVERSE?...
//   ddp://HOST[:PORT]?...
// HOST is four decimal numbers 0-255 (no leading zeros), an IPv6 address in brackets ([::1]) or a
// host name; "multicast" (sACN only) sends each universe to its multicast group 239.255.hi.lo.
// Further query keys: levels=0,85,170,255 (the four panel levels' output values) and
// pixels=170 (pixels per universe); sACN: sync=N|off, priority=0..200, name=TEXT, iface=NAME,
// ttl=1..255; Art-Net: resend=tick. The protocols themselves are in Protocols.h. Plain value
// type.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/Result.h"
#include "output/PixelMapConfig.h"

namespace torvane {

enum class TProtocol { Sacn, ArtNet, Ddp };

struct TOutputTarget {
    TProtocol Protocol = TProtocol::Sacn;
    std::string Host;  // name or address; "multicast" for sACN multicast
    uint16_t Port = 0;
    int Universe =
        1;  // sACN 1..63999; Art-Net port-address 0..32767 (net << 8 | subnet << 4 | universe)
    TPixelMapConfig Map;
    // sACN: the synchronization universe; SyncDefault (the universe after the panel's last, or
    // the one before its first at the top of the range) or SyncOff.
    int Sync = SyncDefault;
    int Priority = 100;                         // sACN 0..200
    std::string SourceName = "Torvane Player";  // sACN, at most 63 bytes
    std::string Interface;                      // the network interface multicast leaves by
    int Ttl = 16;                               // multicast hop limit 1..255
    bool ResendTick = false;                    // send the frame on show every tick, changed or not

    bool Multicast() const { return Protocol == TProtocol::Sacn && Host == "multicast"; }
    int LastUniverse() const { return Universe + Map.Universes() - 1; }
    // The sACN synchronization universe in use; 0: none.
    int SyncUniverse() const;
    // The URL that parses back into this target.
    std::string Url() const;

    bool operator==(const TOutputTarget&) const = default;

    static constexpr uint16_t SacnPort = 5568;
    static constexpr uint16_t ArtNetPort = 6454;
    static constexpr uint16_t DdpPort = 4048;
    static constexpr int SyncDefault = -1;
    static constexpr int SyncOff = 0;
    static constexpr int SacnLastUniverse = 63999;
    static constexpr int ArtNetLastUniverse = 32767;
};

// Parses a URL. A failure (code TOutputErrc::BadUrl, where: the URL, quoted) names what is wrong:
// a malformed URL or host, an unknown key or value, a universe out of range, a map whose universes
// run past the protocol's last one.
TResult<TOutputTarget> ParseOutputUrl(std::string_view url);

// The universe parts of the sACN (1..63999) and Art-Net (NET.SUBNET.UNIVERSE) URLs; a failure
// (TOutputErrc::BadUrl, no where) says the range.
TResult<int> ParseSacnUniverse(std::string_view text);
TResult<int> ParseArtNetUniverse(std::string_view text);

}  // namespace torvane
