#include "output/UdpDestination.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torvane {

TUdpDestination::~TUdpDestination() {
    if (Socket_ >= 0) ::close(Socket_);
}

bool TUdpDestination::Open(const std::string& host, uint16_t port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0 || !found) {
        error = "cannot resolve " + host + ": " + ::gai_strerror(status);
        return false;
    }
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);
    address.sin_port = htons(port);

    Socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Socket_ < 0) {
        error = std::string("cannot open a UDP socket: ") + std::strerror(errno);
        return false;
    }
    const int on = 1;
    ::setsockopt(Socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    if (::connect(Socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = host + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool TUdpDestination::OpenMulticast(uint32_t group, uint16_t port, std::string& error) {
    Socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Socket_ < 0) {
        error = std::string("cannot open a UDP socket: ") + std::strerror(errno);
        return false;
    }
    const unsigned char ttl = 16;
    ::setsockopt(Socket_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(group);
    address.sin_port = htons(port);
    if (::connect(Socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = std::string("multicast: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool TUdpDestination::Send(const uint8_t* data, std::size_t size) {
    if (Socket_ < 0) return false;
    if (::send(Socket_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(size)) {
        ++Sent_;
        return true;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
        ++Dropped_;
        return true;
    }
    LastError_ = std::strerror(errno);
    return false;
}

}  // namespace torvane
