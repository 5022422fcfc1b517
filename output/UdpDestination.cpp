/*
 * Wraps one non-blocking UDP socket and the socket address it sends to. Open and OpenMulticast
 * connect the socket, so Send uses send. OpenBound binds a local port and stays unconnected, so
 * sends use sendto and Receive can read replies. Every open goes through MakeSocket, which closes
 * any earlier socket. A failed connect or interface lookup closes the socket and leaves Socket_ at
 * -1, so later sends return false. Each packet is counted as sent, dropped or failed, and only
 * failures set LastError_.
 */
#include "output/UdpDestination.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output/OutputError.h"

namespace torvane {

TSocketAddress TSocketAddress::V4(uint32_t address, uint16_t port) {
    TSocketAddress result;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&result.Storage);
    v4->sin_family = AF_INET;
    // The address comes in host byte order, as SacnMulticastGroup returns it, and is stored in
    // network order.
    v4->sin_addr.s_addr = htonl(address);
    v4->sin_port = htons(port);
    result.Length = sizeof(sockaddr_in);
    return result;
}

std::optional<TSocketAddress> TSocketAddress::Numeric(const std::string& text, uint16_t port) {
    TSocketAddress result;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&result.Storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&result.Storage);
    // IPv4 is tried before IPv6; a text matching neither, such as a host name, returns none and
    // needs a lookup.
    if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        result.Length = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        result.Length = sizeof(sockaddr_in6);
    } else {
        return std::nullopt;
    }
    result.SetPort(port);
    return result;
}

void TSocketAddress::SetPort(uint16_t port) {
    // Any family other than IPv6 is written as IPv4; both store the port in network order.
    if (Storage.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&Storage)->sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in*>(&Storage)->sin_port = htons(port);
}

std::string TSocketAddress::Text() const {
    // The buffer starts empty, so an address inet_ntop cannot convert reads as an empty text.
    char text[INET6_ADDRSTRLEN] = "";
    if (Storage.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&Storage)->sin6_addr, text,
                    sizeof text);
    else
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&Storage)->sin_addr, text,
                    sizeof text);
    return text;
}

TUdpDestination::~TUdpDestination() {
    if (Socket_ >= 0) ::close(Socket_);
}

TResult<void> TUdpDestination::MakeSocket(int family) {
    if (Socket_ >= 0) ::close(Socket_);
    Socket_ = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Socket_ < 0) {
        TFailure failure = TFailure::System(errno, "");
        failure.Reason = "cannot open a UDP socket: " + failure.Reason;
        return failure;
    }
    // Broadcast is allowed on every socket, so a broadcast address given as the host can be sent
    // to.
    const int on = 1;
    ::setsockopt(Socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    return {};
}

TResult<void> TUdpDestination::Open(const TSocketAddress& address) {
    if (auto made = MakeSocket(address.Storage.ss_family); !made) return made;
    return Connect(address);
}

TResult<void> TUdpDestination::Connect(const TSocketAddress& address) {
    if (::connect(Socket_, reinterpret_cast<const sockaddr*>(&address.Storage), address.Length) !=
        0) {
        // The failure is built before close, so errno still belongs to connect; the address text
        // goes into it.
        TFailure failure = TFailure::System(errno, address.Text());
        ::close(Socket_);
        Socket_ = -1;
        return failure;
    }
    Connected_ = true;
    Destination_ = address;
    return {};
}

TResult<void> TUdpDestination::OpenMulticast(uint32_t group, uint16_t port,
                                             const std::string& interface, int ttl) {
    if (auto made = MakeSocket(AF_INET); !made) return made;
    // The TTL is passed as a single byte, the size given to IP_MULTICAST_TTL here.
    const unsigned char hops = static_cast<unsigned char>(ttl);
    ::setsockopt(Socket_, IPPROTO_IP, IP_MULTICAST_TTL, &hops, sizeof hops);
    if (!interface.empty()) {
        ip_mreqn request{};
        // if_nametoindex gives 0 for an unknown name, which is reported as a missing interface,
        // just like a refused IP_MULTICAST_IF.
        request.imr_ifindex = static_cast<int>(::if_nametoindex(interface.c_str()));
        if (request.imr_ifindex == 0 ||
            ::setsockopt(Socket_, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request) != 0) {
            ::close(Socket_);
            Socket_ = -1;
            return TFailure{TOutputErrc::NoInterface, "",
                            "no network interface '" + interface + "'"};
        }
    }
    // Connecting to the group's address and port lets Send use plain send.
    return Connect(TSocketAddress::V4(group, port));
}

TResult<void> TUdpDestination::OpenBound(const TSocketAddress& address, uint16_t bindPort) {
    const int family = address.Storage.ss_family;
    if (auto made = MakeSocket(family); !made) return made;
    TSocketAddress local;
    local.Storage.ss_family = static_cast<sa_family_t>(family);
    // Length follows the target's family, so bind gets an address size that matches the socket.
    local.Length = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    local.SetPort(bindPort);
    if (::bind(Socket_, reinterpret_cast<sockaddr*>(&local.Storage), local.Length) != 0) {
        local.SetPort(0);  // taken: any free port
        ::bind(Socket_, reinterpret_cast<sockaddr*>(&local.Storage), local.Length);
    }
    // Unconnected, Send goes through sendto to Destination_, and datagrams from any sender can be
    // received.
    Connected_ = false;
    Destination_ = address;
    return {};
}

uint16_t TUdpDestination::LocalPort() const {
    TSocketAddress local;
    // getsockname needs the buffer's full size passed in and writes back the size it used.
    local.Length = sizeof local.Storage;
    if (Socket_ < 0 ||
        ::getsockname(Socket_, reinterpret_cast<sockaddr*>(&local.Storage), &local.Length) != 0)
        return 0;
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&local.Storage);
    return ntohs(v4->sin_port);  // the port sits at the same place in both families
}

bool TUdpDestination::SendOnce(const uint8_t* data, std::size_t size, const TSocketAddress* to) {
    const ssize_t sent = to ? ::sendto(Socket_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                                       reinterpret_cast<const sockaddr*>(&to->Storage), to->Length)
                            : ::send(Socket_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent == static_cast<ssize_t>(size)) {
        ++Sent_;
        return true;
    }
    // A full send buffer drops the packet yet counts as sent, so a busy network does not mark the
    // frame failed; only other errors count as failures.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
        ++Dropped_;
        return true;
    }
    ++Failed_;
    LastError_ = TFailure::System(errno, "");
    return false;
}

bool TUdpDestination::Send(const uint8_t* data, std::size_t size) {
    if (Socket_ < 0) return false;
    const TSocketAddress* to = Connected_ ? nullptr : &Destination_;
    if (Connected_) {
        // An error an earlier packet drew (a host refusing the port) waits on a connected socket
        // and would fail this send: taken here, and counted against the earlier packet.
        int pending = 0;
        socklen_t length = sizeof pending;
        // Reading SO_ERROR also clears it, so the following send is not failed by the earlier
        // packet's error.
        if (::getsockopt(Socket_, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending != 0) {
            ++Failed_;
            LastError_ = TFailure::System(pending, "");
        }
    }
    // An earlier packet's error that arrived just now fails the send: once more, and the
    // packet goes.
    return SendOnce(data, size, to) || SendOnce(data, size, to);
}

bool TUdpDestination::SendTo(const uint8_t* data, std::size_t size, const TSocketAddress& to) {
    if (Socket_ < 0) return false;
    return SendOnce(data, size, &to) || SendOnce(data, size, &to);
}

std::optional<std::vector<uint8_t>> TUdpDestination::Receive(TSocketAddress& from) {
    if (Socket_ < 0) return std::nullopt;
    // Datagrams longer than 2048 bytes are cut to that size, as recvfrom does for UDP.
    std::vector<uint8_t> data(2048);
    from.Length = sizeof from.Storage;
    const ssize_t n = ::recvfrom(Socket_, data.data(), data.size(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from.Storage), &from.Length);
    // An empty queue (EAGAIN) and a real error both give none.
    if (n < 0) return std::nullopt;
    data.resize(static_cast<std::size_t>(n));
    return data;
}

}  // namespace torvane
