#include "output/PanelSender.h"

#include "output/ArtNetPacket.h"

namespace torvane {

TPanelSender::TPanelSender(const TOutputTarget& target, const TCid& cid, TReport report)
    : Target_(target),
      Cid_(cid),
      Report_(std::move(report)),
      Map_(target.Map),
      Sequence_(static_cast<std::size_t>(Map_.Universes()), 0),
      Values_(static_cast<std::size_t>(Map_.Universes()) * 512, 0),
      Packet_(kSacnHeaderSize + 512, 0) {}

bool TPanelSender::Open() {
    std::string error;
    bool good = true;
    if (Target_.Multicast()) {
        // One socket per universe's group, and the last for the synchronization universe.
        for (int u = 0; u <= Map_.Universes() && good; ++u) {
            const int universe = u < Map_.Universes() ? Target_.Universe + u : Target_.Universe;
            Destinations_.push_back(std::make_unique<TUdpDestination>());
            good = Destinations_.back()->OpenMulticast(
                SacnMulticastGroup(static_cast<uint16_t>(universe)), Target_.Port, error);
        }
    } else {
        Destinations_.push_back(std::make_unique<TUdpDestination>());
        good = Destinations_.back()->Open(Target_.Host, Target_.Port, error);
    }
    if (!good) {
        Destinations_.clear();
        if (Report_) Report_("panel output " + Target_.Url() + ": " + error);
        Failing_ = true;
    }
    return good;
}

TUdpDestination& TPanelSender::DestinationOf(int universeIndex) {
    if (Destinations_.size() == 1) return *Destinations_.front();
    return *Destinations_[static_cast<std::size_t>(universeIndex)];
}

void TPanelSender::SendPacket(TUdpDestination& destination, const uint8_t* data, std::size_t size) {
    if (destination.Send(data, size)) return;
    if (!Failing_ && Report_)
        Report_("panel output " + Target_.Url() + ": " + destination.LastError() +
                "; the show plays on");
    Failing_ = true;
}

void TPanelSender::SendUniverses(const uint8_t* values, uint8_t options) {
    if (Destinations_.empty()) return;
    const int universes = Map_.Universes();
    const bool terminating = (options & kSacnOptionTerminated) != 0;
    for (int u = 0; u < universes; ++u) {
        const uint16_t count = static_cast<uint16_t>(Map_.Config().ChannelsIn(u));
        const uint8_t* universeValues = values ? values + u * 512 : nullptr;
        const uint8_t sequence = ++Sequence_[u];
        std::size_t size = 0;
        if (Target_.Protocol == TProtocol::Sacn) {
            TSacnData data;
            data.Cid = &Cid_;
            data.SourceName = SourceName;
            data.Priority = Priority;
            data.SyncUniverse = terminating ? 0 : static_cast<uint16_t>(Target_.Universe);
            data.Sequence = sequence;
            data.Options = options;
            data.Universe = static_cast<uint16_t>(Target_.Universe + u);
            data.Values = universeValues;
            data.Count = count;
            size = BuildSacnData(data, Packet_.data());
        } else {
            // Art-Net sequence numbers run 1..255; 0 would switch reordering off.
            if (Sequence_[u] == 0) Sequence_[u] = 1;
            size = BuildArtDmx(Sequence_[u], static_cast<uint16_t>(Target_.Universe + u),
                               universeValues, count, Packet_.data());
        }
        SendPacket(DestinationOf(u), Packet_.data(), size);
    }
    if (terminating) return;  // the streams end here: nothing more to switch
    std::size_t size = 0;
    if (Target_.Protocol == TProtocol::Sacn) {
        size = BuildSacnSync(Cid_, ++SyncSequence_, static_cast<uint16_t>(Target_.Universe),
                             Packet_.data());
    } else {
        size = BuildArtSync(Packet_.data());
    }
    SendPacket(DestinationOf(universes), Packet_.data(), size);
}

void TPanelSender::Send(const TPanelFrame& frame) {
    Map_.Render(frame, Values_.data());
    SendUniverses(Values_.data(), 0);
}

void TPanelSender::Terminate() {
    if (Target_.Protocol == TProtocol::ArtNet) {
        SendUniverses(nullptr, 0);
        return;
    }
    for (int i = 0; i < 3; ++i) SendUniverses(nullptr, kSacnOptionTerminated);
}

uint64_t TPanelSender::Dropped() const {
    uint64_t dropped = 0;
    for (const auto& destination : Destinations_) dropped += destination->Dropped();
    return dropped;
}

}  // namespace torvane
