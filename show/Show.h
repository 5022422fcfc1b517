#pragma once
// TShow: one running show. It owns the playback engine (with its wave output), the panel output
// fed by the engine's pictures, and the logbook with its file of the day, and it answers the
// front ends: the session bus (TRemoteTarget) and the show's control face (TShowControl, for the
// web page). Every program that plays composes it the same way, in the same order: output first
// (it outlives the engine, which feeds it), then the engine, then the feed and the logbook.
//
// Threads:
// - the show's thread (the thread that creates it: the window's, or the tool's main loop) runs
//   every engine operation, Handle, Poll, the TRemoteTarget operations and the destructor;
// - TShowControl's operations may come from any thread: queries read a snapshot the show's thread
//   keeps (never waiting for a tick); operations that change the show are posted to the show's
//   thread (WM_SHOWCALL through the poster given) and wait until Handle has carried them out;
// - the picture listeners run on the tick's thread.
// Ownership: the poster and the timer service belong to the host and outlive the show.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/TickPicture.h"
#include "engine/Engine.h"
#include "engine/EngineEvents.h"
#include "engine/EngineMessages.h"
#include "output/PanelOutput.h"
#include "platform/WindowMessages.h"
#include "show/MoviePasses.h"
#include "show/PanelFeed.h"
#include "show/RemoteTarget.h"
#include "show/ShowControl.h"

namespace torvane {

class TAudioPlayWave;
class TMessagePoster;
class TTimerService;

// A message of the show's own: calls from other threads wait in the show to be carried out.
constexpr uint32_t WM_SHOWCALL = WM_USER + 210;

class TShow : public TRemoteTarget, public TShowControl, private TEngineEvents {
  public:
    struct TSetup {
        TMessagePoster* Window = nullptr;  // the show thread's message queue
        TTimerService* Timers = nullptr;
        std::unique_ptr<TAudioPlayWave> Audio;  // null: every movie plays silently
        TPanelOutput::TReport PanelReport;      // a panel output's problem (sender thread)
        // A line for the user (the tool prints it); show's thread.
        std::function<void(const std::string& line)> Say;
        std::string MovieFolder;  // where names without a folder are found
    };

    explicit TShow(TSetup setup);
    // The engine stops first (timer, reader, log closed), then the output blanks the panel and
    // ends its streams. Calls still waiting are refused.
    ~TShow() override;  // End
    // Ends the show: the same steps, after which only the output's counters are read. Idempotent.
    void End();
    // From here on, calls from other threads are refused ("the show is closing"), those waiting
    // included; a front end that waits for its calls can then be stopped. End does it first.
    void RefuseCalls();
    TShow(const TShow&) = delete;
    TShow& operator=(const TShow&) = delete;

    TEngine& Engine() { return *Engine_; }
    TPanelOutput& Output() { return *Output_; }

    // Adds the names, sets the rate and starts the sequence. False when none of the names is
    // readable: the show then says "nothing to show: N names, none readable" once, its status
    // says so, and Poll tries the names again every RetryInterval.
    bool Start(const std::vector<std::string>& names, TTickRate rate);
    // Logging on, to the file of the day; a failure is said and logging stays off.
    void StartDailyLog();

    // Show's thread: one message of the show's queue (the engine's and WM_SHOWCALL); false when it
    // is none of those.
    bool Handle(const TWindowMessage& message);
    // Show's thread, often (at least once a second): the logbook moves on to a new day's file,
    // names none of which was readable are tried again.
    void Poll();
    // Called on the show's thread when the movie on show or the play state may have changed
    // (changes: TEngineEvents' ShownMovieChanged and PlayStateChanged bits; 0: not known).
    void SetChangeListener(std::function<void(uint32_t changes)> changed);
    // The engine's events passed on to a host after the show's own handling of them (pictures
    // on the tick's thread, the others on the show's thread), to each host in the order added
    // (the window's drawing, a test's recorder). Added before the first movie; each must outlive
    // the show's engine.
    void AddEventsHost(TEngineEvents* host) { Hosts_.push_back(host); }
    // What the host does with the engine's messages besides the delivery (drawing, counting);
    // the Error handler, when empty, says the error (without Say: Handle throws it on). Show's
    // thread, before the first movie.
    void SetMessageHandlers(TEngineMessages::THandlers handlers);
    // Where the engine's failures go (a bad movie, the reader's end, a timer that did not start),
    // on the show's thread: the window shows a box. Without a listener the show says the failure
    // on one line (FailureLine), or writes it to the diagnostic output without Say.
    void SetFailureListener(std::function<void(const TEngineFailure& failure)> listener);
    // The show was asked to end (the bus's Quit); the host ends it as for a signal.
    bool QuitAsked() const { return QuitAsked_; }

    // --- TRemoteTarget (show's thread) ---
    void NextMovie() override;
    void PreviousMovie() override;
    void Play() override;
    void Pause() override;
    void TogglePause() override;
    void Stop() override;
    TNamesOpened OpenNames(const std::vector<std::string>& names) override;
    bool OpenMovie(const std::string& name, int32_t maxBlocks) override;
    void Raise() override {}  // no window to raise
    void Quit() override { QuitAsked_ = true; }
    TRemoteState State() const override;
    // Seeks the movie on the panel (the engine's SeekFrame) to the frame on show that long
    // after its start; the movie is measured for it (an IMG movie's holds are read through).
    bool SeekTo(int64_t positionUs) override;
    void SetVolume(double volume) override;

    // --- TShowControl (any thread) ---
    TShowStatus Status() const override;
    std::vector<TShowEntry> Playlist() const override;
    TPanelRgb Picture() const override;
    std::vector<TScheduleItem> Schedule(const std::string& date, TShowReply& reply) const override;
    std::string MovieFolder() const override { return MovieFolder_; }
    TTickRate Rate() const override;
    TShowReply AddNames(const std::vector<std::string>& names) override;
    TShowReply RemoveEntry(int32_t position) override;
    TShowReply PlayEntry(int32_t position) override;
    TShowReply MoveEntry(int32_t from, int32_t to) override;
    TShowReply Command(TShowCommand command, double value = 0) override;
    int AddPictureListener(TPictureListener listener) override;
    void RemovePictureListener(int id) override;

    static constexpr std::chrono::seconds RetryInterval{60};

  private:
    TShowReply OnShowThread(std::function<TShowReply()> work);
    void RunCalls();
    void Changed(uint32_t changes = 0);
    void TakeSnapshot();
    void ShowPicture(const TTickPicture& picture);
    void SetBlank(bool on);
    void FillLength(TShowStatus& status, bool onPanel) const;
    void Say(const std::string& line) const;
    bool TryStart();
    TShowReply Carry(TShowCommand command, double value);
    // TEngineEvents
    void Failed(const TEngineFailure& failure) override;
    void PictureShown(const TTickPicture& picture) override;
    void StateChanged(uint32_t changes) override;
    void MovieStarted(int32_t position, const std::string& name) override;
    void MovieEnded(const TEndedMovie& movie) override;

    std::thread::id ShowThread_;
    TMessagePoster* Window_;
    std::function<void(const std::string&)> Say_;
    std::string MovieFolder_;
    std::unique_ptr<TPanelOutput> Output_;  // outlives the engine, which feeds it
    std::unique_ptr<TEngine> Engine_;
    std::vector<TEngineEvents*> Hosts_;
    std::unique_ptr<TPanelFeed> Feed_;  // tick's thread
    TPanelFrame Frame_;                 // tick's thread
    std::function<void(uint32_t)> OnChanged_;
    std::function<void(const TEngineFailure&)> OnFailed_;
    bool QuitAsked_ = false;

    // Show's thread: the names to try again while none is readable, and the day of the log.
    std::vector<std::string> Names_;
    bool NothingToShow_ = false;
    std::chrono::steady_clock::time_point NextTry_;
    int Day_ = -1;

    // Calls from other threads, carried out by Handle(WM_SHOWCALL).
    std::mutex CallsLock_;
    std::vector<std::packaged_task<TShowReply()>> Calls_;
    bool Closing_ = false;  // guarded by CallsLock_

    // The snapshot the queries read, kept by the show's thread.
    mutable std::mutex SnapshotLock_;
    TShowStatus Status_;
    std::vector<TShowEntry> Entries_;
    std::vector<std::string> ScheduleNames_;  // the names the show started with, absolute
    std::string LogFolder_;                   // where the logbook's day files are

    // The picture on the panel and its listeners; written on the tick's thread.
    mutable std::mutex PictureLock_;
    TPanelRgb Picture_{};
    int32_t PictureFrame_ = 0;
    std::shared_ptr<const std::string> PictureMovie_;
    std::map<int, TPictureListener> Listeners_;
    int NextListener_ = 1;
    // The panel is blanked: black goes out in place of each picture (guarded by PictureLock_, set
    // on the show's thread). The last picture's frame and tick, for unblanking.
    bool Blanked_ = false;
    uint64_t PictureTick_ = 0;
    bool HasFrame_ = false;

    // Pass lengths of the movies, for the status and the schedule (measured on the caller's
    // thread, never the tick's).
    mutable TMoviePasses Passes_;
};

}  // namespace torvane
