#pragma once
// The engine's own tests look inside it: the ring, the decoders and the timer it started. Only
// tests include this; the player and the tools use the engine's public operations.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/BufferIO.h"

namespace torvane {

struct TBufferIOTestAccess {
    static TFrameRing& Ring(TBufferIO& engine) { return *engine.Ring; }
    static std::array<std::unique_ptr<TDecoderMovie>, 2>& Decoders(TBufferIO& engine) {
        return engine.Decoders;
    }
    static uint32_t TimerId(TBufferIO& engine) {
        std::lock_guard lock(engine.EngineLock);
        return engine.TimerId;
    }
    static int32_t EndMovie(TBufferIO& engine) { return engine.EndMovie.load(); }
    static TLogBook& LogBook(TBufferIO& engine) { return *engine.LogBook_; }
    // The engine lock, for reading the decoders' movie state.
    static std::unique_lock<std::mutex> Lock(TBufferIO& engine) {
        return std::unique_lock(engine.EngineLock);
    }
};

}  // namespace torvane
