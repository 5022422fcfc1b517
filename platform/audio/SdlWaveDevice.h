#pragma once
// The wave device on SDL2's audio subsystem: a callback on SDL's audio thread copies the queued
// blocks' data into SDL's buffer, fills silence when nothing is queued, and posts the report of
// each block it has copied to the end. SDL_AUDIODRIVER chooses the output (tests use "disk" or
// "dummy"); with no sound service at all, Open fails.
//
// Threads: the TWaveDevice contract. The queue and the play counters are shared with SDL's audio
// thread under Lock_; the callback only reads block data and posts.
//
// PlayedBytes: SDL asks for one buffer of sound at a time and plays it over the buffer's
// duration. The count is the bytes handed over before the latest request plus as much of that
// request's bytes as the time since it covers at the format's byte rate. The buffer lasts about
// 20 ms (a power of two of samples up to 25 ms), so that sound handed over as each frame is shown
// reaches the device in time.

#include <SDL2/SDL.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/WaveDevice.h"

namespace torvane {

// An open SDL audio device as an owned handle for std::unique_ptr; closing waits for a callback in
// progress.
struct TSdlDeviceCloser {
    struct pointer {
        SDL_AudioDeviceID Id = 0;
        pointer() = default;
        pointer(std::nullptr_t) {}
        explicit pointer(SDL_AudioDeviceID id) : Id(id) {}
        explicit operator bool() const { return Id != 0; }
        friend bool operator==(pointer, pointer) = default;
    };
    void operator()(pointer device) const { SDL_CloseAudioDevice(device.Id); }
};

class TSdlWaveDevice : public TWaveDevice {
  public:
    TSdlWaveDevice() = default;
    ~TSdlWaveDevice() override;  // Close
    TSdlWaveDevice(const TSdlWaveDevice&) = delete;
    TSdlWaveDevice& operator=(const TSdlWaveDevice&) = delete;

    bool Open(TMessagePoster* window, const TWaveFormatEx& format) override;
    bool Write(TWaveHdr* header) override;
    void Reset() override;
    void Close() override;
    bool IsOpen() const override { return static_cast<bool>(Device_); }
    uint64_t PlayedBytes() const override;
    uint64_t Skip(uint64_t bytes) override;
    void InsertSilence(uint64_t bytes) override;

  private:
    static void SDLCALL Callback(void* self, Uint8* stream, int length);
    void Fill(uint8_t* stream, std::size_t length);  // SDL's audio thread
    void Report(TWaveHdr* header);                   // under Lock_

    std::unique_ptr<SDL_AudioDeviceID, TSdlDeviceCloser> Device_;  // window thread
    bool SubsystemStarted_ = false;                                // window thread
    TMessagePoster* Window_ = nullptr;  // written while the device is closed
    uint8_t Silence_ = 0;               // written while the device is closed
    mutable std::mutex Lock_;
    std::deque<TWaveHdr*> Queue_;  // guarded by Lock_
    std::size_t Played_ = 0;       // guarded by Lock_: bytes of the front block already copied
    // Guarded by Lock_: the format's bytes per second; bytes of blocks copied before the latest
    // request, bytes copied for it, and when it came.
    uint32_t ByteRate_ = 0;
    uint64_t CopiedBefore_ = 0;
    uint64_t CopiedLast_ = 0;
    std::chrono::steady_clock::time_point LastRequest_;
    // Guarded by Lock_: silence to play before the queued sound, and the silence due that the
    // latest request played.
    uint64_t SilenceDue_ = 0;
    uint64_t SilenceLast_ = 0;
};

}  // namespace torvane
