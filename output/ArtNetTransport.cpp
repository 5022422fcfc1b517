/*
 * Sends each frame as one ArtDmx packet per universe of the target's map and then an ArtSync,
 * keeping a one-byte sequence per universe. Open binds the socket to the Art-Net port and probes
 * the route. Service drains whatever has arrived on that socket, answers each IPv4 ArtPoll through
 * Reply with ArtPollReply pages, and asks to be serviced again PollCheckMs later.
 */
#include "output/ArtNetTransport.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstring>

#include "output/ArtNetPacket.h"
#include "output/OutputError.h"
#include "output/Protocols.h"

namespace torvane {

// Sequences start at 0, so a universe's first packet carries 1. Packet_ fits the largest ArtDmx
// and is reused for every packet, ArtSync included.
TArtNetTransport::TArtNetTransport(const TOutputTarget& target, const TCid&)
    : Target_(target),
      Universes_(target.Map.Universes()),
      Sequence_(static_cast<std::size_t>(Universes_), 0),
      Packet_(kArtDmxHeaderSize + 512, 0) {}

TResult<void> TArtNetTransport::Open(const TSocketAddress& address) {
    if (address.Storage.ss_family != AF_INET)
        return TFailure{TOutputErrc::WrongFamily, "", "Art-Net speaks IPv4 only"};
    if (auto bound = Socket_.OpenBound(address, TOutputTarget::ArtNetPort); !bound) return bound;
    // A destination without a route shows here at once, as a connected socket would show it.
    TUdpDestination probe;
    return probe.Open(address);
}

bool TArtNetTransport::SendFrame(const uint8_t* values) {
    bool good = true;
    for (int u = 0; u < Universes_; ++u) {
        uint8_t& sequence = Sequence_[static_cast<std::size_t>(u)];
        // After 255 the increment wraps to 0, which is then skipped: 254, 255, 1, 2.
        if (++sequence == 0) sequence = 1;  // 1..255; 0 would switch reordering off
        // Values hold 512 slots per universe. Null values send zeroed channels, because
        // BuildArtDmx clears the data and skips the copy. The port-address is Target_.Universe +
        // u.
        const std::size_t size =
            BuildArtDmx(sequence, static_cast<uint16_t>(Target_.Universe + u),
                        values ? values + u * 512 : nullptr,
                        static_cast<uint16_t>(Target_.Map.ChannelsIn(u)), Packet_.data());
        // Put comes before `&& good`, so one failed universe does not stop the others from being
        // sent.
        good = Put(Socket_, Packet_.data(), size) && good;
    }
    const std::size_t size = BuildArtSync(Packet_.data());
    // ArtSync goes out even after a failed universe; the result is false if any packet failed.
    return Put(Socket_, Packet_.data(), size) && good;
}

TTransport::TClock::time_point TArtNetTransport::Service(TClock::time_point now) {
    TSocketAddress from;
    // Reads until Receive gives nothing, so polls that arrived together are all answered in one
    // call.
    while (auto packet = Socket_.Receive(from)) {
        if (ArtNetOpCode(packet->data(), packet->size()) == kArtOpPoll &&
            from.Storage.ss_family == AF_INET)
            Reply(from);
    }
    return now + std::chrono::milliseconds(PollCheckMs);
}

void TArtNetTransport::Reply(const TSocketAddress& poller) {
    // This sender's address as the poller sees it: the one the route to the poller leaves from.
    TArtPollReply reply;
    {
        TUdpDestination route;
        // A connected UDP socket reveals the local address chosen for the poller. If it cannot
        // open, Address stays zeros.
        if (route.Open(poller)) {
            sockaddr_in local{};
            socklen_t length = sizeof local;
            ::getsockname(route.Handle(), reinterpret_cast<sockaddr*>(&local), &length);
            std::memcpy(reply.Address, &local.sin_addr, 4);
        }
    }
    // These strings must live until the last BuildArtPollReply below, since reply only points at
    // them.
    const std::string name = Target_.SourceName.substr(0, 17);
    const std::string longName = Target_.SourceName + " panel " + Target_.Url().substr(0, 30);
    reply.ShortName = name.c_str();
    reply.LongName = longName.c_str();
    reply.NodeReport = "#0001 [0000] sending";
    // Ports four at a time, a page wherever the net or sub-net changes.
    uint8_t page = 1;
    // Example: Universe 14 with 4 universes gives page 1 with ports 14 and 15 (net 0, sub-net 0),
    // then page 2 with ports 0 and 1 of sub-net 1.
    for (int u = 0; u < Universes_;) {
        const int first = Target_.Universe + u;
        reply.Net = static_cast<uint8_t>(first >> 8);
        reply.SubNet = static_cast<uint8_t>((first >> 4) & 15);
        reply.Ports = 0;
        // Shifting by 4 compares net and sub-net together.
        while (u < Universes_ && reply.Ports < 4 && ((Target_.Universe + u) >> 4) == (first >> 4)) {
            reply.Universes[reply.Ports++] = static_cast<uint8_t>((Target_.Universe + u) & 15);
            ++u;
        }
        reply.BindIndex = page++;
        uint8_t out[kArtPollReplySize];
        const std::size_t size = BuildArtPollReply(reply, out);
        PutTo(Socket_, out, size, poller);
    }
}

namespace {

// Example: 291 gives 291>>8 = 1, (291>>4)&15 = 2 and 291&15 = 3, so "1.2.3".
std::string ArtNetUniverseText(int universe) {
    return std::to_string(universe >> 8) + "." + std::to_string((universe >> 4) & 15) + "." +
           std::to_string(universe & 15);
}

std::unique_ptr<TTransport> MakeArtNet(const TOutputTarget& target, const TCid& cid) {
    return std::make_unique<TArtNetTransport>(target, cid);
}

}  // namespace

// The registry entry that names ParseArtNetUniverse, ArtNetUniverseText and MakeArtNet as
// Art-Net's functions.
extern const TProtocolInfo ArtNetProtocol{TProtocol::ArtNet,
                                          "Art-Net",
                                          "artnet",
                                          "artnet://HOST[:PORT]/NET.SUBNET.UNIVERSE",
                                          TOutputTarget::ArtNetPort,
                                          TOutputTarget::ArtNetLastUniverse,
                                          "name resend",
                                          false,
                                          ParseArtNetUniverse,
                                          ArtNetUniverseText,
                                          MakeArtNet};

}  // namespace torvane
