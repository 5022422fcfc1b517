// TAudioPlayWave: block ownership and device handling with a fake device, and the real SDL device
// writing through SDL's "disk" driver into a file.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "engine/AudioPlayWave.h"
#include "platform/WindowMessages.h"
#include "platform/audio/SdlWaveDevice.h"
#include "tests/support/AviWriter.h"
#include "tests/support/FakeWaveDevice.h"
#include "tests/support/RecordingPoster.h"

namespace torvane {
namespace {

// Eight-bit mono PCM has one byte per sample, so BlockAlign is 1 and the byte rate equals the
// sample rate; at the default 8000 that is 8 bytes a millisecond, the scale the
// KeepSoundWithPictures cases use.
TWaveFormatEx Pcm8Mono(uint32_t rate = 8000) {
    TWaveFormatEx format;
    format.Channels = 1;
    format.SamplesPerSec = rate;
    format.BitsPerSample = 8;
    format.BlockAlign = 1;
    format.AvgBytesPerSec = rate;
    return format;
}

// A block of `size` bytes, none of them 0x80 (the silence of 8-bit sound), starting at `seed`.
TWaveBlockPtr MakeBlock(std::size_t size, int seed) {
    auto block = std::make_unique<TWaveBlock>(size);
    for (std::size_t i = 0; i < size; ++i) {
        const uint8_t value = uint8_t(seed * 37 + i * 3);
        block->Bytes[i] = value == 0x80 ? 0x81 : value;
    }
    // Blocks start marked done, so the check that a queued block is not done shows that Play
    // cleared the flag.
    block->Header.Flags = WHDR_DONE;
    return block;
}

// Every recorded message must be MM_WOM_DONE; its LParam carries the returned header, kept in
// posting order.
std::vector<TWaveHdr*> DoneHeaders(const std::vector<TWindowMessage>& messages) {
    std::vector<TWaveHdr*> headers;
    for (const auto& message : messages) {
        EXPECT_EQ(message.Message, MM_WOM_DONE);
        headers.push_back(reinterpret_cast<TWaveHdr*>(message.LParam));
    }
    return headers;
}

// ---- with the fake device ----

class AudioPlayWaveFakeTest : public ::testing::Test {
  protected:
    AudioPlayWaveFakeTest() {
        auto device = std::make_unique<test::TFakeWaveDevice>();
        // The raw pointer is taken before ownership moves into TAudioPlayWave, and it stays valid
        // only while Audio lives.
        Device = device.get();
        Audio = std::make_unique<TAudioPlayWave>(std::move(device));
    }

    // Declared before Audio, so it is destroyed after it: reports posted while Audio is torn down
    // still reach a living poster.
    test::TRecordingPoster Window;
    test::TFakeWaveDevice* Device = nullptr;  // owned by Audio
    std::unique_ptr<TAudioPlayWave> Audio;
    const TWaveFormatEx Format = Pcm8Mono();
};

TEST_F(AudioPlayWaveFakeTest, PlayBeforeStartFreesTheBlock) {
    // Without Start, Play refuses the block and frees it at once instead of holding it; a null
    // block is refused the same way.
    EXPECT_FALSE(Audio->Play(MakeBlock(100, 1)));
    EXPECT_EQ(Audio->HeldBlocks(), 0u);
    EXPECT_FALSE(Audio->Active);
    EXPECT_TRUE(Device->Written.empty());
    EXPECT_FALSE(Audio->Play(nullptr));
}

TEST_F(AudioPlayWaveFakeTest, PlayedBlocksAreHeldUntilBlockDone) {
    ASSERT_TRUE(Audio->Start(&Window, &Format));
    EXPECT_TRUE(Audio->Active);
    auto first = MakeBlock(10, 1);
    auto second = MakeBlock(10, 2);
    TWaveHdr* headers[2] = {&first->Header, &second->Header};
    EXPECT_TRUE(Audio->Play(std::move(first)));
    EXPECT_TRUE(Audio->Play(std::move(second)));
    EXPECT_EQ(Device->Written, (std::vector<TWaveHdr*>{headers[0], headers[1]}));
    EXPECT_EQ(headers[0]->Flags & WHDR_DONE, 0u) << "queued blocks are not done";
    // The fake finishes its oldest block, which posts one MM_WOM_DONE report to the window; the
    // block stays held until BlockDone is called with its header.
    Device->FinishOne();
    EXPECT_EQ(DoneHeaders(Window.TakeMessages()), (std::vector<TWaveHdr*>{headers[0]}));
    Audio->BlockDone(headers[0]);
    EXPECT_EQ(Audio->HeldBlocks(), 1u);
    Audio->BlockDone(headers[0]);  // already freed: ignored
    TWaveHdr stranger;
    Audio->BlockDone(&stranger);
    EXPECT_EQ(Audio->HeldBlocks(), 1u);
}

TEST_F(AudioPlayWaveFakeTest, StartTwiceResetsAndReopens) {
    ASSERT_TRUE(Audio->Start(&Window, &Format));
    std::vector<TWaveHdr*> played;
    for (int i = 0; i < 3; ++i) {
        auto block = MakeBlock(10, i);
        played.push_back(&block->Header);
        ASSERT_TRUE(Audio->Play(std::move(block)));
    }
    // A second Start closes the open device, which returns each queued block as a report in the
    // order played, then opens again: two opens and one close.
    ASSERT_TRUE(Audio->Start(&Window, &Format));
    EXPECT_EQ(Device->Opens, 2);
    EXPECT_EQ(Device->Closes, 1);
    EXPECT_TRUE(Device->IsOpen());
    EXPECT_TRUE(Audio->Active);
    EXPECT_EQ(DoneHeaders(Window.TakeMessages()), played) << "every queued block comes back";
    EXPECT_EQ(Audio->HeldBlocks(), 3u) << "returned blocks wait for BlockDone";
    for (TWaveHdr* header : played) Audio->BlockDone(header);
    EXPECT_EQ(Audio->HeldBlocks(), 0u);
}

TEST_F(AudioPlayWaveFakeTest, BlocksReturnedAfterStopAreStillFreed) {
    ASSERT_TRUE(Audio->Start(&Window, &Format));
    auto block = MakeBlock(10, 1);
    TWaveHdr* header = &block->Header;
    ASSERT_TRUE(Audio->Play(std::move(block)));
    Audio->Stop();
    EXPECT_FALSE(Audio->Active);
    EXPECT_FALSE(Device->IsOpen());
    ASSERT_TRUE(Audio->Start(&Window, &Format));  // another device open when the report arrives
    EXPECT_EQ(DoneHeaders(Window.TakeMessages()), (std::vector<TWaveHdr*>{header}));
    // BlockDone frees the block although the device it was written to is closed and another one is
    // open by now.
    Audio->BlockDone(header);
    EXPECT_EQ(Audio->HeldBlocks(), 0u);
}

TEST_F(AudioPlayWaveFakeTest, FailuresLeaveTheDeviceClosedAndFreeBlocks) {
    ASSERT_TRUE(Audio->Start(&Window, &Format));
    // A failed Start leaves the device closed even though the first Start had opened it.
    EXPECT_FALSE(Audio->Start(&Window, nullptr)) << "no format";
    EXPECT_FALSE(Device->IsOpen());
    EXPECT_FALSE(Audio->Active);
    Device->RefuseOpen = true;
    EXPECT_FALSE(Audio->Start(&Window, &Format)) << "no device accepts the format";
    EXPECT_FALSE(Audio->Active);
    // With no device open, Play refuses the block just as it does before any Start.
    EXPECT_FALSE(Audio->Play(MakeBlock(10, 1)));
    Device->RefuseOpen = false;
    ASSERT_TRUE(Audio->Start(&Window, &Format));
    Device->RefuseWrite = true;
    // A refused write frees the block and posts no report, so no BlockDone is needed for it.
    EXPECT_FALSE(Audio->Play(MakeBlock(10, 2)));
    EXPECT_EQ(Audio->HeldBlocks(), 0u);
    EXPECT_TRUE(Window.Messages().empty());
}

TEST_F(AudioPlayWaveFakeTest, StopWhenClosedDoesNothing) {
    // Nothing is open, so Stop must neither reset nor close the device.
    Audio->Stop();
    EXPECT_EQ(Device->Resets, 0);
    EXPECT_EQ(Device->Closes, 0);
    ASSERT_TRUE(Audio->OpenDevice(&Window, &Format));
    EXPECT_FALSE(Audio->Active) << "only Start sets Active";
    ASSERT_TRUE(Audio->Play(MakeBlock(10, 1)));
    EXPECT_TRUE(Audio->Active) << "a queued block sets Active";
    // Destruction stops the device and frees the block held (a leak checker would tell).
    Audio.reset();
    // Destroying Audio returned the queued block through the window: one report, though nobody
    // calls BlockDone for it.
    EXPECT_EQ(Window.Messages().size(), 1u);
}

// KeepSoundWithPictures at 8000 one-byte samples a second (8 bytes a millisecond), with blocks of
// samples 0..799 and 800..1599 queued: what the device must still play from a frame on is known,
// and what it has left decides between nothing, silence (sound ahead) and dropping (sound behind).
TEST_F(AudioPlayWaveFakeTest, VolumeScalesEachBlockAsItIsPlayedAndStaysAcrossStarts) {
    // Samples of each depth as the device reads them, and what they become at the level.
    const auto pcm = [](uint16_t bits, uint16_t tag = WAVE_FORMAT_PCM) {
        TWaveFormatEx format = Pcm8Mono();
        format.FormatTag = tag;
        format.BitsPerSample = bits;
        // Mono, so one frame is one sample of bits / 8 bytes.
        format.BlockAlign = static_cast<uint16_t>(bits / 8);
        return format;
    };
    // Appends each argument's object bytes in the machine's own byte order.
    const auto bytesOf = [](auto... samples) {
        std::vector<uint8_t> bytes;
        (bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&samples),
                      reinterpret_cast<const uint8_t*>(&samples) + sizeof(samples)),
         ...);
        return bytes;
    };
    // In the expected values each half goes to the larger magnitude: 8-bit 255 is 127 above 128,
    // half of that is 63.5, giving 192; 16-bit -3 gives -2; 32-bit 7 gives 4. The 24-bit case
    // holds little-endian three-byte samples: bytes 00 00 80 are -8388608, a quarter is -2097152,
    // bytes 00 00 E0; 40 00 00 is 64, a quarter 16.
    const struct {
        const char* Name;
        TWaveFormatEx Format;
        double Level;
        std::vector<uint8_t> In, Out;
    } cases[] = {
        {"8 bits around 128", pcm(8), 0.5, {0, 128, 255, 100}, {64, 128, 192, 114}},
        {"16 bits signed", pcm(16), 0.5, bytesOf(int16_t(-32768), int16_t(1000), int16_t(-3)),
         bytesOf(int16_t(-16384), int16_t(500), int16_t(-2))},
        {"24 bits signed",
         pcm(24),
         0.25,
         {0x00, 0x00, 0x80, 0x40, 0x00, 0x00},
         {0x00, 0x00, 0xE0, 0x10, 0x00, 0x00}},
        {"32 bits signed", pcm(32), 0.5, bytesOf(int32_t(-2000000000), int32_t(7)),
         bytesOf(int32_t(-1000000000), int32_t(4))},
        {"float", pcm(32, 3), 0.5, bytesOf(0.8f, -1.0f), bytesOf(0.4f, -0.5f)},
        {"silent", pcm(16), 0.0, bytesOf(int16_t(1234), int16_t(-1)),
         bytesOf(int16_t(0), int16_t(0))},
        {"full level leaves the sound alone", pcm(16), 1.0, bytesOf(int16_t(-7), int16_t(9)),
         bytesOf(int16_t(-7), int16_t(9))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Audio->SetVolume(c.Level);
        ASSERT_TRUE(Audio->Start(&Window, &c.Format));  // a new movie keeps the level
        auto block = std::make_unique<TWaveBlock>(c.In.size());
        std::copy(c.In.begin(), c.In.end(), block->Bytes.begin());
        const TWaveHdr* header = &block->Header;
        ASSERT_TRUE(Audio->Play(std::move(block)));
        // The header read after Play shows the bytes the device was handed, so the scaling is done
        // by the time of the write.
        ASSERT_EQ(Device->Written.back(), header);
        EXPECT_EQ(std::vector<uint8_t>(header->Data, header->Data + header->BufferLength), c.Out);
        EXPECT_EQ(Audio->Volume(), c.Level);
    }
    // Levels outside 0 to 1 are clamped: 1.7 reads back as 1, and -1 as 0.
    Audio->SetVolume(1.7);
    EXPECT_EQ(Audio->Volume(), 1.0);
    Audio->SetVolume(-1);
    EXPECT_EQ(Audio->Volume(), 0.0);
}

TEST_F(AudioPlayWaveFakeTest, KeepSoundWithPicturesHoldsTheSoundWithinItsLimitsOfTheFrame) {
    struct TCase {
        const char* Name;
        uint64_t Played;      // bytes the device has played
        int32_t FrameSample;  // where the frame on show begins
        uint64_t Silence;     // silence expected
        uint64_t Skipped;     // bytes expected dropped
    } cases[] = {
        {"in step", 400, 400, 0, 0},
        {"ahead within the limit", 520, 400, 0, 0},    // +15 ms
        {"ahead beyond the limit", 600, 400, 280, 0},  // +25 ms: 35 ms of silence, to -10
        {"behind within the limit", 40, 400, 0, 0},    // -45 ms
        {"behind beyond the limit", 0, 400, 0, 320},   // -50 ms: drop 40 ms, to -10
        {"no sound for the frame", 0, -1, 0, 0},
        {"frame after the newest block", 0, 1700, 0, 1600},  // all queued sound is late
        {"frame after the newest block, partly played", 900, 1700, 0, 700},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts again: this Start returns the previous case's queued blocks as reports,
        // which the loop's end frees together with any that the drop returned.
        ASSERT_TRUE(Audio->Start(&Window, &Format));
        // Two 800-byte blocks tagged with first samples 0 and 800, so the queue covers samples 0
        // to 1599, a tenth of a second each.
        for (int32_t first : {0, 800}) {
            auto block = MakeBlock(800, first);
            block->FirstSample = first;
            ASSERT_TRUE(Audio->Play(std::move(block)));
        }
        // At one byte a sample, bytes and samples count alike: in the partly played case the frame
        // at 1700 lies past the queue's last sample 1599, and 900 played leaves 700 queued, all
        // dropped.
        Device->PlayBytes(c.Played);
        // The counters add up across cases, so each case checks only what its own call added.
        const uint64_t silenceBefore = Audio->SilenceInserted;
        const uint64_t skippedBefore = Device->Skipped;
        Audio->KeepSoundWithPictures(c.FrameSample);
        EXPECT_EQ(Device->SilenceDue, c.Silence);
        EXPECT_EQ(Audio->SilenceInserted - silenceBefore, c.Silence);
        EXPECT_EQ(Device->Skipped - skippedBefore, c.Skipped);
        EXPECT_EQ(Device->PlayedBytes(), c.Played + c.Skipped) << "dropped sound counts as played";
        for (const TWindowMessage& message : Window.TakeMessages())
            Audio->BlockDone(reinterpret_cast<TWaveHdr*>(message.LParam));
    }
    Audio->Stop();
    // After Stop there is no device, so the call inserts no silence.
    Audio->KeepSoundWithPictures(400);  // closed: nothing
    EXPECT_EQ(Device->SilenceDue, 0u);
}

// ---- with SDL's disk driver ----

class AudioPlayWaveDiskTest : public ::testing::Test {
  protected:
    // Set before any device opens: the disk driver writes what it plays into File.
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", File.c_str(), 1);
    }
    // Going back to the dummy driver keeps later tests in this process from writing to the removed
    // file.
    void TearDown() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::filesystem::remove(File);
    }

    // Waits (without a time limit on the result) until `count` reports have arrived, or gives up
    // after a generous while so that a broken device fails the test instead of hanging it.
    void AwaitReports(std::size_t count) {
        // Polls every 5 ms; the 20-second limit only stops a hung device, and the ASSERT_GE below
        // fails if reports are still missing.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Window.Messages().size() < count && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_GE(Window.Messages().size(), count);
    }

    // What the device wrote, without the silence it plays when nothing is queued.
    std::vector<uint8_t> WrittenSound() const {
        std::ifstream file(File, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        // Stripping 0x80 removes the driver's silence; MakeBlock never writes that byte, so every
        // byte of a block is left.
        std::erase(bytes, uint8_t{0x80});
        return bytes;
    }

    const std::string File = test::TempPath("disk-audio.raw");
    test::TRecordingPoster Window;
    const TWaveFormatEx Format = Pcm8Mono();
};

TEST_F(AudioPlayWaveDiskTest, DeviceWritesTheBlocksInOrderAndReturnsEachOnce) {
    TAudioPlayWave audio(std::make_unique<TSdlWaveDevice>());
    ASSERT_TRUE(audio.Start(&Window, &Format)) << SDL_GetError();
    std::vector<uint8_t> expected;
    std::vector<TWaveHdr*> played;
    // Blocks of 300, 350, 400 and 450 bytes go out in order; with silence removed, the file must
    // hold exactly their bytes, each block once.
    for (int i = 0; i < 4; ++i) {
        auto block = MakeBlock(300 + 50 * i, i);
        expected.insert(expected.end(), block->Bytes.begin(), block->Bytes.end());
        played.push_back(&block->Header);
        ASSERT_TRUE(audio.Play(std::move(block)));
    }
    AwaitReports(played.size());
    const auto reported = DoneHeaders(Window.TakeMessages());
    EXPECT_EQ(reported, played);
    for (TWaveHdr* header : reported) {
        EXPECT_EQ(header->Flags & WHDR_DONE, WHDR_DONE);
        audio.BlockDone(header);
    }
    EXPECT_EQ(audio.HeldBlocks(), 0u);
    // Every block was already returned and freed, so Stop posts nothing more.
    audio.Stop();
    EXPECT_TRUE(Window.Messages().empty()) << "nothing reported twice";
    EXPECT_EQ(WrittenSound(), expected);
}

TEST_F(AudioPlayWaveDiskTest, StartTwiceReturnsTheQueuedBlocks) {
    TAudioPlayWave audio(std::make_unique<TSdlWaveDevice>());
    ASSERT_TRUE(audio.Start(&Window, &Format)) << SDL_GetError();
    std::vector<TWaveHdr*> played;
    for (int i = 0; i < 3; ++i) {
        auto block = MakeBlock(8000, i);  // a second each: still queued at the second Start
        played.push_back(&block->Header);
        ASSERT_TRUE(audio.Play(std::move(block)));
    }
    // Start with blocks still playing returns them as reports even though SDL has not finished
    // them; the device then takes a new block after the restart.
    ASSERT_TRUE(audio.Start(&Window, &Format));
    AwaitReports(played.size());
    EXPECT_EQ(DoneHeaders(Window.TakeMessages()), played);
    for (TWaveHdr* header : played) audio.BlockDone(header);
    EXPECT_EQ(audio.HeldBlocks(), 0u);
    auto block = MakeBlock(200, 9);
    TWaveHdr* last = &block->Header;
    ASSERT_TRUE(audio.Play(std::move(block)));
    AwaitReports(1);
    EXPECT_EQ(DoneHeaders(Window.TakeMessages()), (std::vector<TWaveHdr*>{last}));
    audio.BlockDone(last);
    audio.Stop();
    EXPECT_TRUE(Window.Messages().empty());
}

TEST_F(AudioPlayWaveDiskTest, SilenceInsertedAndSoundSkippedShapeWhatIsWritten) {
    TSdlWaveDevice device;
    ASSERT_TRUE(device.Open(&Window, Format)) << SDL_GetError();
    // 8000 bytes of silence is one second at this rate, queued before either block.
    device.InsertSilence(8000);  // a second
    auto first = MakeBlock(8000, 1);
    auto second = MakeBlock(800, 2);
    ASSERT_TRUE(device.Write(&first->Header));
    ASSERT_TRUE(device.Write(&second->Header));
    // Skip reports the 4000 bytes it dropped; of the 8800 bytes of sound queued, 4800 remain, and
    // the second block must survive whole.
    EXPECT_EQ(device.Skip(4000), 4000u);  // half of the first block, wherever it has got to
    AwaitReports(2);
    device.Close();
    std::ifstream file(File, std::ios::binary);
    const std::vector<uint8_t> written{std::istreambuf_iterator<char>(file), {}};
    const auto sound =
        std::find_if(written.begin(), written.end(), [](uint8_t b) { return b != 0x80; });
    EXPECT_GE(sound - written.begin(), 8000) << "the silence comes before the sound";
    std::vector<uint8_t> expected(second->Bytes.begin(), second->Bytes.end());
    const std::vector<uint8_t> played = WrittenSound();
    ASSERT_EQ(played.size(), 8000u + 800u - 4000u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.end() - 800))
        << "the second block whole, at the end";
}

TEST_F(AudioPlayWaveDiskTest, PlayBeforeStartFreesTheBlock) {
    // With the real device, a refused Play opens nothing, so the disk driver never creates File.
    TAudioPlayWave audio(std::make_unique<TSdlWaveDevice>());
    EXPECT_FALSE(audio.Play(MakeBlock(100, 1)));
    EXPECT_EQ(audio.HeldBlocks(), 0u);
    EXPECT_FALSE(std::filesystem::exists(File)) << "no device was opened";
}

}  // namespace
}  // namespace torvane
