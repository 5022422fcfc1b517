#pragma once
// A plain UDP socket on the loopback interface for the output's tests: bound to a free port,
// receives whole datagrams with a time-out.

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
    TUdpReceiver() {
        Socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (Socket_ < 0) throw std::runtime_error("socket");
        const int size = 4 << 20;
        ::setsockopt(Socket_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(Socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("bind");
        socklen_t length = sizeof address;
        ::getsockname(Socket_, reinterpret_cast<sockaddr*>(&address), &length);
        Port_ = ntohs(address.sin_port);
    }
    ~TUdpReceiver() { ::close(Socket_); }
    TUdpReceiver(const TUdpReceiver&) = delete;
    TUdpReceiver& operator=(const TUdpReceiver&) = delete;

    uint16_t Port() const { return Port_; }

    // The next datagram, or none after timeoutMs.
    std::optional<std::vector<uint8_t>> Receive(int timeoutMs) {
        pollfd p{Socket_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
        std::vector<uint8_t> data(2048);
        const ssize_t n = ::recv(Socket_, data.data(), data.size(), 0);
        if (n < 0) return std::nullopt;
        data.resize(static_cast<size_t>(n));
        return data;
    }

  private:
    int Socket_ = -1;
    uint16_t Port_ = 0;
};

}  // namespace torvane::test
