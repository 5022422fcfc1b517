#include "export/PacedPlayback.h"

#include <chrono>
#include <thread>

#include "common/IOError.h"
#include "engine/AudioPlayWave.h"
#include "export/ExportError.h"
#include "platform/WindowMessages.h"
#include "sequence/RollsOrderLFN.h"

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

void TPacedPlayback::Start(const std::vector<std::string>& names, int rate, bool gamma) {
    try {
        auto lock = Engine_->LockEngine();
        Engine_->Sequence->AddDropped(names);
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
    TickMs_ = static_cast<int>(Timers_.PeriodMs());
    if (TickMs_ <= 0) throw TExportError("the engine did not start its ticks");
    if (!Engine_->StartSequence(0)) throw TExportError("cannot play " + CurrentName());
}

int32_t TPacedPlayback::Movies() {
    auto lock = Engine_->LockEngine();
    return Engine_->Sequence->Count();
}

std::string TPacedPlayback::CurrentName() {
    auto lock = Engine_->LockEngine();
    return Engine_->Sequence->Current.Name;
}

// Waits until the tick has what it needs: a frame still on show for this tick, or the next one
// queued. An engine gone idle (its movie could not be read) has nothing more to give.
void TPacedPlayback::WaitForReader() {
    const TFrameRing& ring = *Engine_->Ring;
    const auto deadline = std::chrono::steady_clock::now() + ReaderPatience;
    while (ring.Countdown.load() < 2 && ring.QueueCount.load() <= 0) {
        {
            auto lock = Engine_->LockEngine();
            if (Engine_->CurrentKind.load() == rkNone && ring.QueueCount.load() <= 0)
                throw TExportError("cannot play " + Engine_->Sequence->Current.Name);
        }
        if (std::chrono::steady_clock::now() > deadline)
            throw TExportError("the movies are not read in time");
        std::this_thread::sleep_for(100us);
    }
}

TPacedPlayback::TTick TPacedPlayback::Step() {
    WaitForReader();
    Timers_.Step();
    TTick tick;
    while (auto message = Window_.TryTake()) {
        if (message->Message == WM_FRAMEREADY) {
            const int32_t slot = static_cast<int32_t>(message->LParam);
            const TFrameSlot& frame = Engine_->Ring->Slots[slot];
            tick.Taken = true;
            tick.PassEnded = (frame.Flags.load() & sfMovieEnd) != 0;
            tick.Hold = frame.HoldCount;
            Draw_(slot);
            Engine_->DeliverFrame(slot);
        } else if (message->Message == MM_WOM_DONE) {
            Engine_->Audio->BlockDone(reinterpret_cast<TWaveHdr*>(message->LParam));
        }
    }
    return tick;
}

void TPacedPlayback::Pump() {
    while (auto message = Window_.TryTake()) {
        if (message->Message == MM_WOM_DONE)
            Engine_->Audio->BlockDone(reinterpret_cast<TWaveHdr*>(message->LParam));
    }
}

}  // namespace torvane
