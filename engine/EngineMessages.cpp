/*
 * Dispatches the engine's window messages to TBufferIO and the host's optional handlers. A
 * frame-ready message is read, drawn, delivered and reported; a tick message first lets the engine
 * report its changes. Failure and wave-done messages go straight to the engine.
 */
#include "engine/EngineMessages.h"

#include <utility>

#include "engine/EngineEvents.h"
#include "platform/WindowMessages.h"

namespace torvane {

TEngineMessages::TEngineMessages(TBufferIO& engine, THandlers handlers)
    : Engine_(engine), Handlers_(std::move(handlers)) {}

bool TEngineMessages::Handle(const TWindowMessage& message) {
    switch (message.Message) {
        case WM_FRAMEREADY:
            // The slot index travels in LParam, as the tick thread posts it.
            FrameReady(static_cast<int32_t>(message.LParam));
            return true;
        case WM_FRAMETICK:
            Engine_.CheckChanges();
            // WParam is 1 when the frame on show holds on and 0 on a miss.
            if (Handlers_.Ticked) Handlers_.Ticked(message.WParam != 0);
            return true;
        case WM_ENGINEFAILED:
            Engine_.DeliverFailures();
            return true;
        case MM_WOM_DONE:
            Engine_.WaveBlockDone(reinterpret_cast<TWaveHdr*>(message.LParam));
            return true;
        default:
            return false;
    }
}

void TEngineMessages::FrameReady(int32_t slot) {
    // The facts are read before delivery because delivery releases the slot; Draw and Delivered
    // both get this one copy.
    const TBufferIO::TFrameFacts frame = Engine_.SlotFacts(slot, true);
    if (Handlers_.Draw) Handlers_.Draw(frame);
    try {
        Engine_.DeliverFrame(slot);
    } catch (const std::exception& error) {
        // The slot is released; what changed with it is told before the error.
        Engine_.CheckChanges();
        if (!Handlers_.Error) throw;
        Handlers_.Error(error);
        return;
    }
    if (Handlers_.Delivered) Handlers_.Delivered(frame);
}

}  // namespace torvane
