/*
 * Lays all universes' channels end to end in Channels_, then cuts them into DDP packets of at most
 * PayloadSize bytes. Each packet carries its byte offset and length, and only the last one sets
 * the push flag. Open only opens the UDP socket.
 */
#include "output/DdpTransport.h"

#include <algorithm>
#include <cstring>

#include "output/Protocols.h"

namespace torvane {

TDdpTransport::TDdpTransport(const TOutputTarget& target, const TCid&)
    : Target_(target), Packet_(HeaderSize + PayloadSize, 0) {
    // Channels_ is sized once, at construction, to the map's total channel count, so SendFrame
    // never allocates.
    for (int u = 0; u < Target_.Map.Universes(); ++u)
        Channels_.resize(Channels_.size() + static_cast<std::size_t>(Target_.Map.ChannelsIn(u)));
}

TResult<void> TDdpTransport::Open(const TSocketAddress& address) {
    return Socket_.Open(address);
}

bool TDdpTransport::SendFrame(const uint8_t* values) {
    // The universes' channels end to end.
    std::size_t at = 0;
    for (int u = 0; u < Target_.Map.Universes(); ++u) {
        const auto count = static_cast<std::size_t>(Target_.Map.ChannelsIn(u));
        // Null values give zeroed channels for every universe.
        if (values)
            std::memcpy(Channels_.data() + at, values + u * 512, count);
        else
            std::memset(Channels_.data() + at, 0, count);
        at += count;
    }
    bool good = true;
    // Example: with 1.5 × PayloadSize channels, this sends two packets, at offset 0 and at offset
    // PayloadSize. Only the second carries FlagPush.
    for (std::size_t offset = 0; offset < Channels_.size(); offset += PayloadSize) {
        const std::size_t length = std::min(PayloadSize, Channels_.size() - offset);
        const bool last = offset + length == Channels_.size();
        // Cycles through 1..15 and never gives 0, whatever value it held before.
        Sequence_ = static_cast<uint8_t>(Sequence_ % 15 + 1);
        Packet_[0] = static_cast<uint8_t>(FlagVersion1 | (last ? FlagPush : 0));
        Packet_[1] = Sequence_;
        Packet_[2] = TypeRgb8;
        Packet_[3] = OutputDisplay;
        // The offset is written big-endian in bytes 4–7.
        for (int i = 0; i < 4; ++i) Packet_[4 + i] = static_cast<uint8_t>(offset >> (24 - 8 * i));
        Packet_[8] = static_cast<uint8_t>(length >> 8);
        Packet_[9] = static_cast<uint8_t>(length);
        std::memcpy(Packet_.data() + HeaderSize, Channels_.data() + offset, length);
        // Put comes first, so every packet is tried even after one fails.
        good = Put(Socket_, Packet_.data(), HeaderSize + length) && good;
    }
    return good;
}

namespace {

std::unique_ptr<TTransport> MakeDdp(const TOutputTarget& target, const TCid& cid) {
    return std::make_unique<TDdpTransport>(target, cid);
}

}  // namespace

// No universe parser or text function here: DDP addresses the whole channel run by offset.
extern const TProtocolInfo DdpProtocol{TProtocol::Ddp,
                                       "DDP",
                                       "ddp",
                                       "ddp://HOST[:PORT]",
                                       TOutputTarget::DdpPort,
                                       0,
                                       "resend",
                                       false,
                                       nullptr,
                                       nullptr,
                                       MakeDdp};

}  // namespace torvane
