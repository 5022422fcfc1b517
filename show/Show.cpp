/*
 * Runs one show: the constructor builds the panel output, then the panel feed and the engine,
 * which reports back through TShow's TEngineEvents overrides. Work that changes the show runs on
 * the thread that created it; calls from other threads are queued as packaged tasks, woken by
 * WM_SHOWCALL and carried out by Handle, while the caller waits on its future. After each change
 * the show's thread rebuilds a snapshot under SnapshotLock_, which the any-thread queries copy.
 * Pictures arrive on the tick's thread and are kept under PictureLock_. The TRemoteTarget
 * operations act on the engine directly and then refresh the snapshot through Changed.
 */
#include "show/Show.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/DiagnosticOutput.h"
#include "common/MovieKind.h"
#include "decoders/DecoderAVI.h"
#include "decoders/DecoderIMG.h"
#include "decoders/FrameIterator.h"
#include "engine/AudioPlayWave.h"
#include "logs/LogBook.h"
#include "platform/MessagePoster.h"
#include "platform/TimerService.h"
#include "sequence/DaySchedule.h"
#include "sequence/NameKind.h"

namespace torvane {
namespace {

// A number that differs for every local day: tm_yday stays below 366, so multiplying the year by
// 400 keeps two days from sharing a value. Poll compares it to Day_ to notice midnight.
int LocalDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year * 400 + local.tm_yday;
}

// Absolute names (leading '/') and empty ones come back unchanged; relative ones are joined to
// folder, or to the current directory when folder is empty. If the current directory cannot be
// read, the name is returned as given.
std::string Absolute(const std::string& name, const std::string& folder) {
    if (name.empty() || name.front() == '/') return name;
    std::error_code error;
    const std::filesystem::path base =
        folder.empty() ? std::filesystem::current_path(error) : std::filesystem::path(folder);
    return error ? name : (base / name).lexically_normal().string();
}

// A rate other than the engine's restarts its tick timer at it.
void SetRate(TEngine& engine, TTickRate rate) {
    TEngineOptions options = engine.Options();
    if (options.Rate == rate) return;
    options.Rate = rate;
    engine.SetOptions(options);
}

// Coded frames look up each pixel's colour in Displayed by the code's low six bits; other frames
// copy the pixel's three Rgb bytes as they are.
void ToRgb(const TPanelFrame& frame, TPanelRgb& rgb) {
    for (int i = 0; i < PanelPixels; ++i) {
        const auto colour = frame.Coded
                                ? frame.Displayed[frame.Codes[i] & 63]
                                : std::array<uint8_t, 3>{frame.Rgb[3 * i], frame.Rgb[3 * i + 1],
                                                         frame.Rgb[3 * i + 2]};
        for (int c = 0; c < 3; ++c) rgb[3 * i + c] = colour[c];
    }
}

// Now, in milliseconds since the midnight that starts the day (negative before it).
int64_t MsSinceMidnightOf(const TLocalTime& day) {
    // Whole days between the two dates are counted from noon to noon and rounded, so a day that is
    // an hour short or long around a clock change still counts as one. Example: day is yesterday
    // and it is 06:00 now, so days is 1 and the result is DayMs plus a quarter of DayMs. A future
    // day gives a negative value.
    const TLocalTime now = LocalNow();
    const auto noon = [](const TLocalTime& d) {
        std::tm t{};
        t.tm_year = d.Year - 1900, t.tm_mon = d.Month - 1, t.tm_mday = d.Day, t.tm_hour = 12;
        t.tm_isdst = -1;
        return std::mktime(&t);
    };
    // TimeOfDay is multiplied by DayMs, so it is taken as the fraction of the day already passed.
    const auto days =
        static_cast<int64_t>(std::llround(std::difftime(noon(now), noon(day)) / 86400.0));
    return days * DayMs + static_cast<int64_t>(std::llround(now.TimeOfDay() * DayMs));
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
    // If the current directory cannot be read, MovieFolder_ stays empty and AddNames then resolves
    // names against the current directory at call time.
    std::error_code error;
    if (MovieFolder_.empty()) MovieFolder_ = std::filesystem::current_path(error).string();
    // The output is made before the feed and the engine because both hold on to it; End stops it
    // only after the engine is gone.
    Output_ = std::make_unique<TPanelOutput>(std::move(setup.PanelReport));
    Feed_ = std::make_unique<TPanelFeed>(*Output_);
    TEngineEvents* events = this;  // a private base: converted here, where it is accessible
    Engine_ = std::make_unique<TEngine>(Window_, *setup.Timers, std::move(setup.Audio), events);
    // Installs the default Error handler, which says errors when a Say line was given.
    SetMessageHandlers({});
    // Gives the any-thread queries a status before anything has been started.
    TakeSnapshot();
}

TShow::~TShow() {
    // End is idempotent, so a show already ended by its host passes through here without doing
    // anything.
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
    // Waiting callers are answered before the engine goes, so none of them blocks on a show that
    // no longer runs calls.
    RefuseCalls();
    // A null engine means End already ran.
    if (!Engine_) return;
    Engine_.reset();
    // The engine is reset first, so no tick sends a frame to the output once it has stopped.
    Output_->Stop();
}

void TShow::Say(const std::string& line) const {
    if (Say_) Say_(line);
}

// --- Starting and keeping the show -------------------------------------------------------

bool TShow::Start(const std::vector<std::string>& names, TTickRate rate) {
    // Kept so that TryStart can open the same names again when Poll retries them.
    Names_ = names;
    {
        // The schedule reads the names from any thread; relative ones as the show found them.
        std::lock_guard lock(SnapshotLock_);
        ScheduleNames_.clear();
        // Resolved against the current directory, not MovieFolder_, because Start's names are
        // taken as the tool was given them.
        for (const std::string& name : names) ScheduleNames_.push_back(Absolute(name, ""));
    }
    // The rate is set before the first movie opens, so it starts at that rate.
    SetRate(*Engine_, rate);
    if (TryStart()) return true;
    NothingToShow_ = true;
    NextTry_ = std::chrono::steady_clock::now() + RetryInterval;
    Say("nothing to show: " + std::to_string(names.size()) + " names, none readable");
    TakeSnapshot();
    return false;
}

bool TShow::TryStart() {
    try {
        // Names are opened only into an empty sequence, so each retry does not add the same
        // entries again. An open failure is said rather than thrown; success also needs the
        // current movie to start.
        if (Engine_->OnShow().Count == 0) Engine_->Open(Names_, TEngine::TOpenMode::AddOnly);
    } catch (const std::runtime_error& failure) {
        Say(failure.what());
    }
    return Engine_->OnShow().Count > 0 && Engine_->Step(TEngine::TStep::Current);
}

void TShow::StartDailyLog() {
    TLogBook& log = Engine_->LogBook();
    // Day_ is set even when logging fails, so Poll still tries the new day's file at the next
    // midnight.
    if (!log.SetLogging(true)) Say(log.OpenError() + "; logging stays off");
    Day_ = LocalDay();
    std::lock_guard lock(SnapshotLock_);
    // Under SnapshotLock_ because Schedule reads LogFolder_ from any thread.
    LogFolder_ = std::filesystem::path(log.LogPath()).parent_path().string();
}

void TShow::Poll() {
    // Day_ stays -1 until StartDailyLog, so a show without a log never switches files.
    if (Day_ >= 0) {
        if (const int today = LocalDay(); today != Day_) {
            // A new day: the logbook moves on to the new day's file.
            Engine_->LogBook().SetLogging(false);
            StartDailyLog();
        }
    }
    // NextTry_ moves on before the attempt, so a failed retry waits a full RetryInterval. A
    // success clears the note and tells the listeners.
    if (NothingToShow_ && std::chrono::steady_clock::now() >= NextTry_) {
        NextTry_ = std::chrono::steady_clock::now() + RetryInterval;
        if (TryStart()) {
            NothingToShow_ = false;
            Say("playing " + std::to_string(Engine_->OnShow().Count) + " movies");
            Changed();
        }
    }
}

bool TShow::Handle(const TWindowMessage& message) {
    // Only the show's own message is taken here; anything else is the engine's to accept or
    // decline.
    if (message.Message == WM_SHOWCALL) {
        RunCalls();
        return true;
    }
    return Engine_->Handle(message);
}

void TShow::SetChangeListener(std::function<void(uint32_t)> changed) {
    OnChanged_ = std::move(changed);
}

void TShow::SetMessageHandlers(TEngineMessages::THandlers handlers) {
    // Only an empty Error handler is replaced, and only when there is a Say line to write the
    // error to.
    if (!handlers.Error && Say_)
        handlers.Error = [this](const std::exception& error) { Say(error.what()); };
    Engine_->SetMessageHandlers(std::move(handlers));
}

void TShow::SetFailureListener(std::function<void(const TEngineFailure&)> listener) {
    OnFailed_ = std::move(listener);
}

// The show feeds the panel first, then passes the picture to each host in the order added, all on
// the tick's thread.
void TShow::PictureShown(const TTickPicture& picture) {
    ShowPicture(picture);
    for (TEngineEvents* host : Hosts_) host->PictureShown(picture);
}

void TShow::StateChanged(uint32_t changes) {
    Changed(changes);
    for (TEngineEvents* host : Hosts_) host->StateChanged(changes);
}

void TShow::MovieStarted(int32_t position, const std::string& name) {
    for (TEngineEvents* host : Hosts_) host->MovieStarted(position, name);
}

void TShow::MovieEnded(const TEndedMovie& movie) {
    for (TEngineEvents* host : Hosts_) host->MovieEnded(movie);
}

// The listener, when set, takes every failure; otherwise Say, and without Say the diagnostic
// output.
void TShow::Failed(const TEngineFailure& failure) {
    if (OnFailed_)
        OnFailed_(failure);
    else if (Say_)
        Say(FailureLine(failure));
    else
        DiagWriteLine(FailureLine(failure));
}

void TShow::Changed(uint32_t changes) {
    // The snapshot is taken before the listener runs, so a listener that queries Status sees the
    // change.
    TakeSnapshot();
    if (OnChanged_) OnChanged_(changes);
}

// --- The pictures ------------------------------------------------------------------------

void TShow::ShowPicture(const TTickPicture& picture) {
    // Runs on the tick's thread. A picture the feed cannot turn into a frame changes nothing,
    // including the recorded frame, movie and tick.
    std::lock_guard lock(PictureLock_);
    if (!Feed_->ToFrame(picture, Frame_)) return;
    // The frame, movie and tick are recorded even while blanked, so Status follows the movie and
    // unblanking resends the newest frame.
    HasFrame_ = true;
    PictureFrame_ = picture.Frame;
    PictureMovie_ = picture.Movie;
    PictureTick_ = picture.DueTick;
    if (Blanked_) return;  // the panel stays black; the status still follows the movie
    Output_->ShowFrame(Frame_);
    ToRgb(Frame_, Picture_);
    for (const auto& [id, listener] : Listeners_) listener(Picture_, picture.DueTick);
}

// Show's thread. The output's frames come one thread at a time: the lock keeps this send apart
// from the tick's.
void TShow::SetBlank(bool on) {
    // Shares PictureLock_ with ShowPicture, so the tick cannot send a picture between the blank
    // flag changing and the black frame going out.
    std::lock_guard lock(PictureLock_);
    // Setting the same state again sends nothing and does not call the listeners.
    if (Blanked_ == on) return;
    Blanked_ = on;
    if (on) {
        Output_->ShowFrame(TPanelFrame::Black());
        // Listeners see the blank as an all-black picture stamped with the last picture's tick.
        Picture_.fill(0);
        for (const auto& [id, listener] : Listeners_) listener(Picture_, PictureTick_);
        return;
    }
    // Unblanking before any picture has arrived leaves the panel black until the first one.
    if (!HasFrame_) return;
    Output_->ShowFrame(Frame_);
    ToRgb(Frame_, Picture_);
    for (const auto& [id, listener] : Listeners_) listener(Picture_, PictureTick_);
}

TPanelRgb TShow::Picture() const {
    std::lock_guard lock(PictureLock_);
    return Picture_;
}

int TShow::AddPictureListener(TPictureListener listener) {
    std::lock_guard lock(PictureLock_);
    // Ids start at 1 and only grow, so a removed listener's id is never handed out again.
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
    // On the show's thread the work runs at once: posting WM_SHOWCALL and waiting would block the
    // very thread that has to handle it.
    if (std::this_thread::get_id() == ShowThread_) {
        const TShowReply reply = work();
        TakeSnapshot();
        return reply;
    }
    // The snapshot is retaken inside the task, so a caller's next query sees what its call
    // changed.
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
    // The post is made after the lock is released; the caller then blocks until RunCalls has run
    // its task.
    Window_->PostAlways(WM_SHOWCALL, 0, 0);
    return done.get();
}

void TShow::RunCalls() {
    std::vector<std::packaged_task<TShowReply()>> calls;
    bool closing = false;
    {
        std::lock_guard lock(CallsLock_);
        // The queue is swapped out under the lock and run outside it, so other threads can keep
        // queuing while calls run.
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
    // The status is built outside SnapshotLock_ and only stored under it, so queries wait for the
    // copy alone.
    const TEngine& engine = *Engine_;
    std::vector<TRollEntry> entries = engine.Entries();
    const TEngine::TOnShow show = engine.OnShow();
    status.Entries = static_cast<int32_t>(entries.size());
    // Entry is the 1-based position of the movie on the panel; 0 when none is shown.
    status.Entry = show.Shown;
    status.Movie = show.ShownName.empty() ? std::string() : Absolute(show.ShownName, "");
    status.Rate = engine.Options().Rate;
    status.TestPattern = Output_->TestPattern();
    if (show.Kind == rkNone)
        status.State = TShowState::Idle;
    else
        status.State = show.Paused ? TShowState::Paused : TShowState::Playing;
    if (NothingToShow_)
        status.Note = "nothing to show: " + std::to_string(Names_.size()) + " names, none readable";
    // entries[Entry] is the entry after the shown one because Entry counts from 1. Example: with
    // three entries and Entry 2 it is the third; with Entry 3 the next movie wraps round to the
    // first.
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
    // Output health is read live at each query, not from the snapshot.
    for (const TPanelHealth& panel : Output_->Health())
        status.Outputs.push_back({panel.Url, panel.State, panel.FramesPerSecond, panel.Packets,
                                  panel.Errors, panel.LastError, panel.StateSeconds});
    bool onPanel = false;
    {
        std::lock_guard lock(PictureLock_);
        // The frame number counts only when the panel's picture belongs to the status movie; a new
        // movie whose first frame has not yet reached the panel shows no frame.
        onPanel = PictureMovie_ && Absolute(*PictureMovie_, "") == status.Movie;
        if (onPanel) status.Frame = PictureFrame_;
        // Blank overrides Idle, Paused and Playing in the reported state.
        if (Blanked_) status.State = TShowState::Blank;
    }
    // Measured outside both locks, since Passes_ may have to read the movie.
    FillLength(status, onPanel);
    return status;
}

// The movie's frames and pass length at the show's rate, and where in the pass its frame on the
// panel begins.
void TShow::FillLength(TShowStatus& status, bool onPanel) const {
    if (status.Movie.empty()) return;
    // Without a known pass length the status keeps its Frames, length and position as they were.
    const auto length = Passes_.Of(status.Movie, KindOfName(status.Movie), status.Rate);
    if (!length) return;
    status.Frames = length->Frames;
    // The decoder numbers the frame that ends a pass 0 (its count starts again there).
    if (onPanel && status.Frame == 0) status.Frame = length->Frames;
    // Ticks are converted at the status rate. Example: 500 ticks at 20 ms each give 10 seconds.
    status.LengthSeconds = static_cast<double>(length->Ticks * status.Rate.TickMs()) / 1000.0;
    // TicksBefore is indexed from 0 while frames count from 1. Example: frame 3 starts
    // TicksBefore[2] ticks into the pass.
    if (status.Frame >= 1 && status.Frame <= length->Frames)
        status.PositionSeconds =
            static_cast<double>(length->TicksBefore[static_cast<std::size_t>(status.Frame - 1)] *
                                status.Rate.TickMs()) /
            1000.0;
}

std::vector<TShowEntry> TShow::Playlist() const {
    std::lock_guard lock(SnapshotLock_);
    return Entries_;
}

TTickRate TShow::Rate() const {
    std::lock_guard lock(SnapshotLock_);
    return Status_.Rate;
}

std::vector<TScheduleItem> TShow::Schedule(const std::string& date, TShowReply& reply) const {
    // The reply is cleared first, so a success always returns an empty reply whatever the caller
    // passed in.
    reply = {};
    const std::optional<TLocalTime> day = ParseDayText(date);
    if (!day) {
        reply = Refused("the date is YYYY-MM-DD");
        return {};
    }
    std::vector<std::string> names;
    std::string logFolder;
    TTickRate rate = TTickRate::Rate50();
    {
        std::lock_guard lock(SnapshotLock_);
        names = ScheduleNames_;
        // A show started from a window has no names of its own: its playlist is what it plays.
        if (names.empty())
            for (const TShowEntry& entry : Entries_) names.push_back(entry.Name);
        logFolder = LogFolder_;
        rate = Status_.Rate;
    }
    // A movie whose length cannot be measured counts as 0 ms long in the schedule.
    const auto passMs = [this, rate](const TRollEntry& entry) -> int64_t {
        const auto length = Passes_.Of(entry.Name, entry.Kind, rate);
        return length ? length->Ticks * rate.TickMs() : 0;
    };
    std::string error;
    const TDaySchedule schedule =
        ScheduleDate(names, *day, logFolder, passMs, MsSinceMidnightOf(*day), error);
    if (!error.empty()) {
        reply = Refused(error);
        return {};
    }
    std::vector<TScheduleItem> items;
    items.reserve(schedule.Starts.size());
    for (const TScheduledStart& start : schedule.Starts) {
        TScheduleItem item;
        // Due and logged times come from the schedule in milliseconds and are reported in seconds.
        item.Due = static_cast<double>(start.DueMs) / 1000.0;
        item.Name = start.Name;
        item.Outcome = OutcomeName(start.Outcome);
        if (start.LoggedMs) item.Logged = static_cast<double>(*start.LoggedMs) / 1000.0;
        items.push_back(std::move(item));
    }
    return items;
}

// --- Changing the show -------------------------------------------------------------------

TShowReply TShow::AddNames(const std::vector<std::string>& names) {
    return OnShowThread([this, names] {
        std::vector<std::string> local;
        // Relative names are resolved against MovieFolder_ in the caller's work, so the same names
        // give the same files whichever thread asked.
        for (const std::string& name : names) local.push_back(Absolute(name, MovieFolder_));
        try {
            if (Engine_->Open(local, TEngine::TOpenMode::AddOnly).Added == 0)
                return Refused("nothing in these names to play");
        } catch (const std::runtime_error& failure) {
            return Refused(failure.what());
        }
        // Names added to a show that has no movie open start the current one; a playing show goes
        // on undisturbed.
        if (Engine_->MovieKind() == rkNone) Engine_->Step(TEngine::TStep::Current);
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
        // Positions count from 1 up to the sequence's count; anything else is refused before the
        // engine is asked.
        if (position < 1 || position > Engine_->OnShow().Count) return Refused("no such entry");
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
            return Engine_->Step(TEngine::TStep::Next) ? TShowReply{} : Refused("no other movie");
        case TShowCommand::Previous:
            return Engine_->Step(TEngine::TStep::Previous) ? TShowReply{}
                                                           : Refused("no other movie");
        case TShowCommand::First:
            return Engine_->Step(TEngine::TStep::First) ? TShowReply{} : Refused("nothing to play");
        case TShowCommand::TestPattern:
            Output_->SetTestPattern(value != 0);
            return {};
        case TShowCommand::Rate: {
            // Only exactly 50 or 55 are accepted as rates; any other value is refused.
            const auto rate = value == 50   ? TTickRate::Rate50()
                              : value == 55 ? TTickRate::Rate55()
                                            : std::optional<TTickRate>();
            if (!rate) return Refused("the rate is 50 or 55");
            SetRate(*Engine_, *rate);
            return {};
        }
        case TShowCommand::Blank:
            SetBlank(true);
            return {};
        case TShowCommand::Unblank:
            SetBlank(false);
            return {};
    }
    // Reached only for a command value outside the enumerators handled above.
    return Refused("unknown command");
}

// --- TRemoteTarget -----------------------------------------------------------------------

void TShow::NextMovie() {
    Engine_->Step(TEngine::TStep::Next);
    // Changed runs whether or not the step moved, so the snapshot and the bus are refreshed either
    // way.
    Changed();
}

void TShow::PreviousMovie() {
    Engine_->Step(TEngine::TStep::Previous);
    Changed();
}

void TShow::Play() {
    const TEngine::TOnShow show = Engine_->OnShow();
    if (show.Paused) Engine_->SetPaused(false);
    // Unpauses a paused movie and, when nothing is open but the sequence has entries, starts its
    // current entry.
    if (show.Kind == rkNone && show.Count > 0) Engine_->Step(TEngine::TStep::Current);
}

void TShow::Pause() {
    Engine_->SetPaused(true);
}

void TShow::TogglePause() {
    Engine_->TogglePause();
}

void TShow::Stop() {
    // Pausing first means the restarted movie stays on its first frame instead of playing on.
    Engine_->SetPaused(true);
    Engine_->Step(TEngine::TStep::Restart);
}

TRemoteTarget::TNamesOpened TShow::OpenNames(const std::vector<std::string>& names) {
    TNamesOpened answer;
    try {
        // Uses the engine's default open mode, unlike TryStart and AddNames, which only add. A
        // failure is said and the answer keeps 0 added.
        const TOpened opened = Engine_->Open(names);
        answer.Added = opened.Added;
        for (const TRefusedName& refused : opened.Refused) {
            answer.Refused.push_back(refused.Name);
            answer.Reasons.push_back(refused.Reason);
        }
    } catch (const std::runtime_error& failure) {
        Say(failure.what());
    }
    // Once something is added, Poll stops retrying the start names and so never opens them on top
    // of these.
    if (answer.Added > 0) NothingToShow_ = false;
    Changed();
    return answer;
}

bool TShow::OpenMovie(const std::string& name, int32_t) {
    // maxBlocks is ignored. True only when the name added entries and a movie is open afterwards.
    return OpenNames({name}).Added > 0 && Engine_->MovieKind() != rkNone;
}

TRemoteState TShow::State() const {
    const TEngine& engine = *Engine_;
    const TEngine::TOnShow show = engine.OnShow();
    const TEngineOptions options = engine.Options();
    TRemoteState state;
    state.Count = show.Count;
    state.Position = show.Current;
    // The movie on the panel; before its first frame, the one the reader is on.
    std::string name = show.ShownName;
    // The shown entry's position wins over the reader's current one, which may already be on the
    // next movie.
    if (!name.empty())
        state.Position = show.Shown > 0 ? show.Shown : state.Position;
    else
        name = show.CurrentName;
    if (!name.empty()) state.MoviePath = Absolute(name, "");
    state.Open = show.Kind != rkNone;
    state.Paused = show.Paused;
    state.FrameRate = options.Rate;
    state.Volume = options.SoundLevel;
    const TEngineStatistics statistics = engine.Statistics();
    state.Statistics = {statistics.QueueCount, statistics.MissCount, statistics.FailCount};
    // Length and position as the status measures them, for the movie on the panel.
    const TShowStatus status = Status();
    // They are only reported when the status movie is this movie; otherwise LengthUs stays -1 and
    // PositionUs 0.
    if (!status.Movie.empty() && status.Movie == state.MoviePath) {
        // Example: 12.5 seconds becomes 12,500,000 microseconds.
        if (status.LengthSeconds >= 0) state.LengthUs = std::llround(status.LengthSeconds * 1e6);
        state.PositionUs = std::llround(status.PositionSeconds * 1e6);
    }
    return state;
}

// --- Seeking and sound ----------------------------------------------------------------------

namespace {

// The frame of a movie on show us microseconds after its start at a tick rate: an AVI movie's
// frames are held FrameStep ticks each (in whole ticks, as the decoder gives them), an IMG movie's
// holds are read from the file. 0 when the movie cannot be read.
int32_t FrameAtUs(const std::string& name, uint8_t kind, TTickRate rate, int64_t us) {
    // Negative times are taken as 0; the time is cut down to whole ticks.
    const int64_t tick = std::max<int64_t>(us, 0) / rate.TicksToUs(1);
    std::unique_ptr<TDecoderMovie> decoder;
    if (kind == rkAVI) decoder = std::make_unique<TDecoderAVI>(rate.DecoderRate());
    if (kind == rkIMG) decoder = std::make_unique<TDecoderIMG>(rate.DecoderRate());
    // Only AVI and IMG movies can be measured; any other kind gives 0, which SeekTo treats as
    // failure.
    if (!decoder) return 0;
    decoder->FileBuffering = false;
    TFrameIterator frames(std::move(decoder));
    if (!frames.Open(name)) return 0;
    int64_t start = 0;
    int32_t frame = 0;
    // Each frame covers its hold's ticks; the first frame whose end passes the wanted tick is the
    // answer, and the pass's last frame ends the search.
    while (frames.Next()) {
        ++frame;
        start += frames.Slot().HoldCount;
        if (start > tick || frames.PassEnds()) return frame;
        if (kind == rkAVI) {
            // Holds are whole ticks of FrameStep each: the frame follows without reading more.
            const auto& avi = static_cast<const TDecoderAVI&>(frames.Decoder());
            const double step = std::max<double>(frames.Decoder().FrameStep, 1e-6);
            // Example: FrameStep 2 and tick 5 give frame 5 / 2 + 1 = 3 (2.5 truncated to 2); the
            // 1e-6 keeps an exact multiple such as tick 4 from rounding below 2. The result is
            // clamped to 1 through the AVI's frame count.
            return std::clamp<int32_t>(static_cast<int32_t>(double(tick) / step + 1e-6) + 1, 1,
                                       std::max(avi.FrameCount(), 1));
        }
    }
    // A pass that ends without reaching the wanted tick gives its last frame read, or 0 when
    // nothing could be read.
    return frame;
}

}  // namespace

bool TShow::SeekTo(int64_t positionUs) {
    const TEngine::TOnShow show = Engine_->OnShow();
    const std::string& name = show.ShownName;
    // Only the movie on the panel can be sought; a show without one declines.
    if (name.empty()) return false;
    const uint8_t kind = show.Kind;
    // When the engine reports no open movie, its kind is worked out from the name.
    const int32_t frame = FrameAtUs(name, kind == rkNone ? KindOfName(name) : kind,
                                    Engine_->Options().Rate, positionUs);
    if (frame <= 0 || !Engine_->Seek(frame)) return false;
    Changed();
    return true;
}

void TShow::SetVolume(double volume) {
    TEngineOptions options = Engine_->Options();
    // The level is stored in the engine's options, which State reads back as Volume.
    options.SoundLevel = volume;
    Engine_->SetOptions(options);
    Changed();
}

}  // namespace torvane
