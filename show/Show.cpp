#include "show/Show.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/MovieKind.h"
#include "decoders/DecoderAVI.h"
#include "decoders/DecoderIMG.h"
#include "decoders/FrameIterator.h"
#include "engine/AudioPlayWave.h"
#include "logs/LogBook.h"
#include "platform/MessagePoster.h"
#include "platform/TimerService.h"
#include "sequence/NameKind.h"

namespace torvane {
namespace {

int LocalDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year * 400 + local.tm_yday;
}

std::string Absolute(const std::string& name, const std::string& folder) {
    if (name.empty() || name.front() == '/') return name;
    std::error_code error;
    const std::filesystem::path base =
        folder.empty() ? std::filesystem::current_path(error) : std::filesystem::path(folder);
    return error ? name : (base / name).lexically_normal().string();
}

TShowReply Refused(const std::string& reason) {
    return TShowReply::Refused(reason);
}

}  // namespace

TShow::TShow(TSetup setup)
    : ShowThread_(std::this_thread::get_id()),
      Window_(setup.Window),
      Say_(std::move(setup.Say)),
      MovieFolder_(std::move(setup.MovieFolder)) {
    Output_ = std::make_unique<TPanelOutput>(std::move(setup.PanelReport));
    Engine_ = std::make_unique<TBufferIO>(Window_, *setup.Timers, std::move(setup.Audio));
    Feed_ = std::make_unique<TPanelFeed>(*Output_);
    Engine_->AddPictureListener([this](const TTickPicture& picture) { ShowPicture(picture); });
    Engine_->SetChangeHandler([this](uint32_t changes) { Changed(changes); });
    SetMessageHandlers({});
    TakeSnapshot();
}

TShow::~TShow() {
    End();
}

void TShow::RefuseCalls() {
    {
        std::lock_guard lock(CallsLock_);
        Closing_ = true;
    }
    RunCalls();  // refused: the show is closing
}

void TShow::End() {
    RefuseCalls();
    if (!Engine_) return;
    Engine_.reset();
    Output_->Stop();
}

void TShow::Say(const std::string& line) const {
    if (Say_) Say_(line);
}

// --- Starting and keeping the show -------------------------------------------------------

bool TShow::Start(const std::vector<std::string>& names, TTickRate rate) {
    Names_ = names;
    if (rate != Engine_->CurrentFrameRate()) Engine_->ChangeFrameRate(rate);
    if (TryStart()) return true;
    NothingToShow_ = true;
    NextTry_ = std::chrono::steady_clock::now() + RetryInterval;
    Say("nothing to show: " + std::to_string(names.size()) + " names, none readable");
    TakeSnapshot();
    return false;
}

bool TShow::TryStart() {
    try {
        if (Engine_->MovieCount() == 0) Engine_->AddDropped(Names_);
    } catch (const std::runtime_error& failure) {
        Say(failure.what());
    }
    return Engine_->MovieCount() > 0 && Engine_->StartSequence(0);
}

void TShow::StartDailyLog() {
    TLogBook& log = Engine_->LogBook();
    if (!log.SetLogging(true)) Say(log.OpenError() + "; logging stays off");
    Day_ = LocalDay();
}

void TShow::Poll() {
    if (Day_ >= 0) {
        if (const int today = LocalDay(); today != Day_) {
            // A new day: the logbook moves on to the new day's file.
            Engine_->LogBook().SetLogging(false);
            StartDailyLog();
        }
    }
    if (NothingToShow_ && std::chrono::steady_clock::now() >= NextTry_) {
        NextTry_ = std::chrono::steady_clock::now() + RetryInterval;
        if (TryStart()) {
            NothingToShow_ = false;
            Say("playing " + std::to_string(Engine_->MovieCount()) + " movies");
            Changed();
        }
    }
}

bool TShow::Handle(const TWindowMessage& message) {
    if (message.Message == WM_SHOWCALL) {
        RunCalls();
        return true;
    }
    return Messages_->Handle(message);
}

void TShow::SetChangeListener(std::function<void(uint32_t)> changed) {
    OnChanged_ = std::move(changed);
}

void TShow::SetMessageHandlers(TEngineMessages::THandlers handlers) {
    if (!handlers.Error && Say_)
        handlers.Error = [this](const std::exception& error) { Say(error.what()); };
    Messages_ = std::make_unique<TEngineMessages>(*Engine_, std::move(handlers));
}

void TShow::Changed(uint32_t changes) {
    TakeSnapshot();
    if (OnChanged_) OnChanged_(changes);
}

// --- The pictures ------------------------------------------------------------------------

void TShow::ShowPicture(const TTickPicture& picture) {
    if (!Feed_->ToFrame(picture, Frame_)) return;
    Output_->ShowFrame(Frame_);
    std::lock_guard lock(PictureLock_);
    for (int i = 0; i < PanelPixels; ++i) {
        const auto colour = Frame_.Coded
                                ? Frame_.Displayed[Frame_.Codes[i] & 63]
                                : std::array<uint8_t, 3>{Frame_.Rgb[3 * i], Frame_.Rgb[3 * i + 1],
                                                         Frame_.Rgb[3 * i + 2]};
        for (int c = 0; c < 3; ++c) Picture_[3 * i + c] = colour[c];
    }
    PictureFrame_ = picture.Frame;
    PictureMovie_ = picture.Movie;
    for (const auto& [id, listener] : Listeners_) listener(Picture_, picture.DueTick);
}

TPanelRgb TShow::Picture() const {
    std::lock_guard lock(PictureLock_);
    return Picture_;
}

int TShow::AddPictureListener(TPictureListener listener) {
    std::lock_guard lock(PictureLock_);
    const int id = NextListener_++;
    Listeners_.emplace(id, std::move(listener));
    return id;
}

void TShow::RemovePictureListener(int id) {
    std::lock_guard lock(PictureLock_);
    Listeners_.erase(id);
}

// --- Calls from other threads -----------------------------------------------------------

TShowReply TShow::OnShowThread(std::function<TShowReply()> work) {
    if (std::this_thread::get_id() == ShowThread_) {
        const TShowReply reply = work();
        TakeSnapshot();
        return reply;
    }
    std::packaged_task<TShowReply()> task([this, work = std::move(work)] {
        const TShowReply reply = work();
        TakeSnapshot();
        return reply;
    });
    std::future<TShowReply> done = task.get_future();
    {
        std::lock_guard lock(CallsLock_);
        if (Closing_) return Refused("the show is closing");
        Calls_.push_back(std::move(task));
    }
    Window_->PostAlways(WM_SHOWCALL, 0, 0);
    return done.get();
}

void TShow::RunCalls() {
    std::vector<std::packaged_task<TShowReply()>> calls;
    bool closing = false;
    {
        std::lock_guard lock(CallsLock_);
        calls.swap(Calls_);
        closing = Closing_;
    }
    for (auto& call : calls) {
        if (closing) {
            // The waiting caller learns that nothing was done.
            std::packaged_task<TShowReply()> refuse([] { return Refused("the show is closing"); });
            std::swap(call, refuse);
        }
        call();
    }
}

// --- The snapshot ------------------------------------------------------------------------

void TShow::TakeSnapshot() {
    TShowStatus status;
    const TBufferIO& engine = *Engine_;
    std::vector<TRollEntry> entries = engine.Entries();
    status.Entries = static_cast<int32_t>(entries.size());
    status.Entry = engine.ShownIndex();
    status.Movie = engine.ShownName().empty() ? std::string() : Absolute(engine.ShownName(), "");
    status.Rate = engine.CurrentFrameRate();
    status.TestPattern = Output_->TestPattern();
    if (engine.MovieKind() == rkNone)
        status.State = TShowState::Idle;
    else
        status.State = engine.IsPaused() ? TShowState::Paused : TShowState::Playing;
    if (NothingToShow_)
        status.Note = "nothing to show: " + std::to_string(Names_.size()) + " names, none readable";
    if (status.Entry > 0 && status.Entry < status.Entries)
        status.NextMovie = Absolute(entries[status.Entry].Name, "");
    else if (status.Entry == status.Entries && status.Entries > 0)
        status.NextMovie = Absolute(entries[0].Name, "");
    std::vector<TShowEntry> list;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        TShowEntry entry;
        entry.Position = static_cast<int32_t>(i + 1);
        entry.Name = Absolute(entries[i].Name, "");
        entry.OnPanel = entry.Position == status.Entry;
        list.push_back(std::move(entry));
    }
    std::lock_guard lock(SnapshotLock_);
    Status_ = std::move(status);
    Entries_ = std::move(list);
}

TShowStatus TShow::Status() const {
    TShowStatus status;
    {
        std::lock_guard lock(SnapshotLock_);
        status = Status_;
    }
    for (const TPanelHealth& panel : Output_->Health())
        status.Outputs.push_back({panel.Url, panel.State, panel.FramesPerSecond, panel.Packets,
                                  panel.Errors, panel.LastError, panel.StateSeconds});
    std::lock_guard lock(PictureLock_);
    if (PictureMovie_ && Absolute(*PictureMovie_, "") == status.Movie) status.Frame = PictureFrame_;
    return status;
}

std::vector<TShowEntry> TShow::Playlist() const {
    std::lock_guard lock(SnapshotLock_);
    return Entries_;
}

TTickRate TShow::Rate() const {
    std::lock_guard lock(SnapshotLock_);
    return Status_.Rate;
}

std::vector<TScheduleItem> TShow::Schedule(const std::string&, TShowReply& reply) const {
    reply = Refused("schedule not available");
    return {};
}

// --- Changing the show -------------------------------------------------------------------

TShowReply TShow::AddNames(const std::vector<std::string>& names) {
    return OnShowThread([this, names] {
        std::vector<std::string> local;
        for (const std::string& name : names) local.push_back(Absolute(name, MovieFolder_));
        try {
            if (Engine_->AddDropped(local) == 0) return Refused("nothing in these names to play");
        } catch (const std::runtime_error& failure) {
            return Refused(failure.what());
        }
        if (Engine_->MovieKind() == rkNone) Engine_->StartSequence(0);
        return TShowReply{};
    });
}

TShowReply TShow::RemoveEntry(int32_t position) {
    return OnShowThread([this, position] {
        if (Engine_->RemoveEntries({position}) == 0) return Refused("no such entry");
        return TShowReply{};
    });
}

TShowReply TShow::PlayEntry(int32_t position) {
    return OnShowThread([this, position] {
        if (position < 1 || position > Engine_->MovieCount()) return Refused("no such entry");
        if (!Engine_->PlayEntry(position)) return Refused("the movie does not open");
        return TShowReply{};
    });
}

TShowReply TShow::MoveEntry(int32_t from, int32_t to) {
    return OnShowThread([this, from, to] {
        if (!Engine_->MoveEntry(from, to)) return Refused("no such entry");
        return TShowReply{};
    });
}

TShowReply TShow::Command(TShowCommand command, double value) {
    return OnShowThread([this, command, value] { return Carry(command, value); });
}

TShowReply TShow::Carry(TShowCommand command, double value) {
    switch (command) {
        case TShowCommand::Play:
            Play();
            return {};
        case TShowCommand::Pause:
            Pause();
            return {};
        case TShowCommand::Next:
            return Engine_->StepMovie(false) ? TShowReply{} : Refused("no other movie");
        case TShowCommand::Previous:
            return Engine_->StepMovie(true) ? TShowReply{} : Refused("no other movie");
        case TShowCommand::First:
            return Engine_->StartFirstMovie() ? TShowReply{} : Refused("nothing to play");
        case TShowCommand::TestPattern:
            Output_->SetTestPattern(value != 0);
            return {};
        case TShowCommand::Rate: {
            const auto rate = value == 50   ? TTickRate::Rate50()
                              : value == 55 ? TTickRate::Rate55()
                                            : std::optional<TTickRate>();
            if (!rate) return Refused("the rate is 50 or 55");
            if (*rate != Engine_->CurrentFrameRate()) Engine_->ChangeFrameRate(*rate);
            return {};
        }
        case TShowCommand::Blank:
        case TShowCommand::Unblank:
            return Refused("blanking is not available");
    }
    return Refused("unknown command");
}

// --- TRemoteTarget -----------------------------------------------------------------------

void TShow::NextMovie() {
    Engine_->StepMovie(false);
    Changed();
}

void TShow::PreviousMovie() {
    Engine_->StepMovie(true);
    Changed();
}

void TShow::Play() {
    if (Engine_->IsPaused()) Engine_->SetPaused(false);
    if (Engine_->MovieKind() == rkNone && Engine_->MovieCount() > 0) Engine_->StartSequence(0);
    Engine_->CheckChanges();
}

void TShow::Pause() {
    Engine_->SetPaused(true);
    Engine_->CheckChanges();
}

void TShow::TogglePause() {
    Engine_->TogglePause();
    Engine_->CheckChanges();
}

void TShow::Stop() {
    Engine_->SetPaused(true);
    Engine_->RestartShownMovie();
    Engine_->CheckChanges();
}

TRemoteTarget::TNamesOpened TShow::OpenNames(const std::vector<std::string>& names) {
    TNamesOpened answer;
    try {
        const TBufferIO::TOpened opened = Engine_->OpenDropped(names);
        answer.Added = opened.Added;
        for (const TBufferIO::TRefusedName& refused : opened.Refused) {
            answer.Refused.push_back(refused.Name);
            answer.Reasons.push_back(refused.Reason);
        }
    } catch (const std::runtime_error& failure) {
        Say(failure.what());
    }
    if (answer.Added > 0) NothingToShow_ = false;
    Changed();
    return answer;
}

bool TShow::OpenMovie(const std::string& name, int32_t) {
    return OpenNames({name}).Added > 0 && Engine_->MovieKind() != rkNone;
}

TRemoteState TShow::State() const {
    const TBufferIO& engine = *Engine_;
    TRemoteState state;
    state.Count = engine.MovieCount();
    state.Position = engine.CurrentIndex();
    // The movie on the panel; before its first frame, the one the reader is on.
    std::string name = engine.ShownName();
    if (!name.empty())
        state.Position = engine.ShownIndex() > 0 ? engine.ShownIndex() : state.Position;
    else
        engine.CurrentName(name);
    if (!name.empty()) state.MoviePath = Absolute(name, "");
    state.Open = engine.MovieKind() != rkNone;
    state.Paused = engine.IsPaused();
    state.FrameRate = engine.CurrentFrameRate();
    state.Volume = engine.SoundLevel();
    const TEngineStatistics statistics = engine.Statistics();
    state.Statistics = {statistics.QueueCount, statistics.MissCount, statistics.FailCount};
    return state;
}

// --- Seeking and sound ----------------------------------------------------------------------

namespace {

// The frame of a movie on show us microseconds after its start at a tick rate: an AVI movie's
// frames are held FrameStep ticks each (in whole ticks, as the decoder gives them), an IMG movie's
// holds are read from the file. 0 when the movie cannot be read.
int32_t FrameAtUs(const std::string& name, uint8_t kind, TTickRate rate, int64_t us) {
    const int64_t tick = std::max<int64_t>(us, 0) / rate.TicksToUs(1);
    std::unique_ptr<TDecoderMovie> decoder;
    if (kind == rkAVI) decoder = std::make_unique<TDecoderAVI>(rate.DecoderRate());
    if (kind == rkIMG) decoder = std::make_unique<TDecoderIMG>(rate.DecoderRate());
    if (!decoder) return 0;
    decoder->FileBuffering = false;
    TFrameIterator frames(std::move(decoder));
    if (!frames.Open(name)) return 0;
    int64_t start = 0;
    int32_t frame = 0;
    while (frames.Next()) {
        ++frame;
        start += frames.Slot().HoldCount;
        if (start > tick || frames.PassEnds()) return frame;
        if (kind == rkAVI) {
            // Holds are whole ticks of FrameStep each: the frame follows without reading more.
            const auto& avi = static_cast<const TDecoderAVI&>(frames.Decoder());
            const double step = std::max<double>(frames.Decoder().FrameStep, 1e-6);
            return std::clamp<int32_t>(static_cast<int32_t>(double(tick) / step + 1e-6) + 1, 1,
                                       std::max(avi.FrameCount(), 1));
        }
    }
    return frame;
}

}  // namespace

bool TShow::SeekTo(int64_t positionUs) {
    const std::string& name = Engine_->ShownName();
    if (name.empty()) return false;
    const uint8_t kind = Engine_->MovieKind();
    const int32_t frame = FrameAtUs(name, kind == rkNone ? KindOfName(name) : kind,
                                    Engine_->CurrentFrameRate(), positionUs);
    if (frame <= 0 || !Engine_->SeekFrame(frame)) return false;
    Changed();
    return true;
}

void TShow::SetVolume(double volume) {
    Engine_->SetSoundLevel(volume);
    Changed();
}

}  // namespace torvane
