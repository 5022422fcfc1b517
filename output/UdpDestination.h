#pragma once
// A UDP socket sending to one destination without ever blocking: the socket is non-blocking, a
// packet the kernel cannot take at once is dropped and counted. Unicast destinations are
// connected, so that a host refusing the port (ICMP port unreachable) or unreachable shows as an
// error on a later send. Sender thread only (resolving a name may wait for the resolver: call
// Open off the tick).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace torvane {

class TUdpDestination {
  public:
    TUdpDestination() = default;
    ~TUdpDestination();
    TUdpDestination(const TUdpDestination&) = delete;
    TUdpDestination& operator=(const TUdpDestination&) = delete;

    // host: a name or an IPv4 address; broadcast allows a broadcast address. False with error.
    bool Open(const std::string& host, uint16_t port, std::string& error);
    // An IPv4 multicast group (host byte order) and port.
    bool OpenMulticast(uint32_t group, uint16_t port, std::string& error);

    // Sends one packet; false when it did not leave, with the reason in LastError (a full send
    // buffer is counted in Dropped and not an error).
    bool Send(const uint8_t* data, std::size_t size);

    const std::string& LastError() const { return LastError_; }
    uint64_t Dropped() const { return Dropped_; }
    uint64_t Sent() const { return Sent_; }

  private:
    int Socket_ = -1;
    std::string LastError_;
    uint64_t Dropped_ = 0;
    uint64_t Sent_ = 0;
};

}  // namespace torvane
