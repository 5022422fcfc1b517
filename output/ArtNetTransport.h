#pragma once
// Art-Net 4: each universe as an ArtDmx packet, then ArtSync; the streams end with a black frame
// (Art-Net has no stream end). Sends from UDP port 6454 when it is free (another port when not),
// and answers each ArtPoll arriving there with ArtPollReply pages naming the panel's
// port-addresses (four to a page). Threads: see TTransport.

#include <vector>

#include "output/Transport.h"

namespace torvane {

class TArtNetTransport final : public TTransport {
  public:
    TArtNetTransport(const TOutputTarget& target, const TCid& cid);

    TResult<void> Open(const TSocketAddress& address) override;
    bool SendFrame(const uint8_t* values) override;
    TClock::time_point Service(TClock::time_point now) override;

    // How often the socket is looked at for polls (a controller waits 3 s for replies).
    static constexpr int PollCheckMs = 100;

  private:
    void Reply(const TSocketAddress& poller);

    TOutputTarget Target_;
    int Universes_;
    TUdpDestination Socket_;
    std::vector<uint8_t> Sequence_;  // per universe
    std::vector<uint8_t> Packet_;
};

}  // namespace torvane
