#pragma once
// DDP (the Distributed Display Protocol pixel controllers speak on UDP port 4048): the panel's
// channels, laid out by the pixel map with no gaps between universes, in packets of at most
// PayloadSize bytes, each a 10-byte header (version 1, a sequence number 1..15, data type RGB 8
// bits, the display output 1, the byte offset and length); the last packet of a frame carries the
// push flag, on which the controller shows the frame. Threads: see TTransport.

#include <vector>

#include "output/Transport.h"

namespace torvane {

class TDdpTransport final : public TTransport {
  public:
    TDdpTransport(const TOutputTarget& target, const TCid& cid);

    TResult<void> Open(const TSocketAddress& address) override;
    bool SendFrame(const uint8_t* values) override;

    static constexpr std::size_t HeaderSize = 10;
    static constexpr std::size_t PayloadSize = 1440;  // 480 RGB pixels
    static constexpr uint8_t FlagVersion1 = 0x40;
    static constexpr uint8_t FlagPush = 0x01;
    static constexpr uint8_t TypeRgb8 = 0x0b;  // RGB, 8 bits each
    static constexpr uint8_t OutputDisplay = 1;

  private:
    TOutputTarget Target_;
    TUdpDestination Socket_;
    uint8_t Sequence_ = 0;
    std::vector<uint8_t> Channels_;
    std::vector<uint8_t> Packet_;
};

}  // namespace torvane
