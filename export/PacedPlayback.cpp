#include "export/PacedPlayback.h"

#include <chrono>
#include <thread>

#include "common/IOError.h"
#include "engine/AudioPlayWave.h"
#include "export/ExportError.h"
#include "platform/WindowMessages.h"

namespace torvane {
namespace {

using namespace std::chrono_literals;

// How long a tick waits for the reader before the export gives up (a reader far behind on a
// loaded machine still makes it; a reader that died does not).
constexpr auto ReaderPatience = 60s;

}  // namespace

TPacedPlayback::TPacedPlayback(std::unique_ptr<TWaveDevice> device,
                               std::function<void(int32_t slot)> draw)
    : Draw_(std::move(draw)) {
    Engine_ = std::make_unique<TBufferIO>(&Window_, Timers_,
                                          std::make_unique<TAudioPlayWave>(std::move(device)));
}

TPacedPlayback::~TPacedPlayback() {
    Engine_.reset();
    while (Window_.TryTake()) {
    }
}

void TPacedPlayback::Start(const std::vector<std::string>& names, TTickRate rate, bool gamma) {
    try {
        Engine_->AddDropped(names);
    } catch (const TIOError& error) {
        throw TExportError(error.what());
    }
    if (Movies() == 0) {
        std::string list;
        for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
        throw TExportError("no movie found in " + list);
    }
    if (!gamma) Engine_->ToggleGammaCorrection();
    Engine_->ChangeFrameRate(rate);
    if (Timers_.PeriodMs() != static_cast<unsigned>(rate.TickMs()))
        throw TExportError("the engine did not start its ticks");
    if (!Engine_->StartSequence(0)) throw TExportError("cannot play " + CurrentName());
}

int32_t TPacedPlayback::Movies() {
    return Engine_->MovieCount();
}

std::string TPacedPlayback::CurrentName() {
    std::string name;
    Engine_->CurrentName(name);
    return name;
}

// Waits until the reader has queued the next frame. (A frame still on show for this tick needs
// none, but the reader queues ahead of it anyway.) An engine gone idle, or whose decoder a read
// error has closed, has nothing more to give: the export fails at once. False when the stop
// check asked to stop.
bool TPacedPlayback::WaitForReader() {
    const auto deadline = std::chrono::steady_clock::now() + ReaderPatience;
    while (Engine_->Statistics().QueueCount <= 0) {
        if ((Engine_->MovieKind() == rkNone || !Engine_->DecoderOpen()) &&
            Engine_->Statistics().QueueCount <= 0)
            throw TExportError("cannot play " + CurrentName());
        if (Stop_ && Stop_()) return false;
        if (std::chrono::steady_clock::now() > deadline)
            throw TExportError("the movies are not read in time");
        std::this_thread::sleep_for(100us);
    }
    return true;
}

TPacedPlayback::TTick TPacedPlayback::Step() {
    TTick tick;
    if (!WaitForReader()) {
        tick.Stopped = true;
        return tick;
    }
    Timers_.Step();
    while (auto message = Window_.TryTake()) {
        if (message->Message == WM_FRAMEREADY) {
            const int32_t slot = static_cast<int32_t>(message->LParam);
            const TBufferIO::TSlotInfo frame = Engine_->SlotInfo(slot);
            tick.Taken = true;
            tick.PassEnded = (frame.Flags & sfMovieEnd) != 0;
            tick.Hold = frame.HoldCount;
            Draw_(slot);
            Engine_->DeliverFrame(slot);
        } else if (message->Message == MM_WOM_DONE) {
            Engine_->WaveBlockDone(reinterpret_cast<TWaveHdr*>(message->LParam));
        }
    }
    return tick;
}

void TPacedPlayback::Pump() {
    while (auto message = Window_.TryTake()) {
        if (message->Message == MM_WOM_DONE)
            Engine_->WaveBlockDone(reinterpret_cast<TWaveHdr*>(message->LParam));
    }
}

}  // namespace torvane
