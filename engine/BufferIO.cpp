#include "engine/BufferIO.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "common/DiagnosticOutput.h"
#include "decoders/BitmapPicture.h"
#include "decoders/DecoderAVI.h"
#include "decoders/DecoderIMG.h"
#include "engine/AudioPlayWave.h"
#include "engine/EngineEvents.h"
#include "logs/LogBook.h"
#include "platform/Clock.h"
#include "platform/WaveDevice.h"
#include "resources/StringTable.h"
#include "sequence/AdditionReport.h"
#include "sequence/RollsOrderLFN.h"

namespace torvane {
namespace {

constexpr int32_t QueuedTicksForReadAhead = 22;  // 0.44 s at 50 ticks per second
constexpr int32_t WindowSlotLimit = 24;
constexpr int FirstBlockSlots = 25;   // slots 10..34
constexpr int SecondBlockSlots = 10;  // slots 0..9

// Set on the reader thread: the failures it meets are handed to the show's thread by message.
thread_local bool OnReaderThread = false;

bool IsDecoderKind(uint8_t kind) {
    return kind == rkIMG || kind == rkAVI;
}

// A successful timer start raises the process so that ticks and drawing keep to time. Without
// the right to do so the player runs at normal priority.
void RaiseProcessPriority() {
    setpriority(PRIO_PROCESS, 0, -10);
}

}  // namespace

TBufferIO::TBufferIO(TMessagePoster* window, TTimerService& timers,
                     std::unique_ptr<TAudioPlayWave> audio)
    : Window_(window), Timers_(timers) {
    Ring = std::make_unique<TFrameRing>();
    ResetRing(*Ring);
    Ring->Window = window;
    Ring->OnTake = [this](int32_t slot) { TakeSlot(slot); };

    FrameBlocks_[0].assign(FirstBlockSlots * FramePixels, 0);
    FrameBlocks_[1].assign(SecondBlockSlots * FramePixels, 0);
    for (int i = 0; i < RingSlots; ++i) {
        Ring->Slots[i].PixelBuffer =
            i >= SecondBlockSlots ? FrameBlocks_[0].data() + (i - SecondBlockSlots) * FramePixels
                                  : FrameBlocks_[1].data() + i * FramePixels;
    }

    LogBook_ = std::make_unique<TLogBook>();
    Sequence = std::make_unique<TRollsOrderLFN>();
    Sequence->LogBook = LogBook_.get();
    Audio = audio ? std::move(audio) : std::make_unique<TAudioPlayWave>();

    const float engineRate = FrameRate.DecoderRate();
    Decoders[rkIMG] = std::make_unique<TDecoderIMG>(engineRate);
    Decoders[rkAVI] = std::make_unique<TDecoderAVI>(engineRate);
    ReportedState_ = PlayState();

    Reader_ = std::thread([this] { Execute(); });
}

TBufferIO::~TBufferIO() {
    {
        std::lock_guard lock(SleepLock_);
        Stop_ = true;
    }
    WakeReader_.notify_all();
    {
        std::lock_guard lock(EngineLock);
        if (TimerId != 0) {
            Timers_.KillEvent(TimerId);
            TimerId = 0;
        }
    }
    if (Reader_.joinable()) Reader_.join();
    // Members go in reverse order of declaration; the decoders close their movies first.
    Decoders[rkAVI].reset();
    Decoders[rkIMG].reset();
    Sequence.reset();
}

void TBufferIO::SetOnTake(TTakeListener onTake) {
    OnTake_ = std::move(onTake);
}

// The taker (timer thread, or a manual step's thread; never two at once): the slot's picture
// goes to the events as a value.
void TBufferIO::TakeSlot(int32_t slot) {
    if (OnTake_ && slot >= 0 && slot < RingSlots) OnTake_(SlotFacts(slot, false));
    // The ring counts ticks in 16 bits; the picture's tick is counted on from it in 64.
    const uint16_t ticks = Ring->TickCount.load();
    DueTick_ += static_cast<uint16_t>(ticks - LastTickCount_);
    LastTickCount_ = ticks;
    if (!Events_ || slot < 0 || slot >= RingSlots) return;
    const TBitmapInfoHeader* header = nullptr;
    const uint8_t* rows = nullptr;
    TRect32 area;
    if (!GetFrame(slot, header, rows, area)) return;
    const TFrameSlot& frame = Ring->Slots[slot];
    if (!TBitmapPicture::Fill(header, rows, (frame.Flags.load() & sfAVI) != 0, Picture_)) return;
    Picture_.Changed = area;
    Picture_.Frame = frame.FrameNumber;
    Picture_.DueTick = DueTick_;
    Picture_.Movie = SlotNames_[slot];
    Events_->PictureShown(Picture_);
}

// --- The reader ----------------------------------------------------------------------------

// The reader loop. An exception that escapes an iteration ends the thread: it is reported first
// (diagnostic output and a box); the timer keeps ticking and counts misses.
void TBufferIO::Execute() {
    OnReaderThread = true;
    try {
        RunReader();
    } catch (const std::exception& error) {
        ReportReaderFailure(error.what());
    } catch (...) {
        ReportReaderFailure("unknown error");
    }
}

void TBufferIO::RunReader() {
    while (!Stop_.load()) {
        bool progress;
        {
            std::lock_guard lock(EngineLock);
            progress = FillStep();
        }
        // A decoder's failure goes to the show's thread, and the reader does not wait for it to
        // be seen: the show goes on with the next readable movie.
        PostReaderFailures();
        if (!progress) SleepIdle();
    }
}

// The reader's failures since the last user's command, each once: a movie that cannot be read
// is passed over on every round through the sequence, but reported once.
void TBufferIO::PostReaderFailures() {
    std::vector<TEngineFailure> met = TakeOwnFailures();
    if (met.empty()) return;
    if (const uint32_t commands = CommandCount_.load(); commands != ReaderCommandCount_) {
        ReaderCommandCount_ = commands;
        ReaderReported_.clear();
    }
    bool posted = false;
    for (TEngineFailure& failure : met) {
        if (std::find(ReaderReported_.begin(), ReaderReported_.end(), failure) !=
            ReaderReported_.end())
            continue;
        ReaderReported_.push_back(failure);
        {
            std::lock_guard lock(FailuresLock_);
            Posted_.push_back(std::move(failure));
        }
        posted = true;
    }
    if (posted && Window_) Window_->PostAlways(WM_ENGINEFAILED, 0, 0);
}

void TBufferIO::ReportReaderFailure(const char* what) {
    DiagWriteLine(std::string(strings::ReaderStopped) + what);
    if (Stop_.load()) return;
    TEngineFailure failure;
    failure.Kind = TEngineFailure::TKind::ReaderStopped;
    failure.Error.Reason = what;
    failure.DuringShow = true;
    Fail(std::move(failure));
    PostReaderFailures();
}

void TBufferIO::SetEvents(TEngineEvents* events) {
    Events_ = events;
}

void TBufferIO::Fail(TEngineFailure failure) {
    std::lock_guard lock(FailuresLock_);
    Pending_.push_back({std::this_thread::get_id(), std::move(failure)});
}

void TBufferIO::FailMovie(const TDecodeError& error, uint8_t kind) {
    if (error.Code == 0) return;  // the decoder got no memory and opened nothing: no report
    Fail(TEngineFailure::OfMovie(error, kind, OnReaderThread));
}

std::vector<TEngineFailure> TBufferIO::TakeOwnFailures() {
    std::vector<TEngineFailure> own;
    std::lock_guard lock(FailuresLock_);
    const std::thread::id self = std::this_thread::get_id();
    std::erase_if(Pending_, [&](TPendingFailure& pending) {
        if (pending.Thread != self) return false;
        own.push_back(std::move(pending.Failure));
        return true;
    });
    return own;
}

void TBufferIO::Tell(const std::vector<TEngineFailure>& failures) {
    for (const TEngineFailure& failure : failures) {
        if (Events_)
            Events_->Failed(failure);
        else
            DiagWriteLine(FailureLine(failure));
    }
}

void TBufferIO::DeliverFailures() {
    std::vector<TEngineFailure> posted;
    {
        std::lock_guard lock(FailuresLock_);
        posted.swap(Posted_);
    }
    Tell(posted);
}

TBufferIO::TFailureScope::~TFailureScope() {
    try {
        Engine_.Tell(Engine_.TakeOwnFailures());
    } catch (const std::exception& error) {
        DiagWriteLine(std::string("a failure could not be told: ") + error.what());
    }
}

void TBufferIO::SleepIdle() {
    std::unique_lock lock(SleepLock_);
    WakeReader_.wait_for(lock, std::chrono::milliseconds(IdleSleepMs),
                         [this] { return Stop_.load() || Nudged_.exchange(false); });
}

void TBufferIO::WakeReader() {
    {
        std::lock_guard lock(SleepLock_);
        Nudged_ = true;
    }
    WakeReader_.notify_all();
}

bool TBufferIO::FillStep() {
    TDecoderMovie* decoder = Current();
    if (!decoder) return false;
    if (!decoder->IsOpen()) {
        // Its decoder closed the movie after a read error (and has reported it): the show goes
        // on with the next readable movie, as at a movie's end. With none the engine idles; the
        // frames queued before still play.
        if (!StepMovieLocked(Backward.load())) CurrentKind = rkNone;
        FrameEvent();
        return Current() != nullptr;
    }
    bool progress = true;
    if (!decoder->ReadAhead() || Ring->QueuedTicks.load() < QueuedTicksForReadAhead)
        progress = !FillOnce();
    if (TDecoderMovie* current = Current(); current && !current->IsOpen()) {
        FrameEvent();
        return false;
    }
    return progress || Ring->QueueCount.load() < RingSlots;
}

bool TBufferIO::FillOnce() {
    if (Ring->WindowCount.load() >= WindowSlotLimit) return false;
    TDecoderMovie* decoder = Current();
    if (decoder) {
        const bool ready = decoder->FramePrepared || decoder->PrepareFrame(0);
        // A read error has closed the movie: its box opens when the lock is released.
        if (std::optional<TDecodeError> error = decoder->TakeError())
            FailMovie(*error, CurrentKind.load());
        if (ready && CommitPending()) StepMovieLocked(Backward.load());
    }
    decoder = Current();
    return decoder && decoder->FramePrepared;
}

bool TBufferIO::CommitPending() {
    TFrameRing& ring = *Ring;
    std::lock_guard lock(ring.Lock);
    TDecoderMovie* decoder = Current();
    const int32_t tail = ring.QueueTail.load();
    if (ring.QueueCount.load() >= RingSlots || !decoder || !decoder->FramePrepared ||
        ring.Queue[tail] != -1)
        return false;
    for (int32_t i = RingSlots - 1; i >= 0; --i) {
        TFrameSlot& slot = ring.Slots[i];
        if (slot.Flags.load() & sfInUse) continue;
        const bool result = decoder->CommitFrame(slot);
        slot.SequenceIndex = Sequence->Index;
        SlotNames_[i] = OpenName_;
        ring.QueuedTicks.fetch_add(slot.HoldCount);
        ring.Queue[tail] = i;
        ring.QueueCount.fetch_add(1);
        ring.QueueTail = tail == RingSlots - 1 ? 0 : tail + 1;
        FrameEvent();
        return result;
    }
    return false;
}

void TBufferIO::CloseCurrent() {
    if (TDecoderMovie* decoder = Current()) decoder->Close();
    CurrentKind = rkNone;
    FrameEvent();
}

TDecoderMovie* TBufferIO::Current() const {
    const uint8_t kind = CurrentKind.load();
    return IsDecoderKind(kind) ? Decoders[kind].get() : nullptr;
}

void TBufferIO::ClearSequenceIndexes() {
    for (TFrameSlot& slot : Ring->Slots) slot.SequenceIndex = 0;
}

// Opens the movie with the decoder of its kind and remembers its name for the slots it fills.
bool TBufferIO::OpenCurrent(uint8_t kind, const std::string& name, int32_t maxBlocks) {
    if (!IsDecoderKind(kind)) return false;
    if (const TDecodeResult opened = Decoders[kind]->Open(name, maxBlocks); !opened) {
        FailMovie(opened.Error(), kind);
        return false;
    }
    OpenName_ = std::make_shared<const std::string>(name);
    return true;
}

// --- Movies --------------------------------------------------------------------------------

bool TBufferIO::StartSequence(int32_t maxBlocks) {
    TFailureScope failures(*this);
    std::lock_guard lock(EngineLock);
    return StartSequenceLocked(maxBlocks);
}

bool TBufferIO::StartFirstMovie() {
    TFailureScope failures(*this);
    std::lock_guard lock(EngineLock);
    Sequence->Index = 0;  // the selection then takes position 1
    return StartSequenceLocked(0);
}

bool TBufferIO::RestartShownMovie() {
    TFailureScope failures(*this);
    std::lock_guard lock(EngineLock);
    const int32_t from = CommandIndex_ > 0 ? CommandIndex_ : ShownIndex_;
    if (from > 0 && from <= Sequence->Count()) Sequence->Index = from;
    return StartSequenceLocked(0);
}

bool TBufferIO::StartSequenceLocked(int32_t maxBlocks) {
    ClearSequenceIndexes();
    ShownIndex_ = 0;  // the frames still queued no longer name a position
    CloseCurrent();
    std::string name;
    const uint8_t kind = Sequence->SelectCurrent(name);
    if (!IsDecoderKind(kind)) return false;
    if (!OpenCurrent(kind, name, maxBlocks)) {
        CurrentKind = rkNone;
        FrameEvent();
        return false;
    }
    CurrentKind = kind;
    ChangeFrameRateLocked(FrameRate);
    EndMovie = 0;
    CutToCurrent();
    return true;
}

// A user's command has opened the current movie: what was queued before it goes, and so does
// the rest of the hold of the frame on show, so that the next tick takes the movie's first frame
// as soon as the reader has committed it. The next command goes on from this movie, also before
// its first frame is on screen (the caption changes with that frame).
void TBufferIO::CutToCurrent() {
    ClearSequenceIndexes();
    CutQueue();
    Audio->Stop();  // the sound of the movie left; a new movie's first frame starts its own
    CommandIndex_ = Sequence->Index;
    CommandCount_.fetch_add(1);
    WakeReader();
}

// Takes every queued slot out of the play queue and releases it, and ends the hold of the frame
// on show. The tick step is kept out meanwhile through Busy, which it holds from taking a slot to
// announcing it; the timer thread never waits for this (a step that finds Busy set does nothing).
// Slots already announced to the window stay with it and are delivered as usual.
void TBufferIO::CutQueue() {
    TFrameRing& ring = *Ring;
    while (ring.Busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    std::array<int32_t, RingSlots> cut{};
    int32_t count = 0;
    {
        std::lock_guard lock(ring.Lock);
        int32_t head = ring.QueueHead.load();
        for (int32_t n = ring.QueueCount.load(); n > 0; --n) {
            if (ring.Queue[head] >= 0) cut[count++] = ring.Queue[head];
            ring.Queue[head] = -1;
            head = head == RingSlots - 1 ? 0 : head + 1;
        }
        ring.QueueCount = 0;
        ring.QueueTail = ring.QueueHead.load();
        ring.QueuedTicks = 0;
    }
    ring.Countdown = 0;
    ring.ShownTicks = 0;
    for (int32_t i = 0; i < count; ++i) {
        TFrameSlot& slot = ring.Slots[cut[i]];
        Decoders[DecoderOfFlags(slot.Flags.load())]->ReleaseFrame(slot);
        slot.Flags = 0;
    }
    // The slots with the window no longer name a movie: their delivery leaves the caption alone.
    for (auto& name : SlotNames_) name.reset();
    ring.Busy.clear(std::memory_order_release);
}

bool TBufferIO::StepMovie(bool backward) {
    bool moved;
    {
        TFailureScope failures(*this);
        std::lock_guard lock(EngineLock);
        // The reader runs ahead of the screen: the step goes from the movie on screen, or from
        // the one the last command opened while its first frame is still to come.
        const int32_t from = CommandIndex_ > 0 ? CommandIndex_ : ShownIndex_;
        if (CurrentKind.load() != rkNone && from > 0 && from <= Sequence->Count()) {
            // Current too: the step compares the next entry's file with this one's.
            Sequence->Index = from;
            std::string name;
            Sequence->SelectCurrent(name);
        }
        moved = StepMovieLocked(backward);
        if (moved) CutToCurrent();
    }
    if (moved) EndMovie = 0;  // the movie the user left is not recorded
    return moved;
}

bool TBufferIO::StepMovieLocked(bool backward) {
    if (CurrentKind.load() == rkNone) return false;
    std::string name;
    uint8_t kind = backward ? Sequence->MovePrevious(name) : Sequence->MoveNext(name);
    if (kind == rkNone || Sequence->SameEntry) return false;
    // CurrentKind changes once, after the next movie is open: other threads never see the change
    // of movie as a moment of idleness (frames still queued keep being drawn meanwhile).
    Current()->Close();
    // A movie that does not open has been reported by its decoder; the next one is tried, each
    // entry at most once, so that a sequence without a readable movie ends up idle.
    for (int32_t tries = Sequence->Count(); tries > 0; --tries) {
        if (kind != rkNone && OpenCurrent(Sequence->Current.Kind, Sequence->Current.Name, 0)) {
            CurrentKind = Sequence->Current.Kind;
            Ring->MissCount = 0;
            return true;
        }
        kind = backward ? Sequence->MovePrevious(name) : Sequence->MoveNext(name);
    }
    CurrentKind = rkNone;
    Ring->MissCount = 0;
    FrameEvent();
    return false;
}

int32_t TBufferIO::AddDropped(const std::vector<std::string>& names) {
    std::lock_guard lock(EngineLock);
    const int32_t before = Sequence->AutoClear ? 0 : Sequence->Count();
    Sequence->AddDropped(names);
    return Sequence->Count() - before;
}

TBufferIO::TOpened TBufferIO::OpenDropped(const std::vector<std::string>& names) {
    TFailureScope failures(*this);
    std::lock_guard lock(EngineLock);
    return OpenAddition([&](TRollsOrderLFN& order) { order.AddDropped(names); }, 0);
}

TBufferIO::TOpened TBufferIO::OpenNames(std::string_view buffer, unsigned fileOffset,
                                        int32_t maxBlocks) {
    TFailureScope failures(*this);
    std::lock_guard lock(EngineLock);
    return OpenAddition([&](TRollsOrderLFN& order) { order.AddNames(buffer, fileOffset); },
                        maxBlocks);
}

namespace {

// Opens the movie with a decoder of its own: true when it opens; otherwise its error is given.
template <typename TDecoder>
bool Probe(float rate, const std::string& name, int32_t maxBlocks, TDecodeError& error) {
    TDecoder probe(rate);
    const TDecodeResult opened = probe.Open(name, maxBlocks);
    if (opened) return true;
    error = opened.Error();
    return false;
}

}  // namespace

// Opens the movie with a decoder of its own; a movie that does not open is reported as a failure.
bool TBufferIO::ProbeOpen(uint8_t kind, const std::string& name, int32_t maxBlocks,
                          std::string& reason) {
    const float rate = FrameRate.DecoderRate();
    TDecodeError error;
    bool opened = false;
    if (kind == rkIMG) opened = Probe<TDecoderIMG>(rate, name, maxBlocks, error);
    if (kind == rkAVI) opened = Probe<TDecoderAVI>(rate, name, maxBlocks, error);
    if (opened) return true;
    if (!IsDecoderKind(kind)) {
        reason = "It is not a movie.";
        return false;
    }
    FailMovie(error, kind);
    reason = error.Reason;
    return false;
}

std::unique_ptr<TRollsOrderLFN> TBufferIO::NewAddition() const {
    std::lock_guard lock(EngineLock);
    auto addition = std::make_unique<TRollsOrderLFN>();
    addition->AutoClear = Sequence->AutoClear;
    addition->ListReadLimit = Sequence->ListReadLimit;
    addition->EntryLimit = Sequence->EntryLimit;
    addition->SearchLimit = Sequence->SearchLimit;
    // Appended names continue the time contest of the additions before them.
    if (!Sequence->AutoClear) addition->BestTime = Sequence->BestTime;
    return addition;
}

TBufferIO::TOpened TBufferIO::TakeAddition(
    TRollsOrderLFN& addition, std::exception_ptr error, int32_t maxBlocks,
    const std::vector<std::pair<int32_t, std::string>>& listSources) {
    TFailureScope failures(*this);
    std::lock_guard lock(EngineLock);
    try {
        for (const auto& [depth, name] : listSources) Sequence->WriteSourceRecord(depth, name);
    } catch (...) {
        if (!error) error = std::current_exception();
    }
    return TakeAdditionLocked(addition, error, maxBlocks);
}

template <typename Add>
TBufferIO::TOpened TBufferIO::OpenAddition(const Add& add, int32_t maxBlocks) {
    TRollsOrderLFN addition;
    addition.AutoClear = Sequence->AutoClear;
    addition.LogBook = Sequence->LogBook;
    addition.ListReadLimit = Sequence->ListReadLimit;
    addition.EntryLimit = Sequence->EntryLimit;
    addition.SearchLimit = Sequence->SearchLimit;
    if (!Sequence->AutoClear) addition.BestTime = Sequence->BestTime;
    std::exception_ptr error;
    try {
        add(addition);
    } catch (...) {
        error = std::current_exception();
    }
    return TakeAdditionLocked(addition, error, maxBlocks);
}

// Replace on open: the addition replaces the sequence only when it added entries and its first
// movie opens. Appending: its entries are appended, and when any was, the movie at the current
// position starts again. Names that added nothing leave the show as it was.
TBufferIO::TOpened TBufferIO::TakeAdditionLocked(TRollsOrderLFN& addition, std::exception_ptr error,
                                                 int32_t maxBlocks) {
    TOpened opened;
    for (const std::string& name : addition.NotAdded)
        opened.Refused.push_back({name, NothingAddedReason(name)});
    opened.Added = addition.Count();
    if (!Sequence->AutoClear) {
        Sequence->Append(addition);
        if (opened.Added > 0 || CurrentKind.load() == rkNone)
            opened.Started = StartSequenceLocked(maxBlocks);
    } else if (opened.Added > 0) {
        std::string name;
        const uint8_t kind = addition.SelectCurrent(name);
        std::string reason;
        if (ProbeOpen(kind, name, maxBlocks, reason)) {
            Sequence->TakeOver(addition);
            opened.Started = StartSequenceLocked(maxBlocks);
        } else {
            opened.Refused.push_back({name, reason, IsDecoderKind(kind)});
        }
    }
    if (error) std::rethrow_exception(error);
    return opened;
}

// --- Play state ----------------------------------------------------------------------------

bool TBufferIO::IsPaused() const {
    return Ring->Pause.load() < 0;
}

bool TBufferIO::TogglePause() {
    // One read-modify-write: a pause set by the timer thread meanwhile is never lost.
    int32_t value = Ring->Pause.load();
    while (!Ring->Pause.compare_exchange_weak(value, value < 0 ? 0 : -1)) {
    }
    return value >= 0;
}

void TBufferIO::SetPaused(bool paused) {
    Ring->Pause = paused ? -1 : 0;
}

void TBufferIO::PauseForError() {
    Ring->Pause = -1;
}

void TBufferIO::StepFrames(bool keyFrame) {
    TFrameRing* ring = Ring.get();
    int limit = keyFrame ? 256 : 0;
    for (;;) {
        TickStep(ring, true);
        --limit;
        if (ring->Pause.load() >= 0 || ring->Countdown.load() <= 1) break;
        if (limit < 0) break;
    }
}

uint8_t TBufferIO::MovieKind() const {
    return CurrentKind.load();
}

TPlayState TBufferIO::State() const {
    {
        std::lock_guard lock(EngineLock);
        if (CurrentKind.load() == rkNone) return TPlayState::Idle;
    }
    return IsPaused() ? TPlayState::Paused : TPlayState::Playing;
}

bool TBufferIO::DecoderOpen() const {
    std::lock_guard lock(EngineLock);
    const TDecoderMovie* decoder = Current();
    return decoder && decoder->IsOpen();
}

uint32_t TBufferIO::PlayState() const {
    return (IsPaused() ? 1u : 0u) | (CurrentKind.load() != rkNone ? 2u : 0u);
}

// --- The sequence and the movie on screen --------------------------------------------------

int32_t TBufferIO::MovieCount() const {
    std::lock_guard lock(EngineLock);
    return Sequence->Count();
}

int32_t TBufferIO::CurrentIndex() const {
    std::lock_guard lock(EngineLock);
    return Sequence->Index;
}

bool TBufferIO::CurrentName(std::string& name) const {
    std::lock_guard lock(EngineLock);
    if (Sequence->Count() == 0) return false;
    name = Sequence->Current.Name;
    return true;
}

std::optional<TRollEntry> TBufferIO::EntryAt(int32_t position) const {
    std::lock_guard lock(EngineLock);
    if (const TRollEntry* entry = Sequence->EntryAt(position)) return *entry;
    return std::nullopt;
}

void TBufferIO::NoteShown(int32_t slot) {
    const int32_t index = Ring->Slots[slot].SequenceIndex.load();
    if (index != 0) CommandIndex_ = 0;  // a frame from after the last command is on screen
    if (index != 0 && index != ShownIndex_) {
        ShownIndex_ = index;
        PendingChanges_ |= ShownMovieChanged;
    }
    const std::shared_ptr<const std::string>& name = SlotNames_[slot];
    if (name && *name != ShownName_) {
        ShownName_ = *name;
        PendingChanges_ |= ShownMovieChanged;
    }
}

void TBufferIO::CheckChanges() {
    const uint32_t state = PlayState();
    if (state != ReportedState_) {
        ReportedState_ = state;
        PendingChanges_ |= PlayStateChanged;
    }
    const uint32_t changes = std::exchange(PendingChanges_, 0u);
    if (changes != 0 && Events_) Events_->StateChanged(changes);
}

// --- Frames --------------------------------------------------------------------------------

bool TBufferIO::GetFrame(int32_t slot, const TBitmapInfoHeader*& header, const uint8_t*& rows,
                         TRect32& area) {
    header = nullptr;
    rows = nullptr;
    area = {};
    // The decoder keeps a committed slot's picture until its release, also after it closed the
    // movie: the frames queued before a read error or a failed open are still drawn.
    if (slot < 0 || slot >= RingSlots) return false;
    const TFrameSlot& frame = Ring->Slots[slot];
    TDecoderMovie& decoder = *Decoders[DecoderOfFlags(frame.Flags.load())];
    decoder.GetFrameBits(header, rows, frame);
    decoder.GetChangedArea(area, frame);
    return header != nullptr;
}

TBufferIO::TFrameFacts TBufferIO::SlotFacts(int32_t slot, bool withSound) {
    TFrameFacts facts;
    if (slot < 0 || slot >= RingSlots) return facts;
    const TFrameSlot& frame = Ring->Slots[slot];
    const uint8_t flags = frame.Flags.load();
    facts.Movie = SlotNames_[slot];
    facts.SequenceIndex = frame.SequenceIndex.load();
    facts.FrameNumber = frame.FrameNumber;
    facts.HoldCount = frame.HoldCount;
    facts.Kind = (flags & sfAVI) ? TTickPicture::TKind::Avi : TTickPicture::TKind::Img;
    facts.PassEnd = (flags & sfMovieEnd) != 0;
    if (!withSound) return facts;
    const TWaveFormatEx* format = nullptr;
    TWaveBlock* block = nullptr;
    Decoders[DecoderOfFlags(flags)]->GetSound(format, block, frame);
    if (format) facts.Sound.Format = *format;
    if (block) {
        facts.Sound.FirstSample = block->FirstSample;
        facts.Sound.Bytes = block->Header.BufferLength;
    }
    return facts;
}

std::array<std::array<uint8_t, 3>, PanelColours> TBufferIO::ImgColours() const {
    std::lock_guard lock(EngineLock);
    TFrameSlot none;
    none.SlotIndex = -1;
    const TBitmapInfoHeader* header = nullptr;
    const uint8_t* rows = nullptr;
    Decoders[rkIMG]->GetFrameBits(header, rows, none);
    TTickPicture picture;
    if (header) TBitmapPicture::FillColours(*header, picture);
    return picture.Table;
}

bool TBufferIO::DeliverFrame(int32_t slot) {
    if (slot < 0 || slot >= RingSlots) return false;
    TFrameSlot& frame = Ring->Slots[slot];
    const uint8_t flags = frame.Flags.load();
    TDecoderMovie& decoder = *Decoders[DecoderOfFlags(flags)];
    NoteShown(slot);

    // A pass starts with frame 1; a one-frame movie's only frame is numbered as the last one, so
    // a frame that follows a pass's end or another movie's frame starts one too. The ended pass
    // is recorded before this frame's own end is noted: a frame both first and last ends a pass
    // of its own.
    const int32_t index = frame.SequenceIndex.load();
    const bool startsPass = frame.FrameNumber == 1 || LastDeliveredEnded_ ||
                            (index != 0 && index != LastDeliveredIndex_);
    LastDeliveredEnded_ = (flags & sfMovieEnd) != 0;
    LastDeliveredIndex_ = index;
    bool recorded = false;
    std::exception_ptr recordError;
    std::optional<TEndedMovie> ended;
    std::shared_ptr<const std::string> started;
    if (startsPass) {
        // Only frame 1 is stamped when taken; another first frame is stamped as it arrives here.
        const uint32_t due = frame.FrameNumber == 1 ? frame.DueTime : TimeGetTime();
        if (index != 0 && EndMovie.load() != 0) {
            recorded = true;
            ended = EndedMovie(due);
            try {
                LogBook_->Record(ended->FirstStamp, ended->NextStamp, ended->EndClock,
                                 ended->Entry ? &*ended->Entry : nullptr, ended->Position);
            } catch (...) {
                // The slot is still released below; the window reports the error afterwards.
                recordError = std::current_exception();
            }
        }
        PrevFirstTime = due;
        if (index != 0) started = SlotNames_[slot];
    }
    if (flags & sfMovieEnd) {
        EndMovie = index;
        EndClock = TimeOfDayNow();
    }

    const TWaveFormatEx* format = nullptr;
    TWaveBlock* block = nullptr;
    decoder.GetSound(format, block, frame);
    if (format) Audio->Start(Window_, format);
    if (block) Audio->Play(decoder.SoundTaken(frame));
    Audio->KeepSoundWithPictures(decoder.SoundSample(frame));
    decoder.ReleaseFrame(frame);

    SlotNames_[slot].reset();
    frame.Flags = 0;
    Ring->WindowCount.fetch_sub(1);
    if (Events_) {
        if (ended) Events_->MovieEnded(*ended);
        if (started) Events_->MovieStarted(index, *started);
    }
    if (recordError) std::rethrow_exception(recordError);
    CheckChanges();
    return recorded;
}

TEndedMovie TBufferIO::EndedMovie(uint32_t dueTime) const {
    TEndedMovie ended;
    ended.Position = EndMovie.load();
    {
        std::lock_guard lock(EngineLock);
        if (const TRollEntry* stored = Sequence->EntryAt(ended.Position)) ended.Entry = *stored;
    }
    ended.FirstStamp = PrevFirstTime;
    ended.NextStamp = dueTime;
    ended.EndClock = EndClock;
    return ended;
}

void TBufferIO::WaveBlockDone(TWaveHdr* header) {
    Audio->BlockDone(header);
}

float TBufferIO::AviMovieRate(int32_t sequenceIndex) const {
    std::lock_guard lock(EngineLock);
    const TDecoderMovie& avi = *Decoders[rkAVI];
    if (CurrentKind.load() != rkAVI || Sequence->Index != sequenceIndex || avi.MovieRate <= 0.0f)
        return 0.0f;
    return avi.MovieRate;
}

TEngineStatistics TBufferIO::Statistics() const {
    return ReadStatistics(*Ring);
}

void TBufferIO::FrameEvent() {
    {
        std::lock_guard lock(FrameWaitLock_);
        ++FrameEvents_;
    }
    FrameWait_.notify_all();
}

// The reader's state is read under the engine lock, which is never taken under FrameWaitLock_:
// the count of wake-ups seen before reading it tells whether it changed before the wait began.
TBufferIO::TFrameWait TBufferIO::WaitForFrame(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto queued = [this] { return Ring->QueueCount.load() > 0; };
    std::unique_lock lock(FrameWaitLock_);
    for (;;) {
        if (queued()) return TFrameWait::Queued;
        const uint64_t seen = FrameEvents_;
        lock.unlock();
        const bool reading = DecoderOpen();
        lock.lock();
        if (queued()) return TFrameWait::Queued;
        if (!reading) return TFrameWait::NothingToRead;
        if (!FrameWait_.wait_until(lock, deadline,
                                   [&] { return FrameEvents_ != seen || queued(); }))
            return TFrameWait::TimedOut;
    }
}

// --- Options ----------------------------------------------------------------------------------

TEngineOptions TBufferIO::Options() const {
    std::lock_guard lock(EngineLock);
    TEngineOptions options;
    options.Rate = FrameRate;
    options.Gamma = Decoders[rkIMG]->GammaCorrection;
    options.FileBuffering = Decoders[rkIMG]->FileBuffering;
    options.Backward = Backward.load();
    options.ReplaceOnOpen = Sequence->AutoClear;
    options.SoundLevel = Audio->Volume();
    return options;
}

bool TBufferIO::SetOptions(const TEngineOptions& options) {
    if (options.SoundLevel != Audio->Volume()) Audio->SetVolume(options.SoundLevel);
    TFailureScope failures(*this);
    std::lock_guard lock(EngineLock);
    // The IMG decoder's colour table follows gamma correction: its toggle rebuilds it.
    for (auto& decoder : Decoders) {
        if (decoder->GammaCorrection != options.Gamma) decoder->ToggleGamma();
        decoder->FileBuffering = options.FileBuffering;
    }
    Backward = options.Backward;
    Sequence->AutoClear = options.ReplaceOnOpen;
    if (options.Rate == FrameRate && (TimerId != 0 || CurrentKind.load() == rkNone)) return false;
    return ChangeFrameRateLocked(options.Rate);
}

bool TBufferIO::ChangeFrameRateLocked(TTickRate rate) {
    if ((rate == FrameRate && TimerId != 0) || !Ring || TickingStopped_) return false;
    if (TimerId != 0) {
        Timers_.KillEvent(TimerId);
        TimerId = 0;
    }
    FrameRate = rate;
    TFrameRing* ring = Ring.get();
    TimerId = Timers_.SetEventCountingSkips(
        static_cast<unsigned>(rate.TickMs()), [ring] { TimerProcedure(ring); },
        [ring](uint32_t skipped) { ring->SkippedTicks += skipped; });
    bool result = TimerId != 0;
    if (result) {
        RaiseProcessPriority();
    } else {
        TEngineFailure failure;
        failure.Kind = TEngineFailure::TKind::NoTimer;
        failure.Error.Reason = strings::NoMoreTimers;
        Fail(std::move(failure));
    }
    UpdateDecoderRates();
    return result;
}

void TBufferIO::UpdateDecoderRates() {
    const float rate = FrameRate.DecoderRate();
    for (auto& decoder : Decoders) {
        if (decoder) decoder->SetFrameRate(rate);
    }
}

// --- The sequence as a list the user edits ----------------------------------------------------

std::vector<TRollEntry> TBufferIO::Entries() const {
    std::lock_guard lock(EngineLock);
    std::vector<TRollEntry> entries;
    entries.reserve(static_cast<std::size_t>(Sequence->Count()));
    for (int32_t position = 1; position <= Sequence->Count(); ++position)
        entries.push_back(*Sequence->EntryAt(position));
    return entries;
}

void TBufferIO::ReorderLocked(const std::vector<int32_t>& order) {
    const int32_t count = Sequence->Count();
    std::vector<int32_t> newPosition(static_cast<std::size_t>(count) + 1, 0);
    std::vector<TRollEntry> entries;
    entries.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        entries.push_back(*Sequence->EntryAt(order[i]));
        newPosition[static_cast<std::size_t>(order[i])] = static_cast<int32_t>(i) + 1;
    }
    const auto renumber = [&](int32_t old) {
        return old > 0 && old <= count ? newPosition[static_cast<std::size_t>(old)] : 0;
    };
    // The current entry, when it goes, is followed by the next one that stays.
    int32_t index = renumber(Sequence->Index);
    if (index == 0 && Sequence->Index > 0) {
        int32_t next = 0;
        for (int32_t old = Sequence->Index + 1; old <= count && next == 0; ++old)
            next = renumber(old);
        index = next > 0 ? next - 1 : static_cast<int32_t>(entries.size());
    }
    Sequence->Clear();
    for (const TRollEntry& entry : entries)
        Sequence->AddEntry(entry.Name, entry.Kind, entry.Time, entry.Number);
    Sequence->Index = index;
    ShownIndex_ = renumber(ShownIndex_);
    CommandIndex_ = renumber(CommandIndex_);
    EndMovie = renumber(EndMovie.load());
    {
        std::lock_guard ringLock(Ring->Lock);
        for (TFrameSlot& slot : Ring->Slots) slot.SequenceIndex = renumber(slot.SequenceIndex);
    }
}

int32_t TBufferIO::RemoveEntries(const std::vector<int32_t>& positions) {
    TFailureScope failures(*this);
    std::lock_guard lock(EngineLock);
    const int32_t count = Sequence->Count();
    std::vector<bool> removed(static_cast<std::size_t>(count) + 1, false);
    for (const int32_t position : positions)
        if (position >= 1 && position <= count) removed[static_cast<std::size_t>(position)] = true;
    std::vector<int32_t> order;
    for (int32_t position = 1; position <= count; ++position)
        if (!removed[static_cast<std::size_t>(position)]) order.push_back(position);
    const int32_t gone = count - static_cast<int32_t>(order.size());
    if (gone == 0) return 0;
    const int32_t from = OnShowPosition();
    ReorderLocked(order);
    if (order.empty()) {
        Sequence->Index = 0;
        StartSequenceLocked(0);  // nothing left: the show stops
    } else {
        FollowEditLocked(from, order);
    }
    PendingChanges_ |= ShownMovieChanged;
    return gone;
}

bool TBufferIO::MoveEntry(int32_t from, int32_t to) {
    TFailureScope failures(*this);
    std::lock_guard lock(EngineLock);
    const int32_t count = Sequence->Count();
    if (from < 1 || from > count || to < 1 || to > count || from == to) return false;
    std::vector<int32_t> order;
    for (int32_t position = 1; position <= count; ++position)
        if (position != from) order.push_back(position);
    order.insert(order.begin() + (to - 1), from);
    const int32_t shown = OnShowPosition();
    ReorderLocked(order);
    FollowEditLocked(shown, order);
    PendingChanges_ |= ShownMovieChanged;
    return true;
}

bool TBufferIO::PlayEntry(int32_t position) {
    TFailureScope failures(*this);
    std::lock_guard lock(EngineLock);
    if (position < 1 || position > Sequence->Count()) return false;
    Sequence->Index = position;
    return StartSequenceLocked(0);
}

// --- Ending ------------------------------------------------------------------------------------

void TBufferIO::StopTicking() {
    std::lock_guard lock(EngineLock);
    TickingStopped_ = true;
    if (TimerId == 0) return;
    Timers_.KillEvent(TimerId);  // waits for a tick that runs
    TimerId = 0;
}

// --- Edits that reach the screen --------------------------------------------------------------

int32_t TBufferIO::OnShowPosition() const {
    return CommandIndex_ > 0 ? CommandIndex_ : ShownIndex_;
}

// After the list was edited (order: the old positions in their new order), what is on screen and
// queued follows the list at once, as a user's command would: a movie on screen that was removed
// gives way to the entry that followed it (preceded it, playing backward); otherwise the movie on
// screen plays on and the frames queued after it, read from the entry that followed it before the
// edit, are cut, so that the reader goes on from the entry that follows it now.
void TBufferIO::FollowEditLocked(int32_t shown, const std::vector<int32_t>& order) {
    if (shown <= 0 || order.empty()) return;
    const auto place = std::find(order.begin(), order.end(), shown);
    const auto count = static_cast<int32_t>(order.size());
    if (place == order.end()) {
        // The first entry that stays after (before) the removed one, round the list.
        int32_t next = 0;
        if (!Backward.load()) {
            for (int32_t i = 0; i < count && next == 0; ++i)
                if (order[static_cast<std::size_t>(i)] > shown) next = i + 1;
            if (next == 0) next = 1;
        } else {
            for (int32_t i = count - 1; i >= 0 && next == 0; --i)
                if (order[static_cast<std::size_t>(i)] < shown) next = i + 1;
            if (next == 0) next = count;
        }
        Sequence->Index = next;
        StartSequenceLocked(0);
        return;
    }
    const auto now = static_cast<int32_t>(place - order.begin()) + 1;
    if (CurrentKind.load() == rkNone) return;
    // The reader still on the movie on screen, in the same pass: nothing of another entry is
    // queued yet. Once it has gone round the list and back, frames of other entries stand in
    // the queue and are cut like any others.
    if (Sequence->Index == now && QueueHoldsOnly(now)) return;
    CutQueueAfter(now);
    Sequence->Index = now;
    std::string name;
    Sequence->SelectCurrent(name);
    if (StepMovieLocked(Backward.load())) {
        ClearSequenceIndexes(now);
        CommandCount_.fetch_add(1);
    }
    WakeReader();
}

// Every frame in the play queue belongs to the movie at position keep.
bool TBufferIO::QueueHoldsOnly(int32_t keep) const {
    TFrameRing& ring = *Ring;
    std::lock_guard lock(ring.Lock);
    int32_t at = ring.QueueHead.load();
    for (int32_t n = ring.QueueCount.load(); n > 0; --n, at = at == RingSlots - 1 ? 0 : at + 1)
        if (const int32_t slot = ring.Queue[at];
            slot >= 0 && ring.Slots[slot].SequenceIndex.load() != keep)
            return false;
    return true;
}

// Keeps the queued frames of the movie at position keep that stand first in the queue, and takes
// every frame after them out of the queue (the hold of the frame on show is kept).
void TBufferIO::CutQueueAfter(int32_t keep) {
    TFrameRing& ring = *Ring;
    while (ring.Busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    std::array<int32_t, RingSlots> cut{};
    int32_t count = 0;
    {
        std::lock_guard lock(ring.Lock);
        const auto next = [](int32_t at) { return at == RingSlots - 1 ? 0 : at + 1; };
        const int32_t queued = ring.QueueCount.load();
        int32_t at = ring.QueueHead.load();
        int32_t kept = 0;
        while (kept < queued && ring.Queue[at] >= 0 &&
               ring.Slots[ring.Queue[at]].SequenceIndex.load() == keep) {
            ++kept;
            at = next(at);
        }
        ring.QueueTail = at;
        for (int32_t n = kept; n < queued; ++n, at = next(at)) {
            if (const int32_t slot = ring.Queue[at]; slot >= 0) {
                cut[count++] = slot;
                const int32_t hold = ring.Slots[slot].HoldCount;
                int32_t ticks = ring.QueuedTicks.load();
                while (!ring.QueuedTicks.compare_exchange_weak(ticks, std::max(0, ticks - hold))) {
                }
            }
            ring.Queue[at] = -1;
        }
        ring.QueueCount = kept;
    }
    for (int32_t i = 0; i < count; ++i) {
        TFrameSlot& slot = ring.Slots[cut[i]];
        Decoders[DecoderOfFlags(slot.Flags.load())]->ReleaseFrame(slot);
        SlotNames_[cut[i]].reset();
        slot.Flags = 0;
    }
    ring.Busy.clear(std::memory_order_release);
}

// The slots that are not of the movie at position keep no longer name a position (their movies
// were cut); those of keep go on naming it.
void TBufferIO::ClearSequenceIndexes(int32_t keep) {
    for (TFrameSlot& slot : Ring->Slots)
        if (slot.SequenceIndex.load() != keep) slot.SequenceIndex = 0;
}

// --- Stepping a whole frame -------------------------------------------------------------------

namespace {

// Lowers an atomic counter by up to n, never below 0, in one read-modify-write.
void LowerBy(std::atomic<int32_t>& counter, int32_t n) {
    int32_t value = counter.load();
    while (!counter.compare_exchange_weak(value, value - std::min(value, n))) {
    }
}

}  // namespace

void TBufferIO::StepWholeFrame() {
    TFrameRing& ring = *Ring;
    while (ring.Busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    // The rest of the hold of the frame on show, but for the tick that takes the next frame: the
    // tick sums run down by the same ticks, as if they had passed.
    const int32_t rest = ring.Countdown.load() - 1;
    if (rest > 0) {
        ring.Countdown.fetch_sub(rest);
        const int32_t shown = std::min(rest, ring.ShownTicks.load());
        LowerBy(ring.ShownTicks, shown);
        LowerBy(ring.QueuedTicks, shown);
    }
    ring.Busy.clear(std::memory_order_release);
    TickStep(&ring, true);
}

// --- Seeking ---------------------------------------------------------------------------------

bool TBufferIO::SeekFrame(int32_t frame) {
    bool started = false;
    {
        TFailureScope failures(*this);
        std::lock_guard lock(EngineLock);
        const int32_t position = OnShowPosition();
        if (position <= 0 || position > Sequence->Count()) return false;
        Sequence->Index = position;
        started = StartSequenceLocked(0);
        if (started && frame > 1) {
            TDecoderMovie& decoder = *Current();
            decoder.SkipFrames(frame - 1);
            if (std::optional<TDecodeError> error = decoder.TakeError())
                FailMovie(*error, CurrentKind.load());
        }
    }
    // Paused, no tick takes the frame: it is stepped onto the screen once the reader has it.
    if (started && IsPaused() &&
        WaitForFrame(std::chrono::milliseconds(SeekWaitMs)) == TFrameWait::Queued)
        TickStep(Ring.get(), true);
    return started;
}

void TBufferIO::SetSoundLevel(double level) {
    Audio->SetVolume(level);
}

double TBufferIO::SoundLevel() const {
    return Audio->Volume();
}

}  // namespace torvane
