#pragma once
// One panel the player feeds: the protocol, where the packets go, the first universe and the
// pixel map; and the URL form the command line and the configuration file give it in:
//   sacn://HOST[:PORT]/UNIVERSE?order=grb&wiring=serpentine-rows&start=top-left&limit=60
//   artnet://HOST[:PORT]/NET.SUBNET.UNIVERSE?...
// HOST "multicast" (sACN only) sends each universe to its multicast group 239.255.hi.lo.
// Further query keys: levels=0,85,170,255 (the four panel levels' output values) and
// pixels=170 (pixels per universe). Plain value type.

#include <cstdint>
#include <string>
#include <string_view>

#include "output/PixelMapConfig.h"

namespace torvane {

enum class TProtocol { Sacn, ArtNet };

struct TOutputTarget {
    TProtocol Protocol = TProtocol::Sacn;
    std::string Host;  // name or address; "multicast" for sACN multicast
    uint16_t Port = 0;
    int Universe =
        1;  // sACN 1..63999; Art-Net port-address 0..32767 (net << 8 | subnet << 4 | universe)
    TPixelMapConfig Map;

    bool Multicast() const { return Protocol == TProtocol::Sacn && Host == "multicast"; }
    int LastUniverse() const { return Universe + Map.Universes() - 1; }
    // The URL that parses back into this target.
    std::string Url() const;

    bool operator==(const TOutputTarget&) const = default;

    static constexpr uint16_t SacnPort = 5568;
    static constexpr uint16_t ArtNetPort = 6454;
    static constexpr int SacnLastUniverse = 63999;
    static constexpr int ArtNetLastUniverse = 32767;
};

// Parses a URL; false with a message naming what is wrong (a malformed URL, an unknown key or
// value, a universe out of range, a map whose universes run past the protocol's last one).
bool ParseOutputUrl(std::string_view url, TOutputTarget& target, std::string& error);

}  // namespace torvane
