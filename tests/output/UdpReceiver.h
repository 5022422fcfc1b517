#pragma once
// A plain UDP socket for the output's tests: bound to a free port on the loopback address (IPv4
// or IPv6) or on every address, receives whole datagrams, with their senders, with a time-out.
// A port may be asked for (0: any free one).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace torvane::test {

class TUdpReceiver {
  public:
    explicit TUdpReceiver(int family = AF_INET, bool anyAddress = false, uint16_t port = 0) {
        Socket_ = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (Socket_ < 0) throw std::runtime_error("socket");
        const int size = 4 << 20;
        ::setsockopt(Socket_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_storage address{};
        socklen_t length = 0;
        if (family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = anyAddress ? in6addr_any : in6addr_loopback;
            v6->sin6_port = htons(port);
            length = sizeof *v6;
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(anyAddress ? INADDR_ANY : INADDR_LOOPBACK);
            v4->sin_port = htons(port);
            length = sizeof *v4;
        }
        if (::bind(Socket_, reinterpret_cast<sockaddr*>(&address), length) != 0)
            throw std::runtime_error("bind");
        ::getsockname(Socket_, reinterpret_cast<sockaddr*>(&address), &length);
        Port_ = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }
    ~TUdpReceiver() { ::close(Socket_); }
    TUdpReceiver(const TUdpReceiver&) = delete;
    TUdpReceiver& operator=(const TUdpReceiver&) = delete;

    uint16_t Port() const { return Port_; }
    int Handle() const { return Socket_; }

    // The next datagram, or none after timeoutMs.
    // fromPort: the sender's port, when asked.
    std::optional<std::vector<uint8_t>> Receive(int timeoutMs, uint16_t* fromPort = nullptr) {
        pollfd p{Socket_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
        std::vector<uint8_t> data(2048);
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(Socket_, data.data(), data.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (fromPort) *fromPort = ntohs(reinterpret_cast<sockaddr_in*>(&from)->sin_port);
        if (n < 0) return std::nullopt;
        data.resize(static_cast<size_t>(n));
        return data;
    }

  private:
    int Socket_ = -1;
    uint16_t Port_ = 0;
};

}  // namespace torvane::test
