#pragma once
// sACN (ANSI E1.31-2018): each universe as a data packet naming the synchronization universe,
// then one synchronization packet (unless sync=off); the streams end with three rounds of
// stream-terminated packets. Every DiscoveryMs it announces the panel's universes on the
// universe discovery group 239.255.250.214. Unicast to the host, or HOST "multicast" to each
// universe's group, leaving by the interface the target names. Threads: see TTransport.

#include <memory>
#include <vector>

#include "output/Transport.h"

namespace torvane {

class TSacnTransport final : public TTransport {
  public:
    TSacnTransport(const TOutputTarget& target, const TCid& cid);

    TResult<void> Open(const TSocketAddress& address) override;
    bool SendFrame(const uint8_t* values) override;
    void Terminate() override;
    TClock::time_point Service(TClock::time_point now) override;

    static constexpr int DiscoveryMs = 10000;

  private:
    bool SendUniverses(const uint8_t* values, uint8_t options);
    TUdpDestination& DestinationOf(int universeIndex);

    TOutputTarget Target_;
    TCid Cid_;
    int Universes_;
    std::vector<std::unique_ptr<TUdpDestination>> Destinations_;  // one, or per universe + sync
    TUdpDestination Discovery_;
    TClock::time_point NextDiscovery_{};
    std::vector<uint8_t> Sequence_;  // per universe
    uint8_t SyncSequence_ = 0;
    std::vector<uint8_t> Packet_;
};

}  // namespace torvane
