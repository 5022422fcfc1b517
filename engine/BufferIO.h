#pragma once
// TBufferIO, the playback engine: owns the frame ring, the movie sequence, the logbook, the wave
// output and one decoder of each kind, runs the reader thread that keeps the ring filled, and
// starts the periodic timer that drives the tick step.
//
// Threads:
// - reader thread: Execute and everything it calls (FillStep, FillOnce, CommitPending, StepMovie at
//   the end of a movie);
// - timer thread: the tick step and, through the ring's OnTake, GetFrame;
// - window thread: every public operation and the destructor.
// Locks: EngineLock is taken by each reader iteration and by the window thread's movie operations
// (StartSequence, StepMovie, the toggles) and every use of the sequence (LockEngine). No lock is
// held while a message box is open: boxes asked for inside are shown after the lock is released.
// Lock order: EngineLock before Ring.Lock.
//
// A movie whose decoder reports an error while it plays (the decoder then closes it) leaves the
// engine idle, as a movie that fails to open does; the timer keeps ticking.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "decoders/DecoderMovie.h"
#include "engine/FrameRing.h"
#include "platform/MessagePoster.h"
#include "platform/TimerService.h"

namespace torvane {

class TRollsOrderLFN;
class TLogBook;
class TAudioPlayWave;

class TBufferIO {
  public:
    // window receives the tick's messages and the wave output's MM_WOM_DONE; timers starts the
    // periodic timer. Both must outlive the engine. audio: the wave output to own (null: the
    // default one on the system's sound device).
    TBufferIO(TMessagePoster* window, TTimerService& timers,
              std::unique_ptr<TAudioPlayWave> audio = nullptr);
    ~TBufferIO();
    TBufferIO(const TBufferIO&) = delete;
    TBufferIO& operator=(const TBufferIO&) = delete;

    bool StartSequence(int32_t maxBlocks);
    bool StepMovie(bool backward);
    // The picture of a slot for drawing; false when there is none. Timer or window thread.
    bool GetFrame(int32_t slot, const TBitmapInfoHeader*& header, const uint8_t*& rows,
                  TRect32& area);
    // After the window has shown a slot: logbook record, sound hand-over (and the sound kept
    // with the picture, TAudioPlayWave::KeepSoundWithPictures), release. True when a logbook record
    // was written. May throw the logbook's I/O error (the window reports it); the slot is released
    // first.
    bool DeliverFrame(int32_t slot);
    bool ChangeFrameRate(int32_t rate);
    bool ToggleGammaCorrection();
    bool ToggleFileBuffering();
    static int32_t DecoderOfFlags(uint8_t flags) { return (flags & sfAVI) ? 1 : 0; }

    // Holds the engine lock, for the window's use of the sequence (additions, the first-movie
    // command, reading Current for the caption).
    std::unique_lock<std::mutex> LockEngine() { return std::unique_lock(EngineLock); }

    // Fields the window uses directly (see the class comment for their threads).
    std::unique_ptr<TFrameRing> Ring;                        // written once at creation
    std::unique_ptr<TRollsOrderLFN> Sequence;                // guarded by EngineLock
    std::array<std::unique_ptr<TDecoderMovie>, 2> Decoders;  // movie state guarded by EngineLock
    std::unique_ptr<TLogBook> LogBook;                       // window thread
    std::unique_ptr<TAudioPlayWave> Audio;                   // window thread
    uint32_t PrevFirstTime = 0;                              // window thread
    double EndClock = 0.0;                                   // window thread
    std::atomic<int32_t> EndMovie{0};          // window thread; cleared by StartSequence
    std::atomic<uint8_t> CurrentKind{rkNone};  // written under EngineLock; read anywhere
    std::atomic<bool> Backward{false};
    uint32_t TimerId = 0;     // window thread
    int32_t FrameRate = 50;   // window thread
    int32_t TickPeriod = 20;  // window thread

    // How long the reader sleeps when it has nothing to do (ms).
    static constexpr int32_t IdleSleepMs = 20;

  private:
    void Execute();
    bool FillStep();
    bool FillOnce();
    bool CommitPending();
    void CloseCurrent();
    bool StepMovieLocked(bool backward);
    bool ChangeFrameRateLocked(int32_t rate);
    void RecordEndedMovie(uint32_t dueTime);
    void SleepIdle();
    void ClearSequenceIndexes();
    void UpdateDecoderRates();
    TDecoderMovie* Current() const;

    TMessagePoster* Window_;
    TTimerService& Timers_;
    std::mutex EngineLock;
    std::vector<uint8_t> FrameBlocks_[2];  // the slots' pixel buffers: 25 and 10 frames
    std::atomic<bool> Stop_{false};
    std::mutex SleepLock_;
    std::condition_variable WakeReader_;  // ends an idle sleep early at destruction
    std::thread Reader_;
};

}  // namespace torvane
