#pragma once
// A wave output device: plays queued PCM blocks in the order they were queued and reports each
// block it has finished with (played to the end, or returned by Reset or Close) exactly once, by
// posting MM_WOM_DONE to the window with the block's header as lParam, through PostAlways so that
// no report is refused. Before the report the device sets WHDR_DONE in the header's flags; while
// a block is queued the flag is clear.
//
// Threads: every operation on the window thread, except PlayedBytes (any thread). The device
// plays on a thread of its own, which only reads the queued blocks' data and posts the reports.
// Ownership: a queued block stays owned by the caller, who must keep it alive until its report
// has been posted; the device holds only the header pointer.

#include <cstdint>

#include "common/WaveTypes.h"
#include "platform/MessagePoster.h"

namespace torvane {

class TWaveDevice {
  public:
    virtual ~TWaveDevice() = default;

    // Opens the system's default output for the PCM format; reports go to `window`, which must
    // outlive the open device. False when no device (or no sound service) accepts the format;
    // the device is then closed. Opening an open device closes it first.
    virtual bool Open(TMessagePoster* window, const TWaveFormatEx& format) = 0;
    // Queues a block behind those already queued. False (and the block is not queued) when the
    // device is not open or the header is null.
    virtual bool Write(TWaveHdr* header) = 0;
    // Stops playing and returns every queued block, each with its report, in queue order.
    virtual void Reset() = 0;
    // Reset, then closes the device. Harmless when closed.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Bytes of queued blocks played since the latest Open, up to now; silence played while
    // nothing was queued is not counted, so a gap in the queue shows as sound falling behind.
    // 0 before the first Open. Any thread; it does not wait for the device's thread beyond a
    // short lock.
    virtual uint64_t PlayedBytes() const = 0;
    // Keeping the sound with the pictures. Skip drops up to `bytes` of the queued sound not yet
    // played, from the front, as if played (PlayedBytes counts them; blocks dropped to their end
    // are reported); it returns the bytes dropped. InsertSilence plays `bytes` of silence before
    // the queued sound not yet played (not counted). Both take whole samples of the open format;
    // both do nothing when the device is closed.
    virtual uint64_t Skip(uint64_t bytes) = 0;
    virtual void InsertSilence(uint64_t bytes) = 0;
};

}  // namespace torvane
