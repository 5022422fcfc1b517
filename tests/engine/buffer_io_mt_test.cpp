// The playback engine through its face (engine/Engine.h), with its real reader thread; the test's
// thread is the window thread and gives the timer's ticks by hand, so every run announces frames
// in the same order. What the engine does is read from its messages, its events, its statistics
// and its pictures.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "decoders/DecoderIMG.h"
#include "engine/AudioPlayWave.h"
#include "engine/Engine.h"
#include "engine/EngineMessages.h"
#include "logs/LogBook.h"
#include "platform/MessageQueue.h"
#include "platform/PosixTimerService.h"
#include "platform/WindowMessages.h"
#include "sequence/RollsOrderLFN.h"
#include "tests/support/AviWriter.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/ManualTimerService.h"
#include "tests/support/RecordingEngineEvents.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

using namespace std::chrono_literals;

// One announced frame as the window saw it.
struct TShown {
    int32_t Sequence;
    int32_t Frame;
    int32_t Hold;
    bool operator==(const TShown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TShown& shown) {
    return out << "{" << shown.Sequence << "," << shown.Frame << "," << shown.Hold << "}";
}

// A one-block IMG movie whose frames have the given hold counts; each frame paints its index.
test::TBytes Movie(const std::vector<uint8_t>& holds, int blocks = 1) {
    test::TImgBuilder builder;
    for (int block = 0; block < blocks; ++block) {
        builder.Block();
        for (size_t i = 0; i < holds.size(); ++i)
            builder.Frame(holds[i], 0, test::RunCodes(static_cast<uint8_t>(i), 64));
    }
    return builder.Bytes();
}

// Sets one option, the others as they are; true when the tick timer was started anew.
template <typename T>
bool SetOption(TEngine& engine, T TEngineOptions::*option, T value) {
    TEngineOptions options = engine.Options();
    options.*option = value;
    return engine.SetOptions(options);
}

class BufferIOTest : public ::testing::Test {
  protected:
    BufferIOTest() {
        // The facts of each frame the tick takes, in order: its announcements come in that order.
        Engine.SetOnTake([this](const TFrameFacts& frame) {
            std::lock_guard lock(TakenLock);
            Taken.push_back(frame);
        });
        Folder.Write("a.img", AsText(Movie({1, 2, 1})));
        Folder.Write("b.img", AsText(Movie({3, 1})));
        Folder.Write("c.img", AsText(Movie({1}, 3)));
        Folder.Write("bad.img", "");
        Folder.Write("long.img", AsText(Movie(std::vector<uint8_t>(100, 1))));
    }

    static std::string AsText(const test::TBytes& bytes) { return {bytes.begin(), bytes.end()}; }

    int32_t Queued() { return Engine.Statistics().QueueCount; }
    int32_t InWindow() { return Engine.Statistics().WindowCount; }

    void Open(const std::vector<std::string>& names) {
        Engine.Open(names, TEngine::TOpenMode::AddOnly);
    }

    // The facts of the frame taken first of those not yet announced to the window.
    TFrameFacts TakeFacts() {
        std::lock_guard lock(TakenLock);
        EXPECT_FALSE(Taken.empty()) << "an announcement for each frame taken";
        if (Taken.empty()) return {};
        TFrameFacts frame = Taken.front();
        Taken.pop_front();
        return frame;
    }

    // Delivers every waiting message as the window does.
    void Pump() {
        while (auto message = Window.TryTake()) Handle(*message);
    }

    // An announced frame is noted, then delivered, or kept undelivered in Held while Deliver is
    // off (the window keeps its slot).
    void Handle(const TWindowMessage& message) {
        if (message.Message == WM_FRAMEREADY) {
            const TFrameFacts slot = TakeFacts();
            Shown.push_back({slot.SequenceIndex, slot.FrameNumber, slot.HoldCount});
            if (!Deliver) {
                Held.push_back(message);
                return;
            }
        } else if (message.Message == WM_FRAMETICK && message.WParam == 0) {
            ++Misses;
        }
        Engine.Handle(message);
    }

    // Plays c.img without delivering: the ticks hand every slot to the window, so the queue is
    // empty and the reader has no free slot to fill.
    void HoldTheReaderWithTheQueueEmpty() {
        Open({"c.img"});
        ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));
        Deliver = false;
        while (Queued() < RingSlots) std::this_thread::sleep_for(1ms);
        for (int i = 0; i < 60; ++i) Tick(false);
        ASSERT_EQ(Queued(), 0);
    }

    // Waits until the reader has queued enough to cover the next tick (unless told not to wait),
    // then ticks.
    void Tick(bool waitForReader = true) {
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (waitForReader && Queued() < 2 && Playing() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(200us);
        Timers.Tick();
        Pump();
    }

    // Whether a movie is open. Read under the engine's lock: while the reader moves from one
    // movie to the next, CurrentKind is none for a moment inside that lock.
    bool Playing() { return (Engine.State() != TPlayState::Idle); }

    // Ticks until count frames have been shown.
    std::vector<TShown> Play(size_t count) {
        for (int ticks = 0; Shown.size() < count && ticks < 2000; ++ticks) Tick();
        return std::vector<TShown>(Shown.begin(), Shown.begin() + std::min(count, Shown.size()));
    }

    // The first four records of playing names for 60 ticks of 20 ms, as "<name> <seconds>".
    std::vector<std::string> LoggedPasses(const std::vector<std::string>& names) {
        Folder.Write("still.img", AsText(Movie({5})));
        test::TFixedClock clock(1000, {2026, 12, 16, 14, 5, 7, 0});
        EXPECT_TRUE(Engine.LogBook().SetLogging(true));
        Open(names);
        EXPECT_TRUE(Engine.Step(TEngine::TStep::Current));
        for (uint32_t tick = 1; tick < 60; ++tick) {
            clock.SetMs(1000 + 20 * tick);
            Tick();
        }
        Engine.LogBook().SetLogging(false);
        const std::string log = Folder.Read("L261216.LOG");
        std::vector<std::string> records;
        for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
            const std::string line = log.substr(at, end - at);
            const size_t nul = line.find('\0');
            if (nul == std::string::npos) return {"not a movie record: " + line};
            records.push_back(line.substr(0, nul) +
                              line.substr(nul + 1, line.find(' ', nul + 2) - nul - 1));
        }
        if (records.size() > 4) records.resize(4);
        return records;
    }

    test::TScratchFolder Folder;
    test::TCurrentDirectory InFolder{Folder.Path()};
    test::TExecutableFolderOverride NoProgramFolder;
    test::TRecordingEngineEvents Events;
    TMessageQueue Window{1000};
    test::TManualTimerService Timers;
    TEngine Engine{&Window, Timers, nullptr, &Events};
    std::mutex TakenLock;
    std::deque<TFrameFacts> Taken;  // taken by the tick, not yet announced (timer thread)
    std::vector<TShown> Shown;
    std::vector<TWindowMessage> Held;  // frames announced and not delivered
    int Misses = 0;
    bool Deliver = true;
};

TEST_F(BufferIOTest, PlaysTheSequenceInOrderAndMovesOnAtEachEnd) {
    Open({"a.img", "b.img"});
    ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));
    EXPECT_EQ(Timers.Period(), 20u);
    const std::vector<TShown> expected = {{1, 1, 1}, {1, 2, 2}, {1, 0, 1}, {2, 1, 3},
                                          {2, 0, 1}, {1, 1, 1}, {1, 2, 2}};
    EXPECT_EQ(Play(expected.size()), expected);
    EXPECT_TRUE(Events.Failures().empty());
}

// The events follow what the window sees: a picture for each frame taken (with its frame number
// and movie), a change of the movie on show when its first frame is delivered, a change of the
// play state told before the command returns, and nothing when nothing changed.
TEST_F(BufferIOTest, EventsTellThePicturesTheMovieOnShowAndThePlayState) {
    Open({"a.img", "b.img"});
    ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));
    const auto shown = Play(5);  // a.img's three frames, b.img's two
    ASSERT_EQ(shown.size(), 5u);
    const auto pictures = Events.Pictures();
    ASSERT_EQ(pictures.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pictures[i].Frame, shown[i].Frame);
        EXPECT_EQ(pictures[i].Movie, shown[i].Sequence == 1 ? "a.img" : "b.img");
    }
    const auto started = Events.Started();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1], std::make_pair(2, std::string("b.img")));
    EXPECT_EQ(Engine.OnShow().Shown, 2);
    EXPECT_EQ(Engine.OnShow().ShownName, "b.img");
    int movieChanges = 0;
    for (uint32_t changes : Events.Changes())
        movieChanges += (changes & TEngineEvents::ShownMovieChanged) != 0;
    EXPECT_EQ(movieChanges, 2) << "a.img, then b.img on show";

    Events.Clear();
    Engine.SetPaused(true);
    ASSERT_EQ(Events.Changes().size(), 1u) << "told before the command returned";
    EXPECT_EQ(Events.Changes()[0], TEngineEvents::PlayStateChanged);
    EXPECT_EQ(Engine.State(), TPlayState::Paused);
    Engine.SetPaused(true);
    EXPECT_EQ(Events.Changes().size(), 1u) << "already paused: no change";
    EXPECT_FALSE(Engine.TogglePause());
    EXPECT_EQ(Events.Changes().size(), 2u);
    EXPECT_EQ(Engine.State(), TPlayState::Playing);
}

TEST_F(BufferIOTest, PlaysBackwardWhenAsked) {
    Open({"a.img", "b.img", "c.img"});
    SetOption(Engine, &TEngineOptions::Backward, true);
    ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));
    const auto shown = Play(9);
    std::vector<int32_t> movies;
    for (const TShown& s : shown)
        if (s.Frame == 1) movies.push_back(s.Sequence);
    EXPECT_EQ(movies, (std::vector<int32_t>{1, 3, 2, 1}));
}

TEST_F(BufferIOTest, SingleMovieRepeatsWithoutClearingMisses) {
    // Misses, made by a window that keeps every slot: the ticks find the queue empty.
    ASSERT_NO_FATAL_FAILURE(HoldTheReaderWithTheQueueEmpty());
    const int32_t misses = Engine.Statistics().MissCount;
    ASSERT_GT(misses, 0);
    Deliver = true;
    for (const TWindowMessage& message : std::exchange(Held, {})) Engine.Handle(message);
    Shown.clear();
    // c.img's frames 1, 2 and its last (0) go round; its passes are no movie change.
    const auto shown = Play(7);
    ASSERT_EQ(shown.size(), 7u);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].Frame, (shown[i - 1].Frame + 1) % 3) << i;
    EXPECT_GE(Engine.Statistics().MissCount, misses);
}

TEST_F(BufferIOTest, LogbookGetsOneRecordPerCompletedPassAndNoneForACutPass) {
    test::TFixedClock clock(1000, {2026, 12, 16, 14, 5, 7, 0});
    ASSERT_TRUE(Engine.LogBook().SetLogging(true));
    Open({"a.img", "long.img"});
    ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));
    Play(5);  // a.img's pass ends; long.img's first frame records it
    // Cut long.img short: the user moves on (the movie left is not recorded). Its queued frames
    // still play out, then a.img plays a pass that long.img's next first frame records.
    ASSERT_TRUE(Engine.Step(TEngine::TStep::Next));
    Play(Shown.size() + 40);
    // The ends told are a.img's passes only, each with its entry, as the log has them.
    const std::vector<TEndedMovie> ended = Events.Ended();
    EXPECT_EQ(ended.size(), 2u);
    for (const TEndedMovie& movie : ended) {
        EXPECT_EQ(movie.Position, 1);
        ASSERT_TRUE(movie.Entry);
        EXPECT_EQ(movie.Entry->Name, "a.img");
    }
    Engine.LogBook().SetLogging(false);
    const std::string log = Folder.Read("L261216.LOG");
    size_t records = 0;
    for (size_t at = log.find("a.img"); at != std::string::npos; at = log.find("a.img", at + 1))
        ++records;
    EXPECT_EQ(records, 2u) << log;
    EXPECT_EQ(log.find("long.img"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("a.img\0 ", 7)), std::string::npos) << log;
}

// Each pass gets a record of its own, with its own movie's name and length (hold counts times
// the tick, worked out here), also a one-frame movie's, and one played alone.
TEST_F(BufferIOTest, LogbookNamesEveryPassWithItsOwnLengthAfterAMovie) {
    EXPECT_EQ(LoggedPasses({"a.img", "still.img"}),
              (std::vector<std::string>{"a.img 0.080", "still.img 0.100", "a.img 0.080",
                                        "still.img 0.100"}));
    // The events tell the same passes, with the same stamps.
    const std::vector<TEndedMovie> ended = Events.Ended();
    ASSERT_GE(ended.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(ended[i].Entry);
        EXPECT_EQ(ended[i].Position, i % 2 == 0 ? 1 : 2);
        EXPECT_EQ(ended[i].Entry->Name, i % 2 == 0 ? "a.img" : "still.img");
        EXPECT_EQ(ended[i].NextStamp - ended[i].FirstStamp, i % 2 == 0 ? 80u : 100u);
    }
    const auto started = Events.Started();
    ASSERT_GE(started.size(), 2u);
    EXPECT_EQ(started[0], std::make_pair(1, std::string("a.img")));
    EXPECT_EQ(started[1], std::make_pair(2, std::string("still.img")));
}

TEST_F(BufferIOTest, LogbookNamesEveryPassOfAOneFrameMovieAlone) {
    EXPECT_EQ(LoggedPasses({"still.img"}),
              (std::vector<std::string>{"still.img 0.100", "still.img 0.100", "still.img 0.100",
                                        "still.img 0.100"}));
}

TEST_F(BufferIOTest, LogbookNamesEveryPassOfAOneFrameMovieFirst) {
    EXPECT_EQ(LoggedPasses({"still.img", "c.img"}),
              (std::vector<std::string>{"still.img 0.100", "c.img 0.060", "still.img 0.100",
                                        "c.img 0.060"}));
}

TEST_F(BufferIOTest, FrameRateChangesRestartTheTimerAndRateTheDecoders) {
    Open({"a.img"});
    ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));
    EXPECT_FALSE(SetOption(Engine, &TEngineOptions::Rate, TTickRate::Rate50()));  // running at 50
    EXPECT_EQ(Timers.Starts(), 1);
    EXPECT_TRUE(SetOption(Engine, &TEngineOptions::Rate, TTickRate::Rate55()));
    EXPECT_EQ(Engine.Options().Rate, TTickRate::Rate55());
    EXPECT_EQ(Timers.Period(), 18u);
    EXPECT_EQ(Timers.LiveTimers(), 1);
    EXPECT_TRUE(SetOption(Engine, &TEngineOptions::Rate, TTickRate::Rate50()));
    EXPECT_EQ(Timers.Period(), 20u);
}

// The decoders are paced by the tick rate: a second of a 25 frames a second AVI movie is held for
// as many ticks as a second has at that rate (50 at 20 ms, 1000 / 18 at 18 ms).
TEST_F(BufferIOTest, AnAviMovieIsPacedByTheTickRate) {
    test::TAviSpec spec;
    spec.Video.Frames = 200;
    test::WriteAvi(Folder.Prefix() + "pace.avi", spec);
    Open({"pace.avi"});
    for (const auto& [rate, ticks] :
         {std::pair{TTickRate::Rate55(), 1000.0 / 18}, std::pair{TTickRate::Rate50(), 50.0}}) {
        SetOption(Engine, &TEngineOptions::Rate, rate);
        ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));  // from its first frame at this rate
        Shown.clear();
        const auto shown = Play(26);
        ASSERT_EQ(shown.size(), 26u);
        int32_t held = 0;
        for (size_t i = 1; i < shown.size(); ++i) held += shown[i].Hold;
        EXPECT_NEAR(held, ticks, 1.0) << "period " << rate.TickMs() << " ms";
    }
}

TEST_F(BufferIOTest, NoFreeTimerIsToldAsAFailureAndTheNextChangeTriesAgain) {
    Open({"a.img"});
    Timers.FailNext();
    ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));  // the movie opens; the timer does not start
    ASSERT_EQ(Events.Failures().size(), 1u);            // told before the start returned
    EXPECT_EQ(Events.Failures()[0].Kind, TEngineFailure::TKind::NoTimer);
    EXPECT_FALSE(Events.Failures()[0].DuringShow);
    EXPECT_EQ(Timers.LiveTimers(), 0);
    EXPECT_TRUE(SetOption(Engine, &TEngineOptions::Rate, TTickRate::Rate50()));
    EXPECT_EQ(Timers.LiveTimers(), 1);
}

TEST_F(BufferIOTest, OptionsAgreeAcrossBothDecodersAndLeaveTheOthersAlone) {
    EXPECT_EQ(Engine.Options(), TEngineOptions{});                   // the defaults
    EXPECT_FALSE(SetOption(Engine, &TEngineOptions::Gamma, false));  // no timer restart
    EXPECT_FALSE(Engine.Options().Gamma);
    SetOption(Engine, &TEngineOptions::Gamma, true);
    SetOption(Engine, &TEngineOptions::FileBuffering, false);
    EXPECT_FALSE(Engine.Options().FileBuffering);
    EXPECT_TRUE(Engine.Options().Gamma);  // buffering leaves gamma alone
    EXPECT_EQ(Timers.Starts(), 0) << "no movie: the options start no timer";
}

// Each option's setter reaches the state asked for from either state, on both decoders alike;
// the IMG decoder's colours follow gamma correction set either way.
TEST_F(BufferIOTest, OptionSettersReachTheAskedStateFromEitherState) {
    TLogBook& log = Engine.LogBook();
    struct TOption {
        const char* Name;
        std::function<void(bool)> Set;
        std::function<bool()> Get;
        std::function<bool()> Agreed;  // what the engine keeps elsewhere agrees with Get
    };
    using TColours = std::array<std::array<uint8_t, 3>, PanelColours>;
    const TColours colours[2] = {
        (SetOption(Engine, &TEngineOptions::Gamma, false), Engine.ImgColours()),
        (SetOption(Engine, &TEngineOptions::Gamma, true), Engine.ImgColours())};
    ASSERT_NE(colours[0], colours[1]);
    const TOption options[] = {
        {"gamma correction", [&](bool on) { SetOption(Engine, &TEngineOptions::Gamma, on); },
         [&] { return Engine.Options().Gamma; },
         [&] { return Engine.ImgColours() == colours[Engine.Options().Gamma ? 1 : 0]; }},
        {"file buffering", [&](bool on) { SetOption(Engine, &TEngineOptions::FileBuffering, on); },
         [&] { return Engine.Options().FileBuffering; }, [] { return true; }},
        {"replace on open", [&](bool on) { SetOption(Engine, &TEngineOptions::ReplaceOnOpen, on); },
         [&] { return Engine.Options().ReplaceOnOpen; }, [] { return true; }},
        {"backward", [&](bool on) { SetOption(Engine, &TEngineOptions::Backward, on); },
         [&] { return Engine.Options().Backward; }, [] { return true; }},
        {"logging", [&](bool on) { log.SetLogging(on); }, [&] { return log.IsOpen(); },
         [&] { return log.FileName().empty() != log.IsOpen(); }},
    };
    for (const TOption& option : options) {
        for (const bool from : {false, true}) {
            for (const bool to : {false, true}) {
                SCOPED_TRACE(std::string(option.Name) + (from ? " on" : " off") + " set " +
                             (to ? "on" : "off"));
                option.Set(from);
                ASSERT_EQ(option.Get(), from);
                option.Set(to);
                EXPECT_EQ(option.Get(), to);
                EXPECT_TRUE(option.Agreed());
            }
        }
    }
}

// The window's handling of the engine's messages, in order: the frame is drawn while its slot is
// the window's, then delivered, then reported free; the ticks between tell the frame holds on;
// other messages are not the engine's.
TEST_F(BufferIOTest, EngineMessagesDrawDeliverAndReportInOrder) {
    std::vector<std::string> events;
    TEngineMessages::THandlers handlers;
    handlers.Draw = [&](const TFrameFacts& frame) {
        const bool owned = InWindow() == 1;
        events.push_back("draw " + std::to_string(frame.FrameNumber) + (owned ? " owned" : ""));
    };
    handlers.Delivered = [&](const TFrameFacts& frame) {
        const bool free = InWindow() == 0;
        events.push_back("delivered " + std::to_string(frame.FrameNumber) + (free ? " free" : ""));
    };
    handlers.Ticked = [&](bool held) { events.push_back(held ? "hold" : "miss"); };
    Engine.SetMessageHandlers(handlers);
    Open({"b.img"});  // holds 3 and 1
    ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));
    for (int tick = 0; tick < 4; ++tick) {
        while (Queued() < 2) std::this_thread::sleep_for(200us);
        Timers.Tick();
        while (auto message = Window.TryTake()) EXPECT_TRUE(Engine.Handle(*message));
    }
    const std::vector<std::string> expected = {"draw 1 owned", "delivered 1 free", "hold", "hold",
                                               "draw 0 owned", "delivered 0 free"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(InWindow(), 0);
    EXPECT_FALSE(Engine.Handle({WM_OPENMOVIE, 1, 0}));
}

// The window keeps 24 slots: the reader waits with the queue empty. A wait for a frame times out
// then; once slots are delivered the reader queues again and wakes it.
TEST_F(BufferIOTest, AWaitForAFrameWakesWhenTheReaderQueuesOne) {
    ASSERT_NO_FATAL_FAILURE(HoldTheReaderWithTheQueueEmpty());
    EXPECT_EQ(Engine.WaitForFrame(10ms), TFrameWait::TimedOut);

    // A frame queued without a wake-up would be found only at the deadline: beyond the test's
    // time limit, so a lost wake-up fails the test.
    TFrameWait found = TFrameWait::TimedOut;
    std::thread waiter([&] { found = Engine.WaitForFrame(std::chrono::hours(1)); });
    std::this_thread::sleep_for(50ms);  // most likely waiting by now; either way it must wake
    for (const TWindowMessage& message : std::exchange(Held, {}))
        if (Queued() == 0) Engine.Handle(message);
    waiter.join();
    EXPECT_EQ(found, TFrameWait::Queued);
}

// The same wait ends with NothingToRead when the reader's movie goes: here the window starts a
// movie that does not open while the reader is held with the queue empty.
TEST_F(BufferIOTest, AWaitForAFrameEndsWhenTheMovieFails) {
    ASSERT_NO_FATAL_FAILURE(HoldTheReaderWithTheQueueEmpty());

    TFrameWait found = TFrameWait::TimedOut;
    std::thread waiter([&] { found = Engine.WaitForFrame(60s); });
    std::this_thread::sleep_for(50ms);
    Open({"bad.img"});
    EXPECT_FALSE(Engine.Step(TEngine::TStep::Current));
    waiter.join();
    EXPECT_EQ(found, TFrameWait::NothingToRead);
    EXPECT_EQ(Engine.WaitForFrame(60s), TFrameWait::NothingToRead);  // at once
}

TEST_F(BufferIOTest, DeliverFrameOfNoSlotChangesNothing) {
    EXPECT_TRUE(Engine.Handle({WM_FRAMEREADY, 0, -1}));
    EXPECT_EQ(InWindow(), 0);
}

TEST_F(BufferIOTest, AWindowHolding24SlotsStopsTheReader) {
    Open({"c.img"});
    ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));
    Deliver = false;
    while (Queued() < RingSlots) std::this_thread::sleep_for(1ms);
    for (int i = 0; i < 60; ++i) Tick(false);  // every committed frame is taken, none released
    ASSERT_GE(InWindow(), 24);
    // Release some slots while the window still holds 24 or more: the reader must not refill.
    int released = 0;
    while (!Held.empty() && InWindow() > 24) {
        Engine.Handle(Held.front());
        Held.erase(Held.begin());
        ++released;
    }
    ASSERT_GT(released, 0);
    const int32_t kept = InWindow();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(InWindow(), kept);
    EXPECT_EQ(Queued(), 0);
}

TEST_F(BufferIOTest, EmptySequenceLeavesTheEngineIdleWithoutATimer) {
    EXPECT_FALSE(Engine.Step(TEngine::TStep::Current));
    EXPECT_EQ(Engine.MovieKind(), rkNone);
    EXPECT_EQ(Timers.Starts(), 0);
}

TEST_F(BufferIOTest, AMovieThatFailsToOpenLeavesTheEngineIdleWithTheTimerTicking) {
    // long.img fills the ring before its end, so the reader never steps on to bad.img by itself:
    // the one box is the start's.
    Open({"long.img"});
    ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));
    Open({"bad.img"});
    EXPECT_FALSE(Engine.Step(TEngine::TStep::Current));
    EXPECT_EQ(Engine.MovieKind(), rkNone);
    EXPECT_EQ(Timers.LiveTimers(), 1);
    ASSERT_EQ(Events.Failures().size(), 1u);
    EXPECT_EQ(Events.Failures()[0].Error.Code, 4);  // the empty file
    EXPECT_EQ(Events.Failures()[0].Kind, TEngineFailure::TKind::BadMovie);
    EXPECT_FALSE(Engine.Step(TEngine::TStep::Next));  // idle: no movie to step from
    // Queued frames of long.img play out; then every tick is a miss.
    for (int i = 0; i < 80; ++i) Tick();
    EXPECT_GT(Misses, 0);
}

TEST_F(BufferIOTest, StartingAgainCutsTheQueuedFramesAndTheFrameOnShow) {
    Open({"a.img"});
    ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));
    Tick();
    Tick();
    ASSERT_GT(Engine.Statistics().QueueCount, 0);
    ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));
    // The frame on show gives way on the next tick, to the restarted movie's first frame; what
    // follows is the restarted movie's, in order.
    EXPECT_EQ(Engine.Statistics().Countdown, 0);
    Shown.clear();
    Tick();
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Play(3), (std::vector<TShown>{{1, 1, 1}, {1, 2, 2}, {1, 0, 1}}));
}

TEST_F(BufferIOTest, DestructionWhilePlayingIsClean) {
    TMessageQueue window;
    TPosixTimerService timers;
    auto engine = std::make_unique<TEngine>(&window, timers, nullptr, &Events);
    engine->Open({"a.img", "b.img"}, TEngine::TOpenMode::AddOnly);
    ASSERT_TRUE(engine->Step(TEngine::TStep::Current));
    std::this_thread::sleep_for(100ms);
    engine.reset();
    SUCCEED();
}

// The window thread switches movies, toggles and changes the rate while the reader and the real
// timer run. ThreadSanitizer checks the locking; the test checks that nothing is lost.
TEST_F(BufferIOTest, StressOfWindowOperationsWhilePlaying) {
    TMessageQueue window;
    TPosixTimerService timers;
    TEngine engine(&window, timers, nullptr, &Events);
    engine.Open({"a.img", "b.img", "c.img"}, TEngine::TOpenMode::AddOnly);
    ASSERT_TRUE(engine.Step(TEngine::TStep::Current));
    std::mt19937 random(12345);
    for (int op = 0; op < 1000; ++op) {
        switch (random() % 7) {
            case 0:
                engine.Step(TEngine::TStep::Next);
                break;
            case 1:
                engine.Step(TEngine::TStep::Previous);
                break;
            case 2:
                SetOption(engine, &TEngineOptions::Gamma, !engine.Options().Gamma);
                break;
            case 3:
                SetOption(engine, &TEngineOptions::FileBuffering, !engine.Options().FileBuffering);
                break;
            case 4:
                SetOption(engine, &TEngineOptions::Rate,
                          random() % 2 ? TTickRate::Rate50() : TTickRate::Rate55());
                break;
            case 5:
                engine.Step(TEngine::TStep::Current);
                break;
            default:
                std::this_thread::sleep_for(1ms);
                break;
        }
        while (auto message = window.TryTake()) engine.Handle(*message);
    }
    EXPECT_TRUE(Events.Failures().empty());
    EXPECT_NE(engine.MovieKind(), rkNone);
}

// Seeking: the frame asked for is the next one taken (paused: taken at once), the queue and the
// hold before it are cut, the frames after it follow in order; an AVI movie's sound starts at the
// frame's own start.
TEST_F(BufferIOTest, SeekFrameShowsTheFrameAskedForAndPlaysOnFromIt) {
    // Three blocks of holds 1, 2, 3: frames 1..9, the seek reads through block changes.
    Folder.Write("blocks.img", AsText(Movie({1, 2, 3}, 3)));
    Open({"blocks.img"});
    ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));
    ASSERT_EQ(Play(2).back(), (TShown{1, 2, 2}));
    Engine.SetPaused(true);
    ASSERT_TRUE(Engine.Seek(8));  // paused: on screen when the call returns
    Pump();
    EXPECT_EQ(Shown.back(), (TShown{1, 8, 2}));
    ASSERT_TRUE(Engine.Seek(4));
    Pump();
    EXPECT_EQ(Shown.back(), (TShown{1, 4, 1}));
    Engine.SetPaused(false);
    Shown.clear();
    // Playing on from frame 4 (held 1 tick): 5, 6, then 7 of the third block.
    EXPECT_EQ(Play(3), (std::vector<TShown>{{1, 5, 2}, {1, 6, 3}, {1, 7, 1}}));
    // Playing, the seek cuts what was queued: the frame asked for is the next one taken.
    ASSERT_TRUE(Engine.Seek(2));
    Shown.clear();
    EXPECT_EQ(Play(1), (std::vector<TShown>{{1, 2, 2}}));
    // The last frame (numbered 0 as an IMG movie's last), and past it the movie starts again.
    Engine.SetPaused(true);
    ASSERT_TRUE(Engine.Seek(9));
    Pump();
    EXPECT_EQ(Shown.back(), (TShown{1, 0, 3}));
    EXPECT_TRUE(Events.Failures().empty());
}

TEST_F(BufferIOTest, SeekFrameInAnAviMovieStartsItsSoundAtTheFrame) {
    test::TAviSpec spec;
    spec.Video.Frames = 50;  // 25 a second: frame 26 starts at 1 s, sound sample 8000
    spec.Video.GreyRamp = true;
    spec.Audio = test::TAviAudioSpec{};
    spec.Audio->Samples = 16000;
    test::WriteAvi(Folder.Prefix() + "sound.avi", spec);
    SetOption(Engine, &TEngineOptions::Gamma, false);  // the pictures as the file has them
    std::optional<TTickPicture> picture;               // the picture taken last
    Events.OnPicture = [&](const TTickPicture& taken) { picture = taken; };
    Open({"sound.avi"});
    ASSERT_TRUE(Engine.Step(TEngine::TStep::Current));
    Play(3);
    Engine.SetPaused(true);
    picture.reset();
    ASSERT_TRUE(Engine.Seek(26));
    std::optional<TFrameFacts> drawn;
    TEngineMessages::THandlers handlers;
    handlers.Draw = [&](const TFrameFacts& frame) { drawn = frame; };
    Engine.SetMessageHandlers(handlers);
    auto message = Window.TryTake();
    while (message && message->Message != WM_FRAMEREADY) message = Window.TryTake();
    ASSERT_TRUE(message);
    Handle(*message);  // drawn, then delivered
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->FrameNumber, 26);
    EXPECT_EQ(drawn->Kind, TTickPicture::TKind::Avi);
    const TSlotSound& sound = drawn->Sound;
    EXPECT_TRUE(sound.Format.has_value()) << "the wave output starts anew with the frame";
    EXPECT_GT(sound.Bytes, 0u);
    EXPECT_EQ(sound.FirstSample, 8000);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Frame, 26);
    ASSERT_FALSE(picture->IsImg());
    EXPECT_EQ(picture->ColourAt(0, 0)[0], test::GreyLevel(25));  // the ramp's 26th grey
    EXPECT_EQ(picture->ColourAt(picture->Width - 1, picture->Height - 1)[2], test::GreyLevel(25));
    Engine.SetPaused(false);
    Shown.clear();
    EXPECT_EQ(Play(2)[1].Frame, 28);
}

}  // namespace
}  // namespace torvane
