#pragma once
// TBufferIO, the playback engine: owns the frame ring, the movie sequence, the logbook, the wave
// output and one decoder of each kind, runs the reader thread that keeps the ring filled, and
// starts the periodic timer that drives the tick step.
//
// The window talks to the engine only through the operations below, one per request; each takes
// the engine lock itself where it needs it. Changes of the movie on screen and of the play state
// come out through the events.
//
// Threads:
// - reader thread: Execute and everything it calls (FillStep, FillOnce, CommitPending, the step
//   to the next movie at the end of a pass);
// - timer thread: the tick step, OnTake and the picture listeners;
// - window thread: every other public operation and the destructor, unless its comment says
//   "any thread".
// Locks: EngineLock is taken by each reader iteration and by the window thread's movie operations
// and every use of the sequence.
// Failures: the engine shows nothing. A failure met inside an operation (a movie that does not
// open, a timer that does not start) is kept and told to the events (engine/EngineEvents.h) by the
// same thread right after the engine lock is released, before the operation returns; one the
// reader meets is posted to the window (WM_ENGINEFAILED) and told when the window thread hands
// the message back (DeliverFailures), while the reader goes on. Lock order: EngineLock before
// Ring.Lock; the lock of WaitForFrame's wake-ups is taken last and never held while another is
// taken.
//
// Every driver of the engine (the window, the export, the headless tools) handles its messages
// with TEngineMessages (engine/EngineMessages.h): deliver each WM_FRAMEREADY (DeliverFrame), hand
// back MM_WOM_DONE (WaveBlockDone).

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/Panel.h"
#include "common/RollEntry.h"
#include "common/TickPicture.h"
#include "common/WaveTypes.h"
#include "decoders/DecoderMovie.h"
#include "engine/EngineEvents.h"
#include "engine/EngineFailure.h"
#include "engine/EngineOptions.h"
#include "engine/EngineStatistics.h"
#include "engine/EngineTypes.h"
#include "engine/FrameRing.h"
#include "platform/MessagePoster.h"
#include "platform/TimerService.h"

namespace torvane {

class TRollsOrderLFN;
class TLogBook;
class TAudioPlayWave;
class TEngineEvents;

class TBufferIO {
  public:
    // What changed (bits), as TEngineEvents::StateChanged tells it.
    static constexpr uint32_t ShownMovieChanged = 1;  // another movie's frame is on screen
    static constexpr uint32_t PlayStateChanged = 2;   // paused, playing or idle

    using TFrameFacts = torvane::TFrameFacts;
    using TSlotSound = torvane::TSlotSound;
    using TRefusedName = torvane::TRefusedName;
    using TOpened = torvane::TOpened;
    using TFrameWait = torvane::TFrameWait;

    // window receives the tick's messages and the wave output's MM_WOM_DONE; timers starts the
    // periodic timer. Both must outlive the engine. audio: the wave output to own (null: one
    // without a device; every movie plays silently).
    TBufferIO(TMessagePoster* window, TTimerService& timers,
              std::unique_ptr<TAudioPlayWave> audio = nullptr);
    ~TBufferIO();
    TBufferIO(const TBufferIO&) = delete;
    TBufferIO& operator=(const TBufferIO&) = delete;

    // --- Set up once, before the first movie starts ---
    // Called on the timer thread (or a manual step's) with each frame the tick takes, before it
    // is announced and before the picture event; Sound is not filled.
    using TTakeListener = std::function<void(const TFrameFacts& frame)>;
    void SetOnTake(TTakeListener onTake);
    // Where failures, pictures, changes and movie starts and ends go (null: failures to the
    // diagnostic output, nothing else); it must outlive the engine.
    void SetEvents(TEngineEvents* events);
    // WM_ENGINEFAILED: tells the events the failures the reader has met. Window thread.
    void DeliverFailures();

    // --- Movies (window thread; each selects and starts under one hold of the engine lock) ---
    // A movie the user's command opens (all of these but the end of a movie in ordinary play)
    // cuts the frames queued before it and the hold of the frame on show: its first frame is
    // taken on the tick after it is decoded, whatever the holds of the frames it replaces. The
    // step commands go on from it at once (each command is one step, however fast they come);
    // ShownIndex and ShownName follow when its first frame is delivered.
    //
    // Opens the sequence's current movie again, from its first frame; maxBlocks 1..255 limits an
    // IMG movie's blocks (0: all). True when it plays.
    bool StartSequence(int32_t maxBlocks);
    // The movie at sequence position 1.
    bool StartFirstMovie();
    // The movie on screen again from its first frame (the current movie when nothing is shown).
    bool RestartShownMovie();
    // The next (previous) movie after the one on screen; the movie left is not logged. False
    // when there is none to move to (a single movie, or nothing open).
    bool StepMovie(bool backward);
    // Adds the names of an open-dialog buffer (sequence/RollsOrder.h: AddNames) or of a drop and
    // starts the current movie. With Replace on open on, the names are expanded apart and replace
    // the sequence only when they added entries and the first movie to play opens; otherwise the
    // sequence and the movie playing stay as they were (the decoder's box reports a movie that
    // does not open, Refused names it). With Replace on open off, the entries are appended and
    // the movie at the current position starts again when any was added. A list read error
    // (TIOError) ends the adding; what was added until then is taken as above, then the error is
    // thrown on.
    TOpened OpenNames(std::string_view buffer, unsigned fileOffset, int32_t maxBlocks);
    TOpened OpenDropped(const std::vector<std::string>& names);
    // The same in two steps, so that the names can be expanded on another thread (patterns over
    // large folders and long lists take time) while the window keeps working: NewAddition gives
    // a sequence of the engine's limits and options to expand the names into (its AddNames or
    // AddDropped, on any one thread, with Cancel and Progress as the caller likes); TakeAddition
    // then takes it as OpenNames does, with the error that ended the expansion (thrown on after
    // the taking). Both on the window thread.
    // listSources: the list-source records the addition gave its OnListSource (depth, name);
    // they go to the logbook first.
    std::unique_ptr<TRollsOrderLFN> NewAddition() const;
    TOpened TakeAddition(TRollsOrderLFN& addition, std::exception_ptr error, int32_t maxBlocks,
                         const std::vector<std::pair<int32_t, std::string>>& listSources = {});
    // Adding only, without starting; the number of entries added.
    int32_t AddDropped(const std::vector<std::string>& names);

    // --- Play state ---
    bool IsPaused() const;  // any thread
    // Flips pause and play in one atomic step; true when now paused.
    bool TogglePause();
    void SetPaused(bool paused);
    // Pauses after a drawing error; any thread.
    void PauseForError();
    // The next-frame (keyFrame false) and next-key-frame commands: manual tick steps.
    void StepFrames(bool keyFrame);
    // 0 IMG, 1 AVI, 4 none: the kind of the movie the reader is on. Any thread.
    uint8_t MovieKind() const;
    // Idle (no movie open, read under the engine lock), Playing or Paused.
    TPlayState State() const;
    // The reader's decoder has a movie open: false once a read error has closed it (read under
    // the engine lock), so a caller waiting for frames learns of the error at once.
    bool DecoderOpen() const;

    // --- Options (window thread) ---
    TEngineOptions Options() const;
    // Sets every option to the value given, each from either state. A rate other than the one
    // the tick timer runs at restarts the timer at it and paces the decoders by it; so does any
    // rate when a movie is open and its timer did not start. Gamma correction and file buffering
    // are set on both decoders alike. True when the timer was started anew; false when it was
    // left as it was or could not be started (the failure has been told to the events).
    bool SetOptions(const TEngineOptions& options);

    // The logbook the engine writes its movie records and the sequence its list sources to;
    // logging is switched on and off there (TLogBook::SetLogging). Window thread, as every use
    // of the logbook; it lives as long as the engine.
    TLogBook& LogBook() { return *LogBook_; }
    const TLogBook& LogBook() const { return *LogBook_; }

    // --- The sequence and the movie on screen ---
    int32_t MovieCount() const;
    // The position the reader is on (1-based; 0 none) and that entry's name.
    int32_t CurrentIndex() const;
    bool CurrentName(std::string& name) const;
    std::optional<TRollEntry> EntryAt(int32_t position) const;
    // The movie whose frame was delivered last: its position (0: unknown, for instance a frame
    // from before a restart) and its full name (empty: nothing shown yet).
    int32_t ShownIndex() const { return ShownIndex_; }
    const std::string& ShownName() const { return ShownName_; }

    // --- Frames ---
    // The colours the IMG decoder shows its colour codes in now (they change with gamma
    // correction; the codes do not). Window thread.
    std::array<std::array<uint8_t, 3>, PanelColours> ImgColours() const;
    // After the window has shown a slot: logbook record, sound hand-over (kept with the picture),
    // release, and the events when another movie is on screen. True when a logbook record
    // was written. May throw the logbook's I/O error (the window reports it); the slot is released
    // first.
    bool DeliverFrame(int32_t slot);
    // MM_WOM_DONE: the wave device has finished the block.
    void WaveBlockDone(TWaveHdr* header);
    // The wave output, for reading its counters.
    const TAudioPlayWave& WaveOutput() const { return *Audio; }
    // The frame rate of the AVI movie at the sequence position while the reader is still on it;
    // 0 otherwise.
    float AviMovieRate(int32_t sequenceIndex) const;

    // A snapshot of the ring's counters; any thread.
    TEngineStatistics Statistics() const;

    // Waits until the reader has queued a frame or has nothing more to read, at most timeout. The
    // reader wakes the wait when it queues a frame and when its movie closes or fails. Any thread
    // but the reader's, without the engine lock; blocks.
    TFrameWait WaitForFrame(std::chrono::milliseconds timeout);

    // How long the reader sleeps when it has nothing to do (ms).
    static constexpr int32_t IdleSleepMs = 20;

  private:
    friend class TEngineMessages;  // reads the facts of the slot it delivers

    void Execute();
    void RunReader();
    void PostReaderFailures();
    void Fail(TEngineFailure failure);
    void FailMovie(const TDecodeError& error, uint8_t kind);
    std::vector<TEngineFailure> TakeOwnFailures();
    void Tell(const std::vector<TEngineFailure>& failures);
    // Declared before an operation takes the engine lock: when it ends, after the lock is
    // released, the failures the operation met go to the events.
    class TFailureScope {
      public:
        explicit TFailureScope(TBufferIO& engine) : Engine_(engine) {}
        ~TFailureScope();
        TFailureScope(const TFailureScope&) = delete;
        TFailureScope& operator=(const TFailureScope&) = delete;

      private:
        TBufferIO& Engine_;
    };
    void ReportReaderFailure(const char* what);
    bool FillStep();
    bool FillOnce();
    bool CommitPending();
    void CloseCurrent();
    bool StartSequenceLocked(int32_t maxBlocks);
    bool StepMovieLocked(bool backward);
    bool OpenNextReadable(bool backward);
    void CutToCurrent();
    void CutQueue();
    void WakeReader();
    template <typename Add>
    TOpened OpenAddition(const Add& add, int32_t maxBlocks);
    TOpened TakeAdditionLocked(TRollsOrderLFN& addition, std::exception_ptr error,
                               int32_t maxBlocks);
    bool ProbeOpen(uint8_t kind, const std::string& name, int32_t maxBlocks, std::string& reason);
    bool ChangeFrameRateLocked(TTickRate rate);
    TEndedMovie EndedMovie(uint32_t dueTime) const;
    void TakeSlot(int32_t slot);
    static int32_t DecoderOfFlags(uint8_t flags) { return (flags & sfAVI) ? 1 : 0; }
    // The slot's picture; false when there is none. By the slot's owner; the pointers stay
    // valid until the slot is delivered.
    bool GetFrame(int32_t slot, const TBitmapInfoHeader*& header, const uint8_t*& rows,
                  TRect32& area);
    // What the slot holds, while the caller owns it (the taker, or the window between
    // WM_FRAMEREADY and DeliverFrame); with the sound DeliverFrame will hand on when asked.
    TFrameFacts SlotFacts(int32_t slot, bool withSound);
    void NoteShown(int32_t slot);
    void SleepIdle();
    void FrameEvent();
    void ClearSequenceIndexes();
    void UpdateDecoderRates();
    TDecoderMovie* Current() const;
    bool OpenCurrent(uint8_t kind, const std::string& name, int32_t maxBlocks);
    uint32_t PlayState() const;

    std::unique_ptr<TFrameRing> Ring;  // written once at creation
    // Set up before the first movie; called by the taker (see TakeSlot).
    TTakeListener OnTake_;
    // The taker's: the picture handed to the listeners, and the tick count it is due at.
    TTickPicture Picture_;
    uint64_t DueTick_ = 0;
    uint16_t LastTickCount_ = 0;
    std::unique_ptr<TRollsOrderLFN> Sequence;                // guarded by EngineLock
    std::array<std::unique_ptr<TDecoderMovie>, 2> Decoders;  // movie state guarded by EngineLock
    std::unique_ptr<TLogBook> LogBook_;                      // window thread
    std::unique_ptr<TAudioPlayWave> Audio;                   // window thread
    uint32_t PrevFirstTime = 0;                              // window thread
    double EndClock = 0.0;                                   // window thread
    bool LastDeliveredEnded_ = false;  // window thread: the frame delivered last ended a pass
    int32_t LastDeliveredIndex_ = 0;   // window thread: the sequence index of that frame
    std::atomic<int32_t> EndMovie{0};  // window thread; cleared by StartSequence
    std::atomic<uint8_t> CurrentKind{rkNone};  // written under EngineLock; read anywhere
    std::atomic<bool> Backward{false};
    uint32_t TimerId = 0;                       // guarded by EngineLock
    TTickRate FrameRate = TTickRate::Rate50();  // guarded by EngineLock

    // The name of each slot's movie, set with the commit; follows the slot's owner.
    std::array<std::shared_ptr<const std::string>, RingSlots> SlotNames_;
    std::shared_ptr<const std::string> OpenName_;  // guarded by EngineLock: the open movie's name

    // Window thread: the movie on screen and what the events was told last.
    int32_t ShownIndex_ = 0;
    std::string ShownName_;
    // The position a user's command opened, until a frame from after it is delivered; 0: none.
    int32_t CommandIndex_ = 0;
    uint32_t ReportedState_ = 0;
    uint32_t PendingChanges_ = 0;

    TMessagePoster* Window_;
    TTimerService& Timers_;
    mutable std::mutex EngineLock;
    std::vector<uint8_t> FrameBlocks_[2];  // the slots' pixel buffers: 25 and 10 frames
    std::atomic<bool> Stop_{false};
    std::atomic<bool> Nudged_{false};  // ends the reader's idle sleep early
    // Raised by each movie a user's command opens; the reader then reports anew.
    std::atomic<uint32_t> CommandCount_{0};
    // Reader thread: the failures it has reported since the last user's command. A movie that
    // cannot be read is passed over on every round through the sequence, but reported once.
    std::vector<TEngineFailure> ReaderReported_;
    // Failures not yet told: those met inside an operation, by the thread that met them, and
    // those the reader posted to the window. The lock is taken last and never held while
    // another is taken or an event is told.
    struct TPendingFailure {
        std::thread::id Thread;
        TEngineFailure Failure;
    };
    std::mutex FailuresLock_;
    std::vector<TPendingFailure> Pending_;  // guarded by FailuresLock_
    std::vector<TEngineFailure> Posted_;    // guarded by FailuresLock_
    TEngineEvents* Events_ = nullptr;       // set before the first movie
    uint32_t ReaderCommandCount_ = 0;
    std::mutex SleepLock_;
    std::condition_variable WakeReader_;  // ends an idle sleep early (destruction, a new movie)
    // Wakes WaitForFrame: the reader queued a frame, or its movie closed or failed. The lock is
    // the innermost of the engine's (taken last, under EngineLock and Ring.Lock).
    std::mutex FrameWaitLock_;
    std::condition_variable FrameWait_;
    uint64_t FrameEvents_ = 0;  // guarded by FrameWaitLock_; counts the wake-ups
    std::thread Reader_;

  public:
    // --- The sequence as a list the user edits (window thread; each takes the engine lock) ---
    // A copy of every entry, in order (position k at index k - 1).
    std::vector<TRollEntry> Entries() const;
    // Edits reach the screen at once, as the user's commands do (the queue is cut): a movie on
    // screen that is removed gives way to the entry that followed it; when the movie on screen
    // stays, the frames queued after it are read again from the entry that now follows it.
    //
    // Removes the entries at the given positions (1-based; others are passed over). Removing
    // every entry stops the show. The number of entries removed.
    int32_t RemoveEntries(const std::vector<int32_t>& positions);
    // Moves the entry at position from so that it stands at position to (both 1..count); the
    // movie on screen keeps its entry. False when nothing moved.
    bool MoveEntry(int32_t from, int32_t to);
    // Starts the entry at a position from its first frame. True when it plays.
    bool PlayEntry(int32_t position);

    // The next-frame command while paused: the rest of the hold of the frame on show passes at
    // once and the next frame is taken, so each press shows the movie's next frame. Window
    // thread.
    void StepWholeFrame();

    // --- Ending (window thread) ---
    // Stops the tick for good and returns once a tick that was running has returned: from then
    // on OnTake is not called again, so the host may free what OnTake uses (its window, its
    // drawing surface, its panel output) before the engine. Later frame rate changes no longer
    // start the timer.
    void StopTicking();

  private:
    bool TickingStopped_ = false;  // guarded by EngineLock

    // The position of the movie on screen, or of the one a command opened while its first frame
    // is still to come; 0: none. Window thread.
    int32_t OnShowPosition() const;
    void FollowEditLocked(int32_t shown, const std::vector<int32_t>& order);
    void CutQueueAfter(int32_t keep);
    bool QueueHoldsOnly(int32_t keep) const;
    void ClearSequenceIndexes(int32_t keep);

    // Replaces the sequence's entries by those of the old positions in order (0: none), and
    // renumbers every position the engine keeps (current, on screen, queued frames, ended movie).
    void ReorderLocked(const std::vector<int32_t>& order);

  public:
    // --- Seeking (window thread; takes the engine lock) ---
    // Puts frame `frame` (1-based) of the movie on screen on screen, or of the movie a command
    // opened while its first frame is still to come: the movie opens again, the frames before
    // the one asked for are passed over (an IMG movie's are decoded, an AVI movie's are skipped
    // by its decoder), and the queue and the hold on show are cut as by the other movie
    // commands, so the frame is taken on the tick after it is read; its sound follows from there.
    // Paused, the frame is taken at once: the call waits up to SeekWaitMs for the reader to
    // queue it. A frame past the movie's last starts it again from its first. False when nothing
    // is on screen or the movie no longer opens (its box has been shown).
    bool SeekFrame(int32_t frame);
    static constexpr int32_t SeekWaitMs = 300;
    // The level of the sound, 0..1, kept for the run (TAudioPlayWave::SetVolume); window thread.
    void SetSoundLevel(double level);
    double SoundLevel() const;
    // Compares the movie on screen and the play state with what the events were told last, and
    // tells them what changed. Window thread.
    void CheckChanges();
};

}  // namespace torvane
