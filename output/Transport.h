#pragma once
// One protocol's way of putting the panel's universes on the wire, and what the registry knows of
// it (Protocols.h). A transport is made for one target; the panel sender (TPanelSender) decides
// when it is opened, when a frame goes and when the streams end, and keeps the health record from
// the counts the transport keeps here.
//
// One thread (the output's sender thread) uses a transport; nothing in it blocks (sockets are
// non-blocking, names are looked up before Open by TResolver). Packets(), Errors() any thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/Result.h"
#include "output/OutputTarget.h"
#include "output/SacnPacket.h"
#include "output/UdpDestination.h"

namespace torvane {

class TTransport {
  public:
    using TClock = std::chrono::steady_clock;

    virtual ~TTransport() = default;

    // Opens the sockets toward address (the target's host looked up; ignored by a multicast
    // target). A failure when the panel cannot be reached ("Network is unreachable").
    virtual TResult<void> Open(const TSocketAddress& address) = 0;
    // Sends one frame: values holds the pixel map's universes, 512 bytes each. False when a
    // packet did not leave even when tried again; LastError says why.
    virtual bool SendFrame(const uint8_t* values) = 0;
    // Ends the streams after the last (black) frame.
    virtual void Terminate() {}
    // The protocol's own work due at now (announcing, answering polls); returns when it is next
    // due (TClock::time_point::max(): never).
    virtual TClock::time_point Service(TClock::time_point now) {
        (void)now;
        return TClock::time_point::max();
    }

    uint64_t Packets() const { return Packets_; }  // packets that left
    uint64_t Errors() const { return Errors_; }    // sends that failed, retries included
    // Why the last failed send failed; sender thread only.
    const TFailure& LastError() const { return LastError_; }

  protected:
    // Sends one packet through destination, counting it.
    bool Put(TUdpDestination& destination, const uint8_t* data, std::size_t size) {
        const uint64_t failedBefore = destination.Failed();
        const bool sent = destination.Send(data, size);
        Count(destination, failedBefore, sent);
        return sent;
    }
    bool PutTo(TUdpDestination& destination, const uint8_t* data, std::size_t size,
               const TSocketAddress& to) {
        const uint64_t failedBefore = destination.Failed();
        const bool sent = destination.SendTo(data, size, to);
        Count(destination, failedBefore, sent);
        return sent;
    }

  private:
    void Count(const TUdpDestination& destination, uint64_t failedBefore, bool sent) {
        if (destination.Failed() != failedBefore) {
            Errors_ += destination.Failed() - failedBefore;
            LastError_ = destination.LastError();
        }
        if (sent) ++Packets_;
    }

    std::atomic<uint64_t> Packets_{0};
    std::atomic<uint64_t> Errors_{0};
    TFailure LastError_;
};

}  // namespace torvane
