/*
 * Resolves a host to one socket address away from the caller's thread. Start answers address
 * literals at once; otherwise it launches a detached thread that calls getaddrinfo and stores the
 * outcome in a shared state. Take polls that state under its lock and hands the result over once.
 * The thread holds its own reference to the state, so a restarted or destroyed resolver leaves it
 * writing to a state no one reads.
 */
#include "output/Resolver.h"

#include <netdb.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "output/OutputError.h"

namespace torvane {

struct TResolver::TState {
    std::mutex Lock;
    bool Done = false;                                  // guarded by Lock
    TResult<TSocketAddress> Result = TSocketAddress{};  // guarded by Lock
};

namespace {

TResult<TSocketAddress> LookUp(const std::string& host, uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0 || !found)
        return TFailure{TOutputErrc::HostNotFound, "",
                        "cannot resolve " + host + ": " + ::gai_strerror(status)};
    // The first IPv4 address, else the first address.
    const addrinfo* chosen = found;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            chosen = a;
            break;
        }
    }
    TSocketAddress address;
    // Length comes from the chosen entry, so connect gets the size of the family getaddrinfo
    // returned; the port is set afterwards because the lookup asked for no service.
    std::memcpy(&address.Storage, chosen->ai_addr, chosen->ai_addrlen);
    address.Length = chosen->ai_addrlen;
    address.SetPort(port);
    ::freeaddrinfo(found);
    return address;
}

}  // namespace

TResolver::~TResolver() = default;

void TResolver::Start(const std::string& host, uint16_t port) {
    // Each Start gets a fresh state, so an earlier thread keeps its own state alive and its answer
    // never reaches this one.
    State_ = std::make_shared<TState>();
    if (auto literal = TSocketAddress::Numeric(host, port)) {
        State_->Done = true;
        State_->Result = *literal;
        return;
    }
    std::thread([state = State_, host, port] {
        TResult<TSocketAddress> result = LookUp(host, port);
        std::lock_guard lock(state->Lock);
        state->Result = std::move(result);
        state->Done = true;
    }).detach();
}

std::optional<TResult<TSocketAddress>> TResolver::Take() {
    if (!State_) return std::nullopt;
    std::optional<TResult<TSocketAddress>> result;
    {
        std::lock_guard lock(State_->Lock);
        if (!State_->Done) return std::nullopt;
        result = std::move(State_->Result);
    }
    // Dropping the state once a result is handed over makes Running false and later Takes empty
    // until the next Start.
    State_.reset();
    return result;
}

}  // namespace torvane
