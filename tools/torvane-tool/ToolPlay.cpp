// torvane-tool play: a headless player. The real engine and timer run; the main thread acts as the
// window thread, delivering every announced slot and handing finished wave blocks back. Its
// closing line: "ticks <N> shown <frames> missed <ticks> fails <posts refused> skipped <ticks>",
// the last the timer ticks passed over after stalls (the process stopped, the machine stalled).
//
// With --av it also measures, once a tick (on the timer's thread, right after the tick step), the
// offset between the sound the wave device has played and the frame on show
// (tools/torvane-tool/AvOffsetMeter.h), and prints after the closing line:
//   av lead_ms p50 <ms> p95 <ms> max <ms> lag_ms p50 <ms> p95 <ms> max <ms>
//   av samples <ticks measured> lead <count> lag <count> silence_ms <ms> skipped_ms <ms>
// (the last two: what the wave output inserted and dropped to keep the sound with the pictures).
// Lag values are negative. --av-trace FILE writes every measured tick as "<tick> <offset ms>".

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/AudioPlayWave.h"
#include "engine/Engine.h"
#include "engine/EngineMessages.h"
#include "logs/LogBook.h"
#include "platform/MessageQueue.h"
#include "platform/PosixTimerService.h"
#include "platform/WaveDevice.h"
#include "platform/audio/SdlWaveDevice.h"
#include "show/Show.h"
#include "tools/torvane-tool/AvOffsetMeter.h"
#include "tools/torvane-tool/EscapeName.h"
#include "tools/torvane-tool/Subcommands.h"
#include "tools/torvane-tool/ToolOptions.h"

namespace torvane::tool {
namespace {

constexpr const char* PlayUsage =
    "play [--ticks N] [--rate 50|55] [--backward] [--max-blocks N] [--log] [--av] "
    "[--av-trace FILE] NAME...";

struct TPlayOptions {
    int64_t Ticks = 500;
    TTickRate Rate = TTickRate::Rate50();
    bool Backward = false;
    int MaxBlocks = 0;
    bool Log = false;
    bool Av = false;
    std::string AvTrace;
    std::vector<std::string> Names;
};

// The options into `options`; the exit status 2 when the line is wrong, or 0.
int ParsePlayOptions(const TArgs& args, TPlayOptions& options) {
    TToolOptions line("play", PlayUsage);
    line.Number("--ticks", int64_t{1}, int64_t{100'000'000}, options.Ticks)
        .Rate(options.Rate)
        .Flag("--backward", options.Backward)
        .Number("--max-blocks", 0, 255, options.MaxBlocks)
        .Flag("--log", options.Log)
        .Flag("--av", options.Av)
        .Value("--av-trace", "a file", [&options](const std::string& file) {
            options.Av = true;
            options.AvTrace = file;
            return true;
        });
    if (!line.Parse(args)) return line.Refuse();
    options.Names = line.Names();
    if (options.Names.empty()) return line.Refuse({});
    return 0;
}

// What the window thread does with the engine's messages, counted for the closing line.
struct TPlayCounts {
    long Shown = 0;
    long MissesAfterFirst = 0;
};

// The timer of --av: right after each tick step, on the timer's thread, it notes the frame on
// show (the ring's latest announced frame, seen through OnTake) and the sound the wave device has
// played by then. The window thread takes the notes in order (Take).
class TSampledTimers : public TTimerService {
  public:
    struct TNote {
        int32_t Sequence;
        int32_t Frame;
        uint64_t Played;
    };

    explicit TSampledTimers(TTimerService& inner) : Inner_(inner) {}

    // Before the timer starts: the engine to watch and its wave output to ask.
    void Attach(TEngine& engine) {
        Audio_ = &engine.WaveOutput();
        engine.SetOnTake([this](const TFrameFacts& frame) {
            Sequence_ = frame.SequenceIndex;
            Frame_ = frame.FrameNumber;
        });
    }
    uint32_t SetEvent(unsigned periodMs, std::function<void()> tick) override {
        return SetEventCountingSkips(periodMs, std::move(tick), {});
    }
    uint32_t SetEventCountingSkips(unsigned periodMs, std::function<void()> tick,
                                   std::function<void(uint32_t)> skipped) override {
        return Inner_.SetEventCountingSkips(
            periodMs,
            [this, tick = std::move(tick)] {
                tick();
                std::lock_guard lock(Lock_);
                Notes_.push_back({Sequence_, Frame_, Audio_ ? Audio_->PlayedBytes() : 0});
            },
            std::move(skipped));
    }
    void KillEvent(uint32_t id) override { Inner_.KillEvent(id); }

    std::vector<TNote> Take() {
        std::lock_guard lock(Lock_);
        return std::exchange(Notes_, {});
    }

  private:
    TTimerService& Inner_;
    const TAudioPlayWave* Audio_ = nullptr;  // set before the timer starts
    int32_t Sequence_ = 0;                   // timer thread
    int32_t Frame_ = 0;                      // timer thread
    std::mutex Lock_;
    std::vector<TNote> Notes_;  // guarded by Lock_
};

// The --av measurement: what each delivered slot hands to the wave output, and the timer's
// notes of each tick.
class TAvProbe {
  public:
    explicit TAvProbe(const std::string& tracePath) {
        if (!tracePath.empty()) Trace_ = std::fopen(tracePath.c_str(), "w");
    }
    ~TAvProbe() {
        if (Trace_) std::fclose(Trace_);
    }
    TAvProbe(const TAvProbe&) = delete;
    TAvProbe& operator=(const TAvProbe&) = delete;

    // After the delivery: what the wave output was handed.
    void Delivered(const TEngine& engine, const TFrameFacts& slot) {
        const TSlotSound& sound = slot.Sound;
        const bool active = engine.WaveOutput().Active;
        if (sound.Format && active) {
            Meter_.SoundStarted(*sound.Format, slot.SequenceIndex,
                                FramePeriod(engine, slot.SequenceIndex));
        }
        Meter_.FrameDelivered(slot.SequenceIndex, slot.FrameNumber);
        if (sound.Bytes > 0 && active) Meter_.BlockQueued(sound.FirstSample, sound.Bytes);
    }

    // The ticks noted since the last call.
    void Sample(TSampledTimers& timers) {
        for (const TSampledTimers::TNote& note : timers.Take()) {
            ++Ticks_;
            const std::size_t before = Meter_.Offsets().size();
            Meter_.Sample(note.Sequence, note.Frame, note.Played);
            if (Trace_ && Meter_.Offsets().size() > before)
                std::fprintf(Trace_, "%ld %.2f\n", Ticks_, Meter_.Offsets().back());
        }
    }

    void Print(const TAudioPlayWave& audio) const {
        const TAvSummary summary = Meter_.Summary();
        std::printf("av lead_ms p50 %.1f p95 %.1f max %.1f lag_ms p50 %.1f p95 %.1f max %.1f\n",
                    summary.Lead.P50, summary.Lead.P95, summary.Lead.Max, summary.Lag.P50,
                    summary.Lag.P95, summary.Lag.Max);
        std::printf("av samples %ld lead %ld lag %ld silence_ms %.1f skipped_ms %.1f\n",
                    summary.Samples, summary.Lead.Count, summary.Lag.Count,
                    Meter_.BytesToMs(audio.SilenceInserted), Meter_.BytesToMs(audio.SoundSkipped));
    }

  private:
    // The frame period of the AVI movie at the sequence position, when the engine is still on
    // it (the reader may have moved on past a short movie); 0 leaves the movie unmeasured.
    static double FramePeriod(const TEngine& engine, int32_t sequence) {
        const float rate = engine.AviMovieRate(sequence);
        return rate > 0.0f ? 1000.0 / rate : 0.0;
    }

    TAvOffsetMeter Meter_;
    std::FILE* Trace_ = nullptr;
    long Ticks_ = 0;
};

// The window thread's handling of the engine's messages: each announced frame printed, then
// delivered; misses counted.
TEngineMessages::THandlers PlayHandlers(TEngine& engine, TPlayCounts& counts, TAvProbe* av) {
    TEngineMessages::THandlers handlers;
    handlers.Draw = [&counts](const TFrameFacts& frame) {
        std::printf("shown %d %d %d\n", frame.SequenceIndex, frame.FrameNumber, frame.HoldCount);
        ++counts.Shown;
    };
    if (av) {
        handlers.Delivered = [&engine, av](const TFrameFacts& frame) {
            av->Delivered(engine, frame);
        };
    }
    handlers.Ticked = [&counts](bool held) {
        if (!held && counts.Shown > 0) ++counts.MissesAfterFirst;
    };
    handlers.Error = [](const std::exception& error) {
        std::fprintf(stderr, "torvane-tool play: %s\n", EscapeName(error.what()).c_str());
    };
    return handlers;
}

int RunPlay(const TArgs& args) {
    TPlayOptions options;
    if (const int status = ParsePlayOptions(args, options)) return status;

    TMessageQueue window;
    TPosixTimerService posixTimers;
    TSampledTimers timers(posixTimers);
    TShow::TSetup setup;
    setup.Window = &window;
    setup.Timers = options.Av ? static_cast<TTimerService*>(&timers) : &posixTimers;
    setup.Audio = std::make_unique<TAudioPlayWave>(std::make_unique<TSdlWaveDevice>());
    TShow show(std::move(setup));
    show.SetFailureListener([](const TEngineFailure& failure) {
        std::fprintf(stderr, "torvane-tool play: %s\n", EscapeName(FailureLine(failure)).c_str());
    });
    TEngine& engine = show.Engine();
    if (options.Av) timers.Attach(engine);
    if (options.Log && !engine.LogBook().SetLogging(true)) {
        std::fprintf(stderr, "torvane-tool play: %s; logging stays off\n",
                     EscapeName(engine.LogBook().OpenError()).c_str());
    }
    try {
        engine.Open(options.Names, TEngine::TOpenMode::AddOnly);
    } catch (const std::runtime_error& error) {
        // As the window does: the error is reported and the movies added before it stay.
        std::fprintf(stderr, "torvane-tool play: %s\n", EscapeName(error.what()).c_str());
    }
    // As every show: the rate first, then the start.
    TEngineOptions engineOptions = engine.Options();
    engineOptions.Backward = options.Backward;
    engineOptions.Rate = options.Rate;
    engine.SetOptions(engineOptions);
    if (!engine.Step(TEngine::TStep::Current, options.MaxBlocks)) {
        std::fprintf(stderr, "torvane-tool play: nothing could be started\n");
        return 2;
    }

    TPlayCounts counts;
    std::unique_ptr<TAvProbe> av;
    if (options.Av) av = std::make_unique<TAvProbe>(options.AvTrace);
    show.SetMessageHandlers(PlayHandlers(engine, counts, av.get()));
    long ticks = 0;
    uint16_t lastTickCount = engine.Statistics().TickCount;
    while (ticks < options.Ticks) {
        if (auto message = window.WaitTake(std::chrono::milliseconds(5))) {
            if (av) av->Sample(timers);  // the ticks noted before this message
            show.Handle(*message);
        }
        const uint16_t tickCount = engine.Statistics().TickCount;
        ticks += static_cast<uint16_t>(tickCount - lastTickCount);  // 16-bit counter wraps
        lastTickCount = tickCount;
    }
    const TEngineStatistics statistics = engine.Statistics();
    std::printf("ticks %lld shown %ld missed %ld fails %d skipped %u\n",
                static_cast<long long>(options.Ticks), counts.Shown, counts.MissesAfterFirst,
                statistics.FailCount, statistics.SkippedTicks);
    if (av) {
        av->Sample(timers);
        av->Print(engine.WaveOutput());
    }
    std::fflush(stdout);
    return 0;
}

const TRegistration Registration({"play", PlayUsage, RunPlay});

}  // namespace
}  // namespace torvane::tool
