#include "player/RemoteBridge.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include <QTimer>

#include "common/MovieKind.h"
#include "engine/Engine.h"
#include "platform/BoxDeferral.h"
#include "platform/MessageBoxService.h"
#include "player/FailureBox.h"
#include "player/StretchWindow.h"
#include "remote/RemoteNames.h"
#include "resources/Commands.h"
#include "sequence/NameKind.h"

namespace torvane {
namespace {

// Stop steps through the frames queued before the restart, one per event-loop turn, until a
// frame of the restarted movie is on screen or this many turns have passed.
constexpr int FirstFrameAttempts = 2000;
constexpr int FirstFrameStepMs = 1;

std::string AbsoluteInPlayerFolder(const std::string& name) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? name : AbsoluteName(name, folder.string());
}

}  // namespace

TRemoteBridge::TRemoteBridge(TStretchWindow& window, std::optional<QDBusConnection> bus)
    : Window_(window), Context_(std::make_unique<QObject>()) {
    if (!bus) return;
    Service_ = std::make_unique<TRemoteService>(*this, *bus);
    // The engine's changes, and the caption's: a movie change by key shows in the caption at once,
    // before its first frame is on screen.
    const auto changed = [service = Service_.get()] { service->Changed(); };
    QObject::connect(&Window_, &TStretchWindow::PlayerStateChanged, Service_.get(), changed);
    QObject::connect(&Window_, &QWidget::windowTitleChanged, Service_.get(), changed);
}

TRemoteBridge::~TRemoteBridge() = default;

void TRemoteBridge::NextMovie() {
    Window_.DispatchCommand(cmNextMovie);
}

void TRemoteBridge::PreviousMovie() {
    Window_.DispatchCommand(cmPreviousMovie);
}

void TRemoteBridge::Play() {
    const TEngine& engine = *Window_.Engine();
    if (engine.OnShow().Paused) Window_.DispatchCommand(cmPauseView);
    if (const TEngine::TOnShow show = engine.OnShow(); show.Kind == rkNone && show.Count > 0)
        Window_.StartPlaying(0);
}

void TRemoteBridge::Pause() {
    if (!Window_.Engine()->OnShow().Paused) Window_.DispatchCommand(cmPauseView);
}

void TRemoteBridge::TogglePause() {
    Window_.DispatchCommand(cmPauseView);
}

void TRemoteBridge::Stop() {
    Pause();
    Window_.DispatchCommand(cmFirstFrame);
    if (Window_.Engine()->MovieKind() != rkNone) StepToFirstFrame(FirstFrameAttempts);
}

void TRemoteBridge::StepToFirstFrame(int attemptsLeft) {
    const TEngine::TOnShow show = Window_.Engine()->OnShow();
    // Done once a frame of the restarted movie was delivered, or when playing again.
    if (show.Shown > 0 || !show.Paused || attemptsLeft <= 0) return;
    // One frame further (a key-frame step runs the frame's hold down to its last tick).
    Window_.DispatchCommand(cmNextKeyFrame);
    QTimer::singleShot(FirstFrameStepMs, Context_.get(),
                       [this, attemptsLeft] { StepToFirstFrame(attemptsLeft - 1); });
}

TRemoteTarget::TNamesOpened TRemoteBridge::OpenNames(const std::vector<std::string>& names) {
    TOpened opened;
    std::vector<TBoxDeferral::TKeptBox> boxes;
    {
        const TBoxDeferral deferral;
        opened = Window_.DropFiles(names);
        boxes = TBoxDeferral::Take();
    }
    // A name that matched nothing gets the box a movie that does not open gets.
    std::vector<TEngineFailure> unmatched;
    for (const TRefusedName& refused : opened.Refused) {
        if (refused.Reported) continue;
        TEngineFailure failure;
        failure.Kind = TEngineFailure::TKind::CannotOpen;
        failure.Error = {0, refused.Name, refused.Reason};
        unmatched.push_back(std::move(failure));
    }
    if (!boxes.empty() || !unmatched.empty()) {
        QTimer::singleShot(0, Context_.get(),
                           [boxes = std::move(boxes), unmatched = std::move(unmatched)] {
                               for (const TBoxDeferral::TKeptBox& box : boxes)
                                   ShowBox(box.Text, box.Caption, box.Type, box.Detail);
                               for (const TEngineFailure& failure : unmatched)
                                   ShowFailureBox(failure);
                           });
    }
    TNamesOpened answer;
    answer.Added = opened.Added;
    for (const TRefusedName& refused : opened.Refused) {
        answer.Refused.push_back(refused.Name);
        answer.Reasons.push_back(refused.Reason);
    }
    return answer;
}

bool TRemoteBridge::OpenMovie(const std::string& name, int32_t maxBlocks) {
    return Window_.OpenMovie(name, maxBlocks);
}

void TRemoteBridge::Raise() {
    if (Window_.isMinimized()) Window_.showNormal();
    Window_.raise();
    Window_.activateWindow();
}

void TRemoteBridge::Quit() {
    // After the answer has gone out: closing ends the program.
    QTimer::singleShot(0, Context_.get(), [this] { Window_.close(); });
}

bool TRemoteBridge::SeekTo(int64_t positionUs) {
    return Window_.SeekToUs(positionUs);
}

void TRemoteBridge::SetVolume(double volume) {
    Window_.SetVolume(volume);
}

void TRemoteBridge::SetFullScreen(bool on) {
    Window_.SetFullScreen(on);
}

TRemoteState TRemoteBridge::State() const {
    const TEngine& engine = *Window_.Engine();
    const TEngine::TOnShow show = engine.OnShow();
    TRemoteState state;
    state.Count = show.Count;
    state.Position = show.Current;
    if (const std::string& name = show.CurrentName; !name.empty()) {
        state.MoviePath = AbsoluteInPlayerFolder(name);
        // Length and position as the status line shows them (at the current tick rate).
        if (const auto& length =
                Window_.Lengths().Get(name, KindOfName(name), engine.Options().Rate))
            state.LengthUs = length->LengthUs();
        const TStretchWindow::TShownPosition shown = Window_.ShownPosition();
        if (shown.Measured && shown.Name == name) state.PositionUs = shown.StartUs;
    }
    state.Open = show.Kind != rkNone;
    state.Paused = show.Paused;
    state.FrameRate = engine.Options().Rate;
    state.Volume = Window_.Volume();
    const TEngineStatistics statistics = engine.Statistics();
    state.Statistics = {statistics.QueueCount, statistics.MissCount, statistics.FailCount};
    return state;
}

}  // namespace torvane
