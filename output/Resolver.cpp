#include "output/Resolver.h"

#include <netdb.h>

#include <cstring>
#include <mutex>
#include <thread>

namespace torvane {

struct TResolver::TState {
    std::mutex Lock;
    bool Done = false;  // guarded by Lock
    TResult Result;     // guarded by Lock
};

namespace {

TResolver::TResult LookUp(const std::string& host, uint16_t port) {
    TResolver::TResult result;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0 || !found) {
        result.Error = "cannot resolve " + host + ": " + ::gai_strerror(status);
        return result;
    }
    // The first IPv4 address, else the first address.
    const addrinfo* chosen = found;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            chosen = a;
            break;
        }
    }
    std::memcpy(&result.Address.Storage, chosen->ai_addr, chosen->ai_addrlen);
    result.Address.Length = chosen->ai_addrlen;
    result.Address.SetPort(port);
    result.Found = true;
    ::freeaddrinfo(found);
    return result;
}

}  // namespace

TResolver::~TResolver() = default;

void TResolver::Start(const std::string& host, uint16_t port) {
    State_ = std::make_shared<TState>();
    if (auto literal = TSocketAddress::Numeric(host, port)) {
        State_->Done = true;
        State_->Result.Found = true;
        State_->Result.Address = *literal;
        return;
    }
    std::thread([state = State_, host, port] {
        TResult result = LookUp(host, port);
        std::lock_guard lock(state->Lock);
        state->Result = std::move(result);
        state->Done = true;
    }).detach();
}

std::optional<TResolver::TResult> TResolver::Take() {
    if (!State_) return std::nullopt;
    TResult result;
    {
        std::lock_guard lock(State_->Lock);
        if (!State_->Done) return std::nullopt;
        result = std::move(State_->Result);
    }
    State_.reset();
    return result;
}

}  // namespace torvane
