/*
 * Streams the panel's universes as sACN. Open makes the sockets, and SendFrame builds one data
 * packet per universe in the shared Packet_ buffer, followed by a synchronization packet when a
 * sync universe is set. Terminate repeats that round with the terminated option and no values.
 * Service announces the universe list on the discovery group on its own timer. Sequence counters,
 * per universe and for sync, carry over across Open calls.
 */
#include "output/SacnTransport.h"

#include "output/Protocols.h"

namespace torvane {

TSacnTransport::TSacnTransport(const TOutputTarget& target, const TCid& cid)
    : Target_(target),
      Cid_(cid),
      Universes_(target.Map.Universes()),
      Sequence_(static_cast<std::size_t>(Universes_), 0),
      Packet_(kSacnDiscoveryHeaderSize + 2 * kSacnDiscoveryPageSize, 0) {}

TResult<void> TSacnTransport::Open(const TSocketAddress& address) {
    Destinations_.clear();
    const int sync = Target_.SyncUniverse();
    if (Target_.Multicast()) {
        // One socket per universe's group, and the last for the synchronization universe.
        const int sockets = Universes_ + (sync != 0 ? 1 : 0);
        for (int u = 0; u < sockets; ++u) {
            const int universe = u < Universes_ ? Target_.Universe + u : sync;
            Destinations_.push_back(std::make_unique<TUdpDestination>());
            auto opened = Destinations_.back()->OpenMulticast(
                SacnMulticastGroup(static_cast<uint16_t>(universe)), Target_.Port,
                Target_.Interface, Target_.Ttl);
            if (!opened) {
                // A failure clears all sockets, so SendFrame then returns false rather than
                // reaching only some groups.
                Destinations_.clear();
                return opened;
            }
        }
    } else {
        Destinations_.push_back(std::make_unique<TUdpDestination>());
        if (auto opened = Destinations_.back()->Open(address); !opened) {
            Destinations_.clear();
            return opened;
        }
    }
    // Discovery goes to its IPv4 group; where there is none (an IPv6-only network), unannounced.
    (void)Discovery_.OpenMulticast(SacnMulticastGroup(kSacnDiscoveryUniverse),
                                   TOutputTarget::SacnPort, Target_.Interface, Target_.Ttl);
    // A zero time makes the first Service after Open announce at once.
    NextDiscovery_ = {};
    return {};
}

TUdpDestination& TSacnTransport::DestinationOf(int universeIndex) {
    // A unicast target has one socket for every universe and for the sync packet; multicast
    // indexes by universe, with index Universes_ for sync.
    if (Destinations_.size() == 1) return *Destinations_.front();
    return *Destinations_[static_cast<std::size_t>(universeIndex)];
}

bool TSacnTransport::SendUniverses(const uint8_t* values, uint8_t options) {
    if (Destinations_.empty()) return false;
    const bool terminating = (options & kSacnOptionTerminated) != 0;
    const int sync = Target_.SyncUniverse();
    bool good = true;
    for (int u = 0; u < Universes_; ++u) {
        TSacnData data;
        data.Cid = &Cid_;
        data.SourceName = Target_.SourceName;
        data.Priority = static_cast<uint8_t>(Target_.Priority);
        // Terminated packets name no sync universe, and no sync packet follows them.
        data.SyncUniverse = terminating ? 0 : static_cast<uint16_t>(sync);
        // Pre-increment makes each universe's first packet carry 1, and the counter wraps from 255
        // to 0.
        data.Sequence = ++Sequence_[static_cast<std::size_t>(u)];
        data.Options = options;
        data.Universe = static_cast<uint16_t>(Target_.Universe + u);
        data.Values = values ? values + u * 512 : nullptr;
        data.Count = static_cast<uint16_t>(Target_.Map.ChannelsIn(u));
        const std::size_t size = BuildSacnData(data, Packet_.data());
        // Put comes first, so every universe is still sent after a failed one; good keeps any
        // failure.
        good = Put(DestinationOf(u), Packet_.data(), size) && good;
    }
    if (terminating || sync == 0) return good;
    const std::size_t size =
        BuildSacnSync(Cid_, ++SyncSequence_, static_cast<uint16_t>(sync), Packet_.data());
    return Put(DestinationOf(Universes_), Packet_.data(), size) && good;
}

bool TSacnTransport::SendFrame(const uint8_t* values) {
    return SendUniverses(values, 0);
}

void TSacnTransport::Terminate() {
    // Each of the three rounds goes through SendUniverses with null values, so the terminated
    // packets carry zeros.
    for (int i = 0; i < 3; ++i) SendUniverses(nullptr, kSacnOptionTerminated);
}

TTransport::TClock::time_point TSacnTransport::Service(TClock::time_point now) {
    if (!Discovery_.IsOpen()) return TClock::time_point::max();
    if (now >= NextDiscovery_) {
        std::vector<uint16_t> universes;
        // Universes count up from the first, which gives the ascending list discovery needs, sent
        // as page 0 of 0.
        for (int u = 0; u < Universes_; ++u)
            universes.push_back(static_cast<uint16_t>(Target_.Universe + u));
        const std::size_t size = BuildSacnDiscovery(
            Cid_, Target_.SourceName, 0, 0, universes.data(), universes.size(), Packet_.data());
        Discovery_.Send(Packet_.data(), size);  // unannounced is no fault of the panel's
        NextDiscovery_ = now + std::chrono::milliseconds(DiscoveryMs);
    }
    return NextDiscovery_;
}

namespace {

std::string SacnUniverseText(int universe) {
    return std::to_string(universe);
}

std::unique_ptr<TTransport> MakeSacn(const TOutputTarget& target, const TCid& cid) {
    return std::make_unique<TSacnTransport>(target, cid);
}

}  // namespace

extern const TProtocolInfo SacnProtocol{TProtocol::Sacn,
                                        "sACN",
                                        "sacn",
                                        "sacn://HOST[:PORT]/UNIVERSE",
                                        TOutputTarget::SacnPort,
                                        TOutputTarget::SacnLastUniverse,
                                        "sync priority name iface ttl resend",
                                        true,
                                        ParseSacnUniverse,
                                        SacnUniverseText,
                                        MakeSacn};

}  // namespace torvane
