#pragma once
// TEngine: the playback engine as its host (the show) drives it. It owns the engine proper (the
// frame ring, the reader thread, the decoders, the movie sequence, the logbook and the wave
// output) and the handling of the engine's window messages; everything it tells comes out
// through one TEngineEvents (engine/EngineEvents.h).
//
// Threads: every operation on the show's thread (the thread that created the engine and handles
// its messages) unless its comment says otherwise; the engine runs its reader on a thread of its
// own and takes its frames on the timer's thread. Operations that change what is on show tell
// the events what changed (StateChanged) before they return.
// Blocking: Seek, when paused, waits a moment for the reader (TBufferIO::SeekWaitMs); WaitForFrame
// waits as long as it is told; everything else only takes the engine's locks.
// Ownership: the poster, the timer service and the events belong to the host and outlive the
// engine; the engine owns the wave output it is given.

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Panel.h"
#include "common/RollEntry.h"
#include "engine/EngineMessages.h"
#include "engine/EngineOptions.h"
#include "engine/EngineStatistics.h"
#include "engine/EngineTypes.h"

namespace torvane {

class TAudioPlayWave;
class TBufferIO;
class TEngineEvents;
class TLogBook;
class TMessagePoster;
class TRollsOrderLFN;
class TTimerService;

class TEngine {
  public:
    // How Open takes names.
    enum class TOpenMode {
        Start,    // as a drop: replace or append (the ReplaceOnOpen option), then start
        AddOnly,  // append, start nothing
    };
    // The movie commands.
    enum class TStep {
        Current,   // the sequence's current movie again, from its first frame
        First,     // the movie at position 1
        Restart,   // the movie on show again (the current one when nothing is shown)
        Next,      // the movie after the one on show
        Previous,  // the movie before it
    };
    // The frame commands.
    enum class TFrameStep {
        Tick,      // one manual tick: the frame on show holds on or the next is taken
        Frame,     // paused: the rest of the hold passes, the next frame is taken
        KeyFrame,  // ticks until a key frame is taken (at most 256)
    };
    // The sequence and the movie on show, as one snapshot.
    struct TOnShow {
        int32_t Count = 0;        // entries in the sequence
        int32_t Current = 0;      // the position the reader is on (0: none)
        std::string CurrentName;  // that entry's name (empty: none)
        int32_t Shown = 0;        // the position of the movie whose frame was delivered last
        std::string ShownName;    // its full name (empty: nothing shown yet)
        uint8_t Kind = 0;         // rkIMG, rkAVI or rkNone: the kind of the movie the reader is on
        bool Paused = false;      // the pause flag (set also while nothing plays)
    };

    // window receives the engine's messages (hand each to Handle); timers runs the periodic
    // tick; audio: the wave output to own (null: every movie plays silently); events: where the
    // engine tells what happens (null: failures go to the diagnostic output).
    TEngine(TMessagePoster* window, TTimerService& timers, std::unique_ptr<TAudioPlayWave> audio,
            TEngineEvents* events);
    // Stops the timer and the reader; the logbook closes.
    ~TEngine();
    TEngine(const TEngine&) = delete;
    TEngine& operator=(const TEngine&) = delete;

    // --- Messages ---
    // What the host does besides the engine's own handling (engine/EngineMessages.h); before
    // the first movie.
    void SetMessageHandlers(TEngineMessages::THandlers handlers);
    // One message of the window's queue; false when it is none of the engine's.
    bool Handle(const TWindowMessage& message);

    // --- Movies ---
    // Adds names (movies, list files, patterns) as a drop does (Start) or only appends them.
    TOpened Open(const std::vector<std::string>& names, TOpenMode mode = TOpenMode::Start);
    // The same in two steps, so that the names can be expanded on another thread: a sequence of
    // the engine's limits and options to expand them into (on any one thread), then its taking
    // as a drop, with the error that ended the expansion (thrown on after the taking) and the
    // list sources it met (they go to the logbook first). maxBlocks 1..255 limits an IMG
    // movie's blocks (0: all).
    std::unique_ptr<TRollsOrderLFN> NewAddition() const;
    TOpened Open(TRollsOrderLFN& addition, std::exception_ptr error, int32_t maxBlocks,
                 const std::vector<std::pair<int32_t, std::string>>& listSources = {});
    // A movie command; true when a movie plays from it. maxBlocks: as above, for Current only.
    bool Step(TStep step, int32_t maxBlocks = 0);
    // The entry at a position from its first frame; true when it plays.
    bool PlayEntry(int32_t position);
    // Frame `frame` (1-based) of the movie on show; false when nothing is on show or it no
    // longer opens.
    bool Seek(int32_t frame);

    // --- Play state ---
    void SetPaused(bool paused);
    bool TogglePause();  // true when now paused
    void StepFrame(TFrameStep step);
    TPlayState State() const;
    TOnShow OnShow() const;

    // --- Options: every one set at once, each from either state; true when the tick timer was
    // started anew ---
    TEngineOptions Options() const;
    bool SetOptions(const TEngineOptions& options);

    // --- The sequence as a list the user edits (positions 1-based) ---
    std::vector<TRollEntry> Entries() const;
    int32_t RemoveEntries(const std::vector<int32_t>& positions);  // the number removed
    bool MoveEntry(int32_t from, int32_t to);                      // false: nothing moved

    // --- Counters and records ---
    TEngineStatistics Statistics() const;  // any thread
    const TAudioPlayWave& WaveOutput() const;
    // The logbook the engine writes its movie records to; logging is switched there.
    TLogBook& LogBook();

    // Waits until the reader has queued a frame or has nothing more to read, at most timeout.
    // Any thread but the reader's; blocks.
    TFrameWait WaitForFrame(std::chrono::milliseconds timeout);
    // Stops the tick for good; returns once a running tick has returned.
    void StopTicking();

    // --- Drawing and pacing ---
    // Called on the timer thread with the facts of each frame the tick takes, before it is
    // announced and before the picture event (their Sound is not filled).
    void SetOnTake(std::function<void(const TFrameFacts& frame)> onTake);
    // The colours the IMG decoder shows its colour codes in now (they change with gamma
    // correction; the codes do not).
    std::array<std::array<uint8_t, 3>, PanelColours> ImgColours() const;
    uint8_t MovieKind() const;  // any thread
    float AviMovieRate(int32_t sequenceIndex) const;
    void PauseForError();  // any thread

  private:
    void CheckChanges();

    std::unique_ptr<TBufferIO> Io_;
    std::unique_ptr<TEngineMessages> Messages_;
};

}  // namespace torvane
