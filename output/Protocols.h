#pragma once
// The registry of the panel output's protocols: each protocol's URL scheme, default port, how its
// URL names the first universe, which settings it takes, and how its transport is made. A
// protocol lives in one file of its own (its transport and its entry here); adding one adds that
// file and a line to the table in Protocols.cpp. Constant data, any thread.

#include <memory>
#include <string>
#include <string_view>

#include "output/OutputTarget.h"
#include "output/SacnPacket.h"

namespace torvane {

class TTransport;

struct TProtocolInfo {
    TProtocol Protocol;
    const char* Name;    // "sACN", for messages
    const char* Scheme;  // "sacn"
    const char* Form;    // "sacn://HOST[:PORT]/UNIVERSE", for messages
    uint16_t DefaultPort;
    int LastUniverse;      // 0: the URL names no universe
    const char* Settings;  // the protocol's own URL settings, space-separated
    bool Multicast;        // HOST "multicast" sends to the universes' groups
    // Reads the universe part of the path.
    TResult<int> (*ParseUniverse)(std::string_view text);
    // The universe part of the path.
    std::string (*UniverseText)(int universe);
    std::unique_ptr<TTransport> (*Create)(const TOutputTarget& target, const TCid& cid);
};

const TProtocolInfo& ProtocolInfo(TProtocol protocol);
// The protocol of a URL scheme (without "://"); nullptr when there is none.
const TProtocolInfo* ProtocolOfScheme(std::string_view scheme);
// "sacn://HOST[:PORT]/UNIVERSE, artnet://... or ddp://..."
std::string ProtocolForms();

}  // namespace torvane
