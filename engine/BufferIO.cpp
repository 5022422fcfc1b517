#include "engine/BufferIO.h"

#include <sys/resource.h>

#include <chrono>
#include <exception>
#include <optional>

#include "decoders/DecoderAVI.h"
#include "decoders/DecoderIMG.h"
#include "engine/AudioPlayWave.h"
#include "logs/LogBook.h"
#include "platform/BoxDeferral.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "platform/audio/WaveDevice.h"
#include "resources/StringTable.h"
#include "sequence/RollsOrderLFN.h"

namespace torvane {
namespace {

constexpr int32_t QueuedTicksForReadAhead = 22;  // 0.44 s at 50 ticks per second
constexpr int32_t WindowSlotLimit = 24;
constexpr int FirstBlockSlots = 25;   // slots 10..34
constexpr int SecondBlockSlots = 10;  // slots 0..9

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

    FrameBlocks_[0].assign(FirstBlockSlots * FramePixels, 0);
    FrameBlocks_[1].assign(SecondBlockSlots * FramePixels, 0);
    for (int i = 0; i < RingSlots; ++i) {
        Ring->Slots[i].PixelBuffer =
            i >= SecondBlockSlots ? FrameBlocks_[0].data() + (i - SecondBlockSlots) * FramePixels
                                  : FrameBlocks_[1].data() + i * FramePixels;
    }

    LogBook = std::make_unique<TLogBook>();
    Sequence = std::make_unique<TRollsOrderLFN>();
    Sequence->LogBook = LogBook.get();
    Audio = audio ? std::move(audio) : std::make_unique<TAudioPlayWave>();

    const float engineRate = 1000.0f / static_cast<float>(TickPeriod);
    Decoders[rkIMG] = std::make_unique<TDecoderIMG>(engineRate);
    Decoders[rkAVI] = std::make_unique<TDecoderAVI>(engineRate);

    Reader_ = std::thread([this] { Execute(); });
}

TBufferIO::~TBufferIO() {
    {
        std::lock_guard lock(SleepLock_);
        Stop_ = true;
    }
    WakeReader_.notify_all();
    if (TimerId != 0) {
        Timers_.KillEvent(TimerId);
        TimerId = 0;
    }
    if (Reader_.joinable()) Reader_.join();
    // Members go in reverse order of declaration; the decoders close their movies first.
    Decoders[rkAVI].reset();
    Decoders[rkIMG].reset();
    Sequence.reset();
}

// The reader loop. An exception inside an iteration ends the thread; the timer keeps ticking and
// counts misses.
void TBufferIO::Execute() {
    try {
        while (!Stop_.load()) {
            bool progress;
            {
                TBoxDeferral boxes;  // a decoder's error box is shown after the lock is released
                std::lock_guard lock(EngineLock);
                progress = FillStep();
            }
            if (!progress) SleepIdle();
        }
    } catch (...) {
    }
}

void TBufferIO::SleepIdle() {
    std::unique_lock lock(SleepLock_);
    WakeReader_.wait_for(lock, std::chrono::milliseconds(IdleSleepMs),
                         [this] { return Stop_.load(); });
}

bool TBufferIO::FillStep() {
    TDecoderMovie* decoder = Current();
    if (!decoder) return false;
    bool progress = true;
    if (!decoder->ReadAhead() || Ring->QueuedTicks.load() < QueuedTicksForReadAhead)
        progress = !FillOnce();
    // A decoder that reported an error while playing has closed its movie: nothing more can
    // come of it, so the engine goes idle instead of asking it for frames without pause.
    if (TDecoderMovie* current = Current(); current && !current->IsOpen()) {
        CloseCurrent();
        return false;
    }
    return progress || Ring->QueueCount.load() < RingSlots;
}

bool TBufferIO::FillOnce() {
    if (Ring->WindowCount.load() >= WindowSlotLimit) return false;
    TDecoderMovie* decoder = Current();
    if (decoder) {
        const bool ready = decoder->FramePrepared || decoder->PrepareFrame(0);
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
        ring.QueuedTicks.fetch_add(slot.HoldCount);
        ring.Queue[tail] = i;
        ring.QueueCount.fetch_add(1);
        ring.QueueTail = tail == RingSlots - 1 ? 0 : tail + 1;
        return result;
    }
    return false;
}

void TBufferIO::CloseCurrent() {
    if (TDecoderMovie* decoder = Current()) decoder->Close();
    CurrentKind = rkNone;
}

TDecoderMovie* TBufferIO::Current() const {
    const uint8_t kind = CurrentKind.load();
    return IsDecoderKind(kind) ? Decoders[kind].get() : nullptr;
}

void TBufferIO::ClearSequenceIndexes() {
    for (TFrameSlot& slot : Ring->Slots) slot.SequenceIndex = 0;
}

bool TBufferIO::StartSequence(int32_t maxBlocks) {
    TBoxDeferral boxes;
    std::lock_guard lock(EngineLock);
    ClearSequenceIndexes();
    CloseCurrent();
    std::string name;
    const uint8_t kind = Sequence->SelectCurrent(name);
    if (!IsDecoderKind(kind)) return false;
    if (!Decoders[kind]->Open(name, maxBlocks)) {
        CurrentKind = rkNone;
        return false;
    }
    CurrentKind = kind;
    ChangeFrameRateLocked(FrameRate);
    EndMovie = 0;
    return true;
}

bool TBufferIO::StepMovie(bool backward) {
    TBoxDeferral boxes;
    std::lock_guard lock(EngineLock);
    return StepMovieLocked(backward);
}

bool TBufferIO::StepMovieLocked(bool backward) {
    if (CurrentKind.load() == rkNone) return false;
    std::string name;
    const uint8_t kind = backward ? Sequence->MovePrevious(name) : Sequence->MoveNext(name);
    if (kind == rkNone || Sequence->SameEntry) return false;
    // CurrentKind changes once, after the next movie is open: other threads never see the change
    // of movie as a moment of idleness (frames still queued keep being drawn meanwhile).
    Current()->Close();
    bool result = false;
    uint8_t now = rkNone;
    const uint8_t next = Sequence->Current.Kind;
    if (IsDecoderKind(next) && Decoders[next]->Open(Sequence->Current.Name, 0)) {
        now = next;
        result = true;
    }
    CurrentKind = now;
    Ring->MissCount = 0;
    return result;
}

bool TBufferIO::GetFrame(int32_t slot, const TBitmapInfoHeader*& header, const uint8_t*& rows,
                         TRect32& area) {
    header = nullptr;
    rows = nullptr;
    area = {};
    if (CurrentKind.load() == rkNone || slot < 0 || slot >= RingSlots) return false;
    const TFrameSlot& frame = Ring->Slots[slot];
    TDecoderMovie& decoder = *Decoders[DecoderOfFlags(frame.Flags.load())];
    decoder.GetFrameBits(header, rows, frame);
    decoder.GetChangedArea(area, frame);
    return header != nullptr;
}

bool TBufferIO::DeliverFrame(int32_t slot) {
    if (slot < 0 || slot >= RingSlots) return false;
    TFrameSlot& frame = Ring->Slots[slot];
    const uint8_t flags = frame.Flags.load();
    TDecoderMovie& decoder = *Decoders[DecoderOfFlags(flags)];

    if (flags & sfMovieEnd) {
        EndMovie = frame.SequenceIndex.load();
        EndClock = TimeOfDayNow();
    }
    bool recorded = false;
    std::exception_ptr recordError;
    if (frame.FrameNumber == 1) {
        if (frame.SequenceIndex.load() != 0 && EndMovie.load() != 0) {
            recorded = true;
            try {
                RecordEndedMovie(frame.DueTime);
            } catch (...) {
                // The slot is still released below; the window reports the error afterwards.
                recordError = std::current_exception();
            }
        }
        PrevFirstTime = frame.DueTime;
    }

    const TWaveFormatEx* format = nullptr;
    TWaveBlock* block = nullptr;
    decoder.GetSound(format, block, frame);
    if (format) Audio->Start(Window_, format);
    if (block) Audio->Play(decoder.SoundTaken(frame));
    Audio->KeepSoundWithPictures(decoder.SoundSample(frame));
    decoder.ReleaseFrame(frame);

    frame.Flags = 0;
    Ring->WindowCount.fetch_sub(1);
    if (recordError) std::rethrow_exception(recordError);
    return recorded;
}

void TBufferIO::RecordEndedMovie(uint32_t dueTime) {
    const int32_t position = EndMovie.load();
    std::optional<TRollEntry> entry;
    {
        std::lock_guard lock(EngineLock);
        if (const TRollEntry* stored = Sequence->EntryAt(position)) entry = *stored;
    }
    LogBook->Record(PrevFirstTime, dueTime, EndClock, entry ? &*entry : nullptr, position);
}

bool TBufferIO::ChangeFrameRate(int32_t rate) {
    TBoxDeferral boxes;
    std::lock_guard lock(EngineLock);
    return ChangeFrameRateLocked(rate);
}

bool TBufferIO::ChangeFrameRateLocked(int32_t rate) {
    if ((rate == FrameRate && TimerId != 0) || !Ring || rate <= 0) return false;
    if (TimerId != 0) {
        Timers_.KillEvent(TimerId);
        TimerId = 0;
    }
    FrameRate = rate;
    TickPeriod = 1000 / rate;
    TFrameRing* ring = Ring.get();
    TimerId = TickPeriod > 0 ? Timers_.SetEvent(TickPeriod, [ring] { TimerProcedure(ring); }) : 0;
    bool result = TimerId != 0;
    if (result) {
        RaiseProcessPriority();
    } else {
        ShowBox(strings::NoMoreTimers, strings::SystemError, MB_OK | MB_ICONEXCLAMATION);
    }
    UpdateDecoderRates();
    return result;
}

void TBufferIO::UpdateDecoderRates() {
    const float rate = 1000.0f / static_cast<float>(TickPeriod);
    for (auto& decoder : Decoders) {
        if (decoder) decoder->SetFrameRate(rate);
    }
}

bool TBufferIO::ToggleGammaCorrection() {
    std::lock_guard lock(EngineLock);
    bool on = false;
    for (auto& decoder : Decoders) {
        if (decoder && decoder->ToggleGamma()) on = true;
    }
    return on;
}

bool TBufferIO::ToggleFileBuffering() {
    std::lock_guard lock(EngineLock);
    bool on = false;
    for (auto& decoder : Decoders) {
        if (!decoder) continue;
        decoder->FileBuffering = !decoder->FileBuffering;
        if (decoder->FileBuffering) on = true;
    }
    return on;
}

}  // namespace torvane
