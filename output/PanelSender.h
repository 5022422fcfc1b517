#pragma once
// Sends panel frames to one target: lays each frame onto its universes (TPixelMap) and sends
// them as sACN data packets followed by one universe synchronization packet, or as ArtDmx
// packets followed by ArtSync. Keeps the sequence numbers of each universe. A failed send (a
// host refusing or unreachable) is reported once through the report callback, until the target
// takes packets again; the frames go on being sent.
//
// One thread (the output's sender thread) uses a sender; Open may wait for the name resolver.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/OutputTarget.h"
#include "output/PanelFrame.h"
#include "output/PixelMap.h"
#include "output/SacnPacket.h"
#include "output/UdpDestination.h"

namespace torvane {

class TPanelSender {
  public:
    using TReport = std::function<void(const std::string& message)>;

    TPanelSender(const TOutputTarget& target, const TCid& cid, TReport report);

    // Opens the sockets; false (reported) when the target cannot be reached at all.
    bool Open();
    // Sends one frame: every universe, then the synchronization packet.
    void Send(const TPanelFrame& frame);
    // Ends the streams: sACN sends each universe three times with the stream-terminated option
    // (black values); Art-Net has no such packet and sends black once.
    void Terminate();

    const TOutputTarget& Target() const { return Target_; }
    // Packets the kernel could not take at once (dropped, never waited for).
    uint64_t Dropped() const;

    static constexpr const char* SourceName = "Torvane Player";
    static constexpr uint8_t Priority = 100;

  private:
    void SendUniverses(const uint8_t* values, uint8_t options);
    void SendPacket(TUdpDestination& destination, const uint8_t* data, std::size_t size);
    TUdpDestination& DestinationOf(int universeIndex);

    TOutputTarget Target_;
    TCid Cid_;
    TReport Report_;
    TPixelMap Map_;
    std::vector<std::unique_ptr<TUdpDestination>> Destinations_;  // one, or per universe + sync
    std::vector<uint8_t> Sequence_;                               // per universe
    uint8_t SyncSequence_ = 0;
    std::vector<uint8_t> Values_;  // Universes() * 512
    std::vector<uint8_t> Packet_;
    bool Failing_ = false;  // a failure was reported
};

}  // namespace torvane
