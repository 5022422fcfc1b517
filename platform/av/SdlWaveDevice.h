#pragma once
// The wave device on SDL2's audio subsystem: a callback on SDL's audio thread copies the queued
// blocks' data into SDL's buffer, fills silence when nothing is queued, and posts the report of
// each block it has copied to the end. SDL_AUDIODRIVER chooses the output (tests use "disk" or
// "dummy"); with no sound service at all, Open fails.
//
// Threads: the TWaveDevice contract. The queue is shared with SDL's audio thread under Lock_; the
// callback only reads block data and posts.

#include <SDL2/SDL.h>

#include <cstddef>
#include <deque>
#include <mutex>

#include "platform/av/WaveDevice.h"

namespace torvane {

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
    bool IsOpen() const override { return Device_ != 0; }

private:
    static void SDLCALL Callback(void* self, Uint8* stream, int length);
    void Fill(uint8_t* stream, std::size_t length);  // SDL's audio thread
    void Report(TWaveHdr* header);                   // under Lock_

    SDL_AudioDeviceID Device_ = 0;  // window thread; 0 = closed
    bool SubsystemStarted_ = false;  // window thread
    TMessagePoster* Window_ = nullptr;  // written while the device is closed
    uint8_t Silence_ = 0;               // written while the device is closed
    std::mutex Lock_;
    std::deque<TWaveHdr*> Queue_;  // guarded by Lock_
    std::size_t Played_ = 0;       // guarded by Lock_: bytes of the front block already copied
};

}  // namespace torvane
