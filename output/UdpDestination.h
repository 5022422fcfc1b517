#pragma once
// A UDP socket sending to one destination without ever blocking: the socket is non-blocking, a
// packet the kernel cannot take at once is dropped and counted. Unicast destinations are
// connected, so that a host refusing the port (ICMP port unreachable) or unreachable shows as an
// error on a later send; a send failed by such a pending error is tried once more, so the error
// never costs the packet that found it. An unconnected socket (OpenBound) sends to its
// destination with sendto and can receive (Art-Net's polls). IPv4 and IPv6.
// One thread at a time (the output's sender thread); never resolves names (TResolver does).

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Result.h"

namespace torvane {

// A socket address of either family.
struct TSocketAddress {
    sockaddr_storage Storage{};
    socklen_t Length = 0;

    // An IPv4 address (host byte order) and port.
    static TSocketAddress V4(uint32_t address, uint16_t port);
    // A numeric IPv4 or IPv6 address (no brackets); none when it is no such literal.
    static std::optional<TSocketAddress> Numeric(const std::string& text, uint16_t port);
    void SetPort(uint16_t port);
    std::string Text() const;  // the address without the port
};

class TUdpDestination {
  public:
    TUdpDestination() = default;
    ~TUdpDestination();
    TUdpDestination(const TUdpDestination&) = delete;
    TUdpDestination& operator=(const TUdpDestination&) = delete;

    // A connected socket to a unicast address; the failure names the address (no route:
    // "Network is unreachable").
    TResult<void> Open(const TSocketAddress& address);
    // A connected socket to an IPv4 multicast group (host byte order) and port, leaving by the
    // interface named (empty: the routing table's choice) with the given hop limit.
    TResult<void> OpenMulticast(uint32_t group, uint16_t port, const std::string& interface,
                                int ttl);
    // An unconnected socket bound to bindPort on every address (another free port when taken),
    // sending to address with sendto.
    TResult<void> OpenBound(const TSocketAddress& address, uint16_t bindPort);

    // Sends one packet; false when it did not leave, with the failure in LastError (a full send
    // buffer is counted in Dropped and not an error). A failure is tried once more at once.
    bool Send(const uint8_t* data, std::size_t size);
    // Sends one packet to another address (unconnected sockets only).
    bool SendTo(const uint8_t* data, std::size_t size, const TSocketAddress& to);
    // A datagram waiting on the socket, with its sender; none when nothing waits.
    std::optional<std::vector<uint8_t>> Receive(TSocketAddress& from);

    bool IsOpen() const { return Socket_ >= 0; }
    int Handle() const { return Socket_; }
    uint16_t LocalPort() const;
    const TFailure& LastError() const { return LastError_; }
    uint64_t Dropped() const { return Dropped_; }
    uint64_t Sent() const { return Sent_; }
    uint64_t Failed() const { return Failed_; }  // sends that failed, retries included

  private:
    TResult<void> MakeSocket(int family);
    TResult<void> Connect(const TSocketAddress& address);
    bool SendOnce(const uint8_t* data, std::size_t size, const TSocketAddress* to);

    int Socket_ = -1;
    bool Connected_ = false;
    TSocketAddress Destination_;
    TFailure LastError_;
    uint64_t Dropped_ = 0;
    uint64_t Sent_ = 0;
    uint64_t Failed_ = 0;
};

}  // namespace torvane
