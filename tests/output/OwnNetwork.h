#pragma once
// A network namespace of the test's own: the calling thread (and every thread and process it
// starts afterwards) leaves the machine's network for a fresh one holding only a loopback
// interface, so that a test may send, refuse and switch the network off without touching anything
// else. Needs root; where it is not permitted, Enter says why and the test skips.

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace torvane::test {

// Raises (or lowers) the loopback interface, with multicast and a route for 239.0.0.0/8 on it.
inline bool SetLoopback(bool up) {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    bool good = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
    if (good) {
        if (up)
            request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_MULTICAST);
        else
            request.ifr_flags = static_cast<short>(request.ifr_flags & ~IFF_UP);
        good = ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
    }
    if (s >= 0) ::close(s);
    if (good && up) good = std::system("ip route replace 239.0.0.0/8 dev lo 2>/dev/null") == 0;
    return good;
}

// Enters a fresh network namespace, its loopback up when asked; empty, or why not.
inline std::string EnterOwnNetwork(bool loopbackUp = true) {
    if (::geteuid() != 0) return "a network namespace of the test's own needs root";
    if (::unshare(CLONE_NEWNET) != 0)
        return std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
    if (loopbackUp && !SetLoopback(true)) return "cannot raise the loopback interface";
    return "";
}

}  // namespace torvane::test
