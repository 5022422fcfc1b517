#include "export/PacedPlayback.h"

#include <chrono>

#include "common/IOError.h"
#include "engine/AudioPlayWave.h"
#include "export/ExportError.h"

namespace torvane {
namespace {

using namespace std::chrono_literals;

// How long a tick waits for the reader before the export gives up (a reader far behind on a
// loaded machine still makes it; a reader that died does not).
constexpr auto ReaderPatience = 60s;
// How often a waiting tick asks the stop check.
constexpr auto StopCheckInterval = 50ms;

}  // namespace

TPacedPlayback::TPacedPlayback(std::unique_ptr<TWaveDevice> device, TDraw draw)
    : Draw_(std::move(draw)) {
    TShow::TSetup setup;
    setup.Window = &Window_;
    setup.Timers = &Timers_;
    setup.Audio = std::make_unique<TAudioPlayWave>(std::move(device));
    Show_ = std::make_unique<TShow>(std::move(setup));
    TEngineMessages::THandlers handlers;
    handlers.Draw = [this](const TFrameFacts& frame) {
        Last_.Taken = true;
        Last_.PassEnded = frame.PassEnd;
        Last_.Hold = frame.HoldCount;
    };
    Pictures_ = std::make_unique<TPictureEvents>([this](const TTickPicture& picture) {
        if (Draw_) Draw_(picture);
    });
    Show_->AddEventsHost(Pictures_.get());
    Show_->SetMessageHandlers(std::move(handlers));
    Show_->SetFailureListener([this](const TEngineFailure& failure) {
        if (FirstFailure_.empty()) FirstFailure_ = FailureLine(failure);
    });
}

TPacedPlayback::~TPacedPlayback() {
    Show_->End();
    while (Window_.TryTake()) {
    }
}

void TPacedPlayback::Start(const std::vector<std::string>& names, TTickRate rate, bool gamma) {
    try {
        Engine().Open(names, TEngine::TOpenMode::AddOnly);
    } catch (const TIOError& error) {
        throw TExportError(error.what());
    }
    if (Movies() == 0) {
        std::string list;
        for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
        throw TExportError("no movie found in " + list);
    }
    TEngineOptions options = Engine().Options();
    options.Gamma = gamma;
    options.Rate = rate;
    Engine().SetOptions(options);
    if (!Engine().Step(TEngine::TStep::Current)) throw TExportError(CannotPlay());
    if (Timers_.PeriodMs() != static_cast<unsigned>(rate.TickMs()))
        throw TExportError("the engine did not start its ticks");
}

int32_t TPacedPlayback::Movies() {
    return Engine().OnShow().Count;
}

std::string TPacedPlayback::CurrentName() {
    return Engine().OnShow().CurrentName;
}

std::string TPacedPlayback::CannotPlay() {
    std::string text = "cannot play " + CurrentName();
    return FirstFailure_.empty() ? text : text + " (" + FirstFailure_ + ")";
}

// Waits until the reader has queued the next frame. (A frame still on show for this tick needs
// none, but the reader queues ahead of it anyway.) An engine gone idle, or whose decoder a read
// error has closed, has nothing more to give: the export fails at once. False when the stop
// check asked to stop.
bool TPacedPlayback::WaitForReader() {
    const auto deadline = std::chrono::steady_clock::now() + ReaderPatience;
    for (;;) {
        switch (Engine().WaitForFrame(StopCheckInterval)) {
            case TFrameWait::Queued:
                return true;
            case TFrameWait::NothingToRead:
                Pump();  // the reader's failure, when it posted one
                throw TExportError(CannotPlay());
            case TFrameWait::TimedOut:
                break;
        }
        if (Stop_ && Stop_()) return false;
        if (std::chrono::steady_clock::now() > deadline)
            throw TExportError("the movies are not read in time");
    }
}

TPacedPlayback::TTick TPacedPlayback::Step() {
    TTick tick;
    if (!WaitForReader()) {
        tick.Stopped = true;
        return tick;
    }
    Timers_.Step();
    Last_ = tick;  // the frame the tick takes, noted by the Draw handler
    Pump();
    return Last_;
}

void TPacedPlayback::Pump() {
    while (auto message = Window_.TryTake()) Show_->Handle(*message);
}

}  // namespace torvane
