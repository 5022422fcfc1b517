// Faults while the engine plays, with the real reader thread: movies truncated or deleted under
// it, frames that cannot be decoded, the log file on a full device or in a folder that cannot be
// written, and no sound device. The test's thread is the window thread and ticks by hand.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "common/IOError.h"
#include "engine/AudioPlayWave.h"
#include "engine/Engine.h"
#include "engine/EngineMessages.h"
#include "logs/LogBook.h"
#include "platform/MessageQueue.h"
#include "platform/WindowMessages.h"
#include "sequence/RollsOrderLFN.h"
#include "tests/support/AviWriter.h"
#include "tests/support/FakeWaveDevice.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/ManualTimerService.h"
#include "tests/support/RecordingEngineEvents.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

using namespace std::chrono_literals;

struct TShown {
    int32_t Sequence;
    int32_t Frame;
    bool Picture;
};

// An IMG movie of `blocks` blocks of `frames` frames, hold 1; every frame repaints the panel.
std::string ImgMovie(int blocks, int frames) {
    test::TImgBuilder builder;
    for (int block = 0; block < blocks; ++block) {
        builder.Block();
        for (int frame = 0; frame < frames; ++frame)
            builder.Frame(1, 0, test::RunCodes(static_cast<uint8_t>(block + frame), 2560));
    }
    const test::TBytes bytes = builder.Bytes();
    return {bytes.begin(), bytes.end()};
}

class EngineFaultsTest : public ::testing::Test {
  protected:
    void Create(std::unique_ptr<TAudioPlayWave> audio = nullptr) {
        Engine = std::make_unique<TEngine>(&Window, Timers, std::move(audio), &Events);
        TEngineMessages::THandlers handlers;
        // Whether the tick handed out a picture of the frame it announced.
        Events.OnPicture = [this](const TTickPicture& picture) {
            PictureOf_ = {picture.Movie, picture.Frame};
        };
        handlers.Draw = [this](const TFrameFacts& frame) {
            const auto taken = std::exchange(PictureOf_, std::nullopt);
            const bool picture =
                taken && taken->first == frame.Movie && taken->second == frame.FrameNumber;
            Shown.push_back({frame.SequenceIndex, frame.FrameNumber, picture});
        };
        // A TIOError from the delivery is counted, as the window reports it.
        handlers.Error = [this](const std::exception& error) {
            if (dynamic_cast<const TIOError*>(&error))
                ++IOErrors;
            else
                ADD_FAILURE() << error.what();
        };
        Engine->SetMessageHandlers(std::move(handlers));
    }

    void Open(const std::vector<std::string>& names) {
        Engine->Open(names, TEngine::TOpenMode::AddOnly);
    }

    bool Playing() { return (Engine->State() != TPlayState::Idle); }

    int32_t Queued() { return Engine->Statistics().QueueCount; }

    // Waits until the ring is full (the reader has nothing more to do for now).
    void AwaitFullRing() {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (Queued() < RingSlots && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(Queued(), RingSlots);
    }

    // One tick once the reader has had its chance to queue the next frames; delivers what the
    // tick announced.
    void Tick() {
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (Queued() < 2 && Playing() && !ReaderDone &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(200us);
        Timers.Tick();
        while (auto message = Window.TryTake()) Engine->Handle(*message);
    }

    // CPU time of the whole process so far (ms).
    static double ProcessCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    }

    void Ticks(int count) {
        for (int i = 0; i < count; ++i) Tick();
    }

    // The reader posts its failures after leaving the engine's lock, so the engine may already
    // be idle a moment before the message comes: handles the window's messages until `count`
    // failures were told (at most 5 s).
    void AwaitFailures(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (Events.Failures().size() < count && std::chrono::steady_clock::now() < deadline)
            if (auto message = Window.WaitTake(10ms)) Engine->Handle(*message);
    }
    std::vector<TEngineFailure> Failures() const { return Events.Failures(); }

    // Frames shown of the movie at a sequence position from index `from` of Shown on.
    int ShownOf(int32_t sequence, std::size_t from = 0) const {
        int count = 0;
        for (std::size_t i = from; i < Shown.size(); ++i) count += Shown[i].Sequence == sequence;
        return count;
    }

    test::TScratchFolder Folder;
    test::TRecordingEngineEvents Events;
    TMessageQueue Window{1000};
    test::TManualTimerService Timers;
    std::unique_ptr<TEngine> Engine;  // handles the window's messages with the handlers above
    std::vector<TShown> Shown;
    // The movie and frame number of the picture the last tick handed out, until it is drawn.
    std::optional<std::pair<std::shared_ptr<const std::string>, int32_t>> PictureOf_;
    int IOErrors = 0;
    bool ReaderDone = false;  // the reader has nothing more to queue: ticks do not wait for it
};

// A read error in the middle of a movie: the decoder reports it and closes the movie. The frames
// queued before are all drawn, the reader waits without spinning, and Next movie works.
TEST_F(EngineFaultsTest, ImgMovieTruncatedWhilePlayingReportsOnceShowsWhatWasQueuedAndGoesOn) {
    Folder.Write("t.img", ImgMovie(20, 10));
    Folder.Write("a.img", ImgMovie(1, 3));
    Create();
    Open({Folder.Prefix() + "t.img", Folder.Prefix() + "a.img"});
    ASSERT_TRUE(Engine->Step(TEngine::TStep::Current));
    AwaitFullRing();  // blocks 1..4 are read; the cut falls after block 8
    std::filesystem::resize_file(Folder.Path() / "t.img", 1 + 8 * (2 + 10 * (5 + 22)));
    for (int i = 0; i < 300 && Failures().empty(); ++i) Tick();
    AwaitFailures(1);
    // The frames of the blocks before the cut, but for the last one decoded (the failed change
    // to the next block closes the decoder, which drops its prepared frame), then a.img.
    Ticks(120 - static_cast<int>(Shown.size()));
    ASSERT_GE(Shown.size(), 83u);
    for (std::size_t i = 0; i < 79; ++i) {
        EXPECT_EQ(Shown[i].Sequence, 1) << i;
        EXPECT_EQ(Shown[i].Frame, static_cast<int32_t>(i) + 1) << i;
        EXPECT_TRUE(Shown[i].Picture) << i;
    }
    EXPECT_EQ(Shown[79].Sequence, 2) << "a.img follows at once";
    EXPECT_EQ(Shown[79].Frame, 1);
    ASSERT_GE(Failures().size(), 1u);
    // The file ends where block 9's size would be.
    EXPECT_EQ(Failures()[0],
              (TEngineFailure{TEngineFailure::TKind::BadMovie, rkIMG,
                              TDecodeError{7, Folder.Prefix() + "t.img",
                                           "The file ends inside a block's size field: it is cut "
                                           "short or not an IMG movie."},
                              true}));
    // The show goes round: t.img plays to its cut each time, reported only the first time.
    Ticks(300);
    EXPECT_GE(ShownOf(2), 9);
    EXPECT_EQ(Failures().size(), 1u);
    EXPECT_TRUE(Playing());
}

// Waiting for each frame as the export does: after a read error in the only movie the wait
// learns at once that nothing more comes (it never waits out its time).
TEST_F(EngineFaultsTest, AWaitForFramesEndsAfterAReadErrorInTheOnlyMovie) {
    Folder.Write("t.img", ImgMovie(20, 10));
    Create();
    Open({Folder.Prefix() + "t.img"});
    ASSERT_TRUE(Engine->Step(TEngine::TStep::Current));
    AwaitFullRing();
    std::filesystem::resize_file(Folder.Path() / "t.img", 1 + 8 * (2 + 10 * (5 + 22)));
    ReaderDone = true;  // the wait below stands for the tick's own
    TFrameWait found = TFrameWait::Queued;
    for (int frames = 0; frames < 1000 && found == TFrameWait::Queued; ++frames) {
        found = Engine->WaitForFrame(60s);
        if (found == TFrameWait::Queued) Tick();
    }
    EXPECT_EQ(found, TFrameWait::NothingToRead);
    EXPECT_EQ(Shown.size(), 79u) << "the frames before the cut, then nothing";
    AwaitFailures(1);
    EXPECT_EQ(Failures().size(), 1u);
}

TEST_F(EngineFaultsTest, MovieDeletedWhilePlayingIsPassedOverAndReportedOnce) {
    Folder.Write("x.img", ImgMovie(10, 5));
    Folder.Write("a.img", ImgMovie(1, 3));
    Create();
    Open({Folder.Prefix() + "x.img", Folder.Prefix() + "a.img"});
    ASSERT_TRUE(Engine->Step(TEngine::TStep::Current));
    AwaitFullRing();  // 35 of x.img's 50 frames
    std::filesystem::remove(Folder.Path() / "x.img");
    Ticks(100);
    AwaitFailures(1);
    Ticks(50);
    EXPECT_EQ(ShownOf(1), 50) << "the open file still plays to its end";
    EXPECT_GE(ShownOf(2), 30) << "a.img plays on, x.img passed over each round";
    ASSERT_EQ(Failures().size(), 1u) << "x.img cannot be opened again: reported once";
    EXPECT_EQ(Failures()[0],
              (TEngineFailure{
                  TEngineFailure::TKind::CannotOpen, rkIMG,
                  TDecodeError{1, Folder.Prefix() + "x.img", "The file does not exist."}, true}));
    EXPECT_TRUE(Playing());
}

TEST_F(EngineFaultsTest, ASequenceWithoutAReadableMovieIdlesWithoutSpinning) {
    Folder.Write("x.img", ImgMovie(2, 5));
    Folder.Write("y.img", ImgMovie(1, 3));
    Create();
    Open({Folder.Prefix() + "x.img", Folder.Prefix() + "y.img"});
    ASSERT_TRUE(Engine->Step(TEngine::TStep::Current));
    AwaitFullRing();
    std::filesystem::remove(Folder.Path() / "x.img");
    std::filesystem::remove(Folder.Path() / "y.img");
    ReaderDone = true;
    Ticks(60);
    AwaitFailures(2);
    EXPECT_FALSE(Playing()) << "idle";
    const double cpuBefore = ProcessCpuMs();
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(ProcessCpuMs() - cpuBefore, 100.0) << "the reader sleeps while idle";
    EXPECT_EQ(Failures().size(), 2u) << "each movie reported once";
}

TEST_F(EngineFaultsTest, AviMovieTruncatedWhilePlayingEndsEachPassWhereItsFramesEnd) {
    test::TAviSpec spec;
    spec.Video.Width = 64;
    spec.Video.Height = 40;
    spec.Video.Frames = 60;
    test::WriteAvi(Folder.Prefix() + "t.avi", spec);
    Create();
    Open({Folder.Prefix() + "t.avi"});
    ASSERT_TRUE(Engine->Step(TEngine::TStep::Current));
    AwaitFullRing();
    const auto size = std::filesystem::file_size(Folder.Path() / "t.avi");
    std::filesystem::resize_file(Folder.Path() / "t.avi", size / 2);
    Ticks(2 * 60 * 2 + 10);  // two passes at 25 frames a second
    // A pass ends where the file's data now ends: each pass counts up from frame 1 without a
    // gap, the passes after the cut are shorter than the header's 60 frames, and the show goes on.
    ASSERT_GE(Shown.size(), 120u);
    std::vector<int32_t> passLengths{0};
    for (std::size_t i = 0; i < Shown.size(); ++i) {
        if (Shown[i].Frame == 1 && i > 0) passLengths.push_back(0);
        EXPECT_EQ(Shown[i].Frame, passLengths.back() + 1) << i;
        ++passLengths.back();
        if (i < 35) {
            EXPECT_TRUE(Shown[i].Picture) << "decoded before the cut: " << i;
        }
    }
    ASSERT_GE(passLengths.size(), 3u);
    for (std::size_t pass = 1; pass + 1 < passLengths.size(); ++pass)
        EXPECT_LT(passLengths[pass], 60) << "pass " << pass << " ends where the frames end";
    EXPECT_TRUE(Failures().empty()) << "passed over as the decoder documents";
    EXPECT_TRUE(Playing());
}

TEST_F(EngineFaultsTest, AviFramesThatFailToDecodeInTheMiddleArePassedOver) {
    test::TAviSpec spec;
    spec.Video.Frames = 40;
    for (int frame = 10; frame < 30; ++frame) spec.Video.BrokenFrames.insert(frame);
    test::TAviAudioSpec audio;
    audio.Codec = "pcm_u8";
    audio.Samples = 40 * 8000 / 25;
    spec.Audio = audio;
    test::WriteAvi(Folder.Prefix() + "b.avi", spec);
    auto device = std::make_unique<test::TFakeWaveDevice>();
    test::TFakeWaveDevice* fake = device.get();
    Create(std::make_unique<TAudioPlayWave>(std::move(device)));
    Open({Folder.Prefix() + "b.avi"});
    ASSERT_TRUE(Engine->Step(TEngine::TStep::Current));
    Ticks(2 * 40 * 2 + 4);
    ASSERT_GE(Shown.size(), 80u);
    for (std::size_t i = 0; i < 80; ++i) {
        const int frame = int(i % 40);
        EXPECT_EQ(Shown[i].Frame, frame + 1) << i;
        EXPECT_EQ(Shown[i].Picture, frame < 10 || frame >= 30) << i;
    }
    EXPECT_TRUE(Failures().empty());
    // The sound goes on through the frames without pictures: every frame's share was queued.
    EXPECT_GE(fake->WrittenBytes, uint64_t(2 * 40 * 8000 / 25) - 1024);
}

TEST_F(EngineFaultsTest, LogFileOnAFullDiskReportsTheErrorOnceAndLosesNothingElse) {
    test::TFixedClock clock(1000, {2026, 12, 16, 14, 5, 7, 0});
    test::TCurrentDirectory inFolder(Folder.Path());
    Folder.Write("a.img", ImgMovie(1, 3));
    Folder.Write("b.img", ImgMovie(1, 2));
    Create();
    ASSERT_TRUE(Engine->LogBook().SetLogging(true));
    const test::TFileSizeLimit diskFull;
    Open({"a.img", "b.img"});
    ASSERT_TRUE(Engine->Step(TEngine::TStep::Current));
    Ticks(50);
    // Every pass after the first ends in a record, and each record fails to be written; the
    // failure is raised once, its repeats go to the diagnostic output only.
    int records = 0;
    for (std::size_t i = 1; i < Shown.size(); ++i) records += Shown[i].Frame == 1;
    EXPECT_GT(records, 5);
    EXPECT_EQ(IOErrors, 1);
    // Nothing else is lost: the frames follow each other, and every slot went back to the ring.
    const int32_t numbers[5] = {1, 2, 0, 1, 0};  // a pass's last IMG frame is numbered 0
    for (std::size_t i = 0; i < Shown.size(); ++i) {
        EXPECT_EQ(Shown[i].Frame, numbers[i % 5]) << i;
        EXPECT_EQ(Shown[i].Sequence, i % 5 < 3 ? 1 : 2) << i;
    }
    EXPECT_EQ(Engine->Statistics().WindowCount, 0);
    EXPECT_TRUE(Engine->LogBook().IsOpen()) << "logging stays on";
    EXPECT_TRUE(Playing());
}

// A folder where no file can be created: /proc, even for root; for other users also a folder
// without write permission.
TEST_F(EngineFaultsTest, LogFolderThatCannotBeWrittenLeavesLoggingOff) {
    std::vector<std::filesystem::path> folders = {"/proc"};
    if (::geteuid() != 0) {
        Folder.MakeFolder("locked");
        ::chmod((Folder.Path() / "locked").c_str(), 0555);
        folders.push_back(Folder.Path() / "locked");
    }
    Folder.Write("a.img", ImgMovie(1, 3));
    Create();
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.string());
        test::TCurrentDirectory inFolder(folder);
        EXPECT_FALSE(Engine->LogBook().SetLogging(true));
        EXPECT_FALSE(Engine->LogBook().IsOpen());
    }
    Open({Folder.Prefix() + "a.img"});
    ASSERT_TRUE(Engine->Step(TEngine::TStep::Current));
    Ticks(20);
    EXPECT_EQ(IOErrors, 0);
    EXPECT_GE(Shown.size(), 18u);
    EXPECT_TRUE(Failures().empty());
}

TEST_F(EngineFaultsTest, NoSoundDeviceLetsTheAviPlaySilently) {
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    const std::string previous = saved ? saved : "";
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    test::TAviSpec spec;
    spec.Video.Frames = 20;
    spec.Audio = test::TAviAudioSpec{"pcm_s16le", 8000, 1, 20 * 8000 / 25};
    test::WriteAvi(Folder.Prefix() + "s.avi", spec);
    Create();  // the real wave output on SDL
    Open({Folder.Prefix() + "s.avi"});
    ASSERT_TRUE(Engine->Step(TEngine::TStep::Current));
    Ticks(2 * 20 * 2);
    if (saved) {
        ::setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    } else {
        ::unsetenv("SDL_AUDIODRIVER");
    }
    ASSERT_GE(Shown.size(), 40u);
    for (std::size_t i = 0; i < 40; ++i) {
        EXPECT_EQ(Shown[i].Frame, int32_t(i % 20) + 1);
        EXPECT_TRUE(Shown[i].Picture);
    }
    EXPECT_FALSE(Engine->WaveOutput().Active);
    EXPECT_EQ(Engine->WaveOutput().HeldBlocks(), 0u) << "blocks that cannot be played are freed";
    EXPECT_TRUE(Failures().empty());
}

}  // namespace
}  // namespace torvane
