// Sound against pictures through the whole engine: an AVI movie whose frames flash white once a
// second and whose sound clicks at the same moments plays through the real reader thread into a
// wave device that plays one tick's worth of sound a tick. Whatever the decoder reads ahead, each
// click must be heard when its flash is shown, over more than one pass. A device whose clock runs
// fast or slow against the timer is kept with the pictures by the wave output.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "engine/AudioPlayWave.h"
#include "engine/Engine.h"
#include "engine/EngineEvents.h"
#include "platform/MessageQueue.h"
#include "platform/WindowMessages.h"
#include "sequence/RollsOrderLFN.h"
#include "tests/support/AviWriter.h"
#include "tests/support/FakeWaveDevice.h"
#include "tests/support/ManualTimerService.h"
#include "tests/support/RecordingMessageBox.h"
#include "tests/support/ScratchFolder.h"
#include "tools/torvane-tool/AvOffsetMeter.h"

namespace torvane {
namespace {

using namespace std::chrono_literals;

constexpr int Fps = 25;
constexpr int Frames = 75;  // 3 s a pass
constexpr int TicksPerFrame = 50 / Fps;
constexpr double FramePeriodMs = 1000.0 / Fps;

struct TSyncCase {
    const char* Name;
    const char* Codec;  // pcm_u8, pcm_s16le, or compressed (played as 16-bit PCM)
    int SampleRate;
    int Channels;
    double DeviceSpeed;  // sound played a tick, as a share of one tick's worth
};

void PrintTo(const TSyncCase& c, std::ostream* out) {
    *out << c.Name;
}

class AvSyncTest : public ::testing::TestWithParam<TSyncCase> {
  protected:
    AvSyncTest() {
        test::TAviSpec spec;
        spec.Video.Rate = Fps;
        spec.Video.Frames = Frames;
        spec.Video.FlashEvery = Fps;
        test::TAviAudioSpec audio;
        audio.Codec = GetParam().Codec;
        audio.SampleRate = GetParam().SampleRate;
        audio.Channels = GetParam().Channels;
        audio.Samples = Frames * audio.SampleRate / Fps;
        audio.ClickEvery = audio.SampleRate;  // at every flash
        audio.ClickSamples = audio.SampleRate / 200;
        spec.Audio = audio;
        test::WriteAvi(Folder.Prefix() + "flash.avi", spec);
        Align = (Is8Bit() ? 1 : 2) * audio.Channels;
        BytesPerTick = audio.SampleRate * Align / 50;

        auto device = std::make_unique<test::TFakeWaveDevice>();
        Device = device.get();
        // The tick's picture, as the window takes it: whether the frame flashes (its bottom-left
        // pixel), for the frame number it carries.
        Pictures = std::make_unique<TPictureEvents>([this](const TTickPicture& picture) {
            TakenFrame = picture.Frame;
            TakenFlash = !picture.IsImg() && picture.ColourAt(0, picture.Height - 1)[2] > 128;
        });
        Engine = std::make_unique<TEngine>(
            &Window, Timers, std::make_unique<TAudioPlayWave>(std::move(device)), Pictures.get());
        // Before each delivery: the frame's picture and the sound it hands to the device.
        TEngineMessages::THandlers handlers;
        handlers.Draw = [this](const TFrameFacts& frame) {
            EXPECT_EQ(std::exchange(TakenFrame, -1), frame.FrameNumber)
                << "a picture for each frame";
            Flash = TakenFlash;
            const TSlotSound& sound = frame.Sound;
            if (sound.Format) Meter.SoundStarted(*sound.Format, 1, FramePeriodMs);
            Meter.FrameDelivered(1, frame.FrameNumber);
            ShownFrame = frame.FrameNumber;
            if (sound.Bytes > 0) Meter.BlockQueued(sound.FirstSample, sound.Bytes);
            ++Shown;
            NewFrame = true;
        };
        Engine->SetMessageHandlers(std::move(handlers));
        Engine->Open({Folder.Prefix() + "flash.avi"}, TEngine::TOpenMode::AddOnly);
    }

    // Delivers what the tick announced (the device keeps a copy of the sound handed to it), and
    // hands finished blocks back to the output.
    void Pump() {
        while (auto message = Window.TryTake()) Engine->Handle(*message);
    }

    // One tick once the reader has frames queued; the device then plays one tick of sound.
    void Tick() {
        NewFrame = false;
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (Engine->Statistics().QueueCount < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(200us);
        Timers.Tick();
        Pump();
    }

    // One tick's worth of sound at the device's speed, in whole samples.
    void PlayOneTick() {
        Owed += BytesPerTick * GetParam().DeviceSpeed;
        const auto bytes = static_cast<uint64_t>(Owed) / Align * Align;
        Owed -= double(bytes);
        Device->PlayBytes(bytes);
    }

    static bool Is8Bit() { return std::string(GetParam().Codec) == "pcm_u8"; }
    static bool IsPcm() { return Is8Bit() || std::string(GetParam().Codec) == "pcm_s16le"; }

    // Whether the sound handed to the device is silent at that byte.
    bool SilentAt(uint64_t byte) const {
        const std::vector<uint8_t>& sound = Device->WrittenData;
        if (Is8Bit()) return byte >= sound.size() || sound[byte] == 0x80;
        int16_t value = 0;
        if (byte + 2 <= sound.size()) std::memcpy(&value, &sound[byte], 2);
        return value == 0;
    }

    test::TScratchFolder Folder;
    test::TRecordingMessageBox Boxes;
    TMessageQueue Window{1000};
    test::TManualTimerService Timers;
    test::TFakeWaveDevice* Device = nullptr;   // owned by the engine's wave output
    std::unique_ptr<TPictureEvents> Pictures;  // the engine's events; outlive it
    std::unique_ptr<TEngine> Engine;
    TAvOffsetMeter Meter;
    uint64_t Align = 0;  // bytes of one sample in all channels
    uint64_t BytesPerTick = 0;
    double Owed = 0.0;        // bytes the device is behind with
    bool Flash = false;       // the frame on show is white
    int32_t TakenFrame = -1;  // the frame of the picture the last tick handed out; -1: none
    bool TakenFlash = false;  // and whether it is white
    bool NewFrame = false;    // the last tick announced a frame
    int32_t ShownFrame = 0;
    int Shown = 0;
};

TEST_P(AvSyncTest, EachClickIsHeardWhenItsFlashIsShown) {
    ASSERT_TRUE(Engine->Step(TEngine::TStep::Current));
    const bool exact = GetParam().DeviceSpeed == 1.0;
    int flashes = 0;
    for (int tick = 0; tick < 2 * Frames * TicksPerFrame + 20; ++tick) {
        Tick();
        if (Shown == 0) continue;
        const uint64_t played = Device->PlayedBytes();
        Meter.Sample(1, ShownFrame, played);
        if (exact && NewFrame) {
            EXPECT_NEAR(Meter.Offsets().back(), 0.0, 1e-6) << "tick " << tick;
        }
        if (exact && IsPcm() && NewFrame && Flash) {
            // The flash has just been shown: the device is about to play the click's first
            // sample, and what it played last was silence.
            ++flashes;
            EXPECT_FALSE(SilentAt(played)) << "tick " << tick;
            if (played > 0) {
                EXPECT_TRUE(SilentAt(played - Align)) << "tick " << tick;
            }
        }
        PlayOneTick();
    }
    const TAvSummary summary = Meter.Summary();
    if (exact) {
        if (IsPcm()) {
            EXPECT_GE(flashes, 2 * Frames / Fps) << "the flashes of two passes";
        }
        EXPECT_EQ(summary.Lag.Count, 0) << "no sound missing: the device never ran dry";
        EXPECT_LE(summary.Lead.Max, 1000.0 / 50) << "at most the second tick of a frame";
        EXPECT_EQ(Engine->WaveOutput().SilenceInserted + Engine->WaveOutput().SoundSkipped, 0u);
    } else {
        // Left alone, a slow device would fall 2% of 6 s (120 ms) behind the pictures; a fast
        // one runs ahead only as far as the sound read ahead reaches. The offset stays within
        // the wave output's limits (and a tick's worth on the frames' second ticks).
        EXPECT_LE(summary.Lead.Max, TAudioPlayWave::LeadLimitMs + 1000.0 / 50 + 2);
        EXPECT_GE(summary.Lag.Max, -TAudioPlayWave::LagLimitMs - 2);
        if (GetParam().DeviceSpeed < 1.0) {
            EXPECT_GT(Engine->WaveOutput().SoundSkipped, 0u);
        }
    }
    EXPECT_TRUE(Boxes.Boxes().empty());
}

// Files as ordinary tools write them: 1024-sample packets, whose size the file suggests as the
// sound's buffer (at 44.1 and 48 kHz stereo about half a frame's sound).
INSTANTIATE_TEST_SUITE_P(Formats, AvSyncTest,
                         ::testing::Values(TSyncCase{"mono8000", "pcm_s16le", 8000, 1, 1.0},
                                           TSyncCase{"stereo22050", "pcm_s16le", 22050, 2, 1.0},
                                           TSyncCase{"stereo44100", "pcm_s16le", 44100, 2, 1.0},
                                           TSyncCase{"stereo48000", "pcm_s16le", 48000, 2, 1.0},
                                           TSyncCase{"mono48000", "pcm_s16le", 48000, 1, 1.0},
                                           TSyncCase{"eightBit44100", "pcm_u8", 44100, 2, 1.0},
                                           TSyncCase{"eightBit8000", "pcm_u8", 8000, 1, 1.0},
                                           TSyncCase{"adpcm44100", "adpcm_ima_wav", 44100, 2, 1.0},
                                           TSyncCase{"mp2_48000", "mp2", 48000, 2, 1.0},
                                           TSyncCase{"fastDevice", "pcm_s16le", 8000, 1, 1.02},
                                           TSyncCase{"slowDevice", "pcm_s16le", 22050, 1, 0.98},
                                           TSyncCase{"slowDevice48000", "pcm_s16le", 48000, 2,
                                                     0.98}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace torvane
