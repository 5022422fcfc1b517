// TAvOffsetMeter: the sound's movie time from played bytes, the offset against the frame on show,
// the passes of a repeating movie, and the lead/lag summary.

#include <gtest/gtest.h>

#include "tools/torvane-tool/AvOffsetMeter.h"

namespace torvane {
namespace {

// 1000 samples a second, one byte each: a byte is a millisecond.
TWaveFormatEx MilliFormat() {
    TWaveFormatEx format;
    format.Channels = 1;
    format.SamplesPerSec = 1000;
    format.BitsPerSample = 8;
    format.BlockAlign = 1;
    format.AvgBytesPerSec = 1000;
    return format;
}

constexpr double Period = 40.0;  // ms a frame

// A movie at sequence position 1 whose frames 1..count each carry the 40 ms of sound that
// begins with them.
TAvOffsetMeter MeterWithFrames(int count) {
    TAvOffsetMeter meter;
    meter.SoundStarted(MilliFormat(), 1, Period);
    for (int n = 1; n <= count; ++n) {
        meter.FrameDelivered(1, n);
        meter.BlockQueued((n - 1) * 40, 40);
    }
    return meter;
}

TEST(AvOffsetMeterTest, OffsetIsTheSoundAgainstTheFrameOnShow) {
    struct TCase {
        uint64_t Played;
        double Offset;
    } cases[] = {
        {160, 0.0},    // frame 5 begins at 160 ms, and so does the sound
        {170, 10.0},   // the sound leads
        {130, -30.0},  // the sound lags
        {0, -160.0},   // nothing played yet
        {200, 40.0},   // all queued sound played: it stands at the end of the last block
    };
    for (const TCase& c : cases) {
        TAvOffsetMeter meter = MeterWithFrames(5);
        meter.Sample(1, 5, c.Played);
        ASSERT_EQ(meter.Offsets().size(), 1u);
        EXPECT_DOUBLE_EQ(meter.Offsets()[0], c.Offset) << c.Played;
    }
}

TEST(AvOffsetMeterTest, ACountAboveTheQueuedSoundIsLeftOut) {
    TAvOffsetMeter meter = MeterWithFrames(5);  // 200 bytes queued
    meter.Sample(1, 5, 201);                    // taken before the output opened for this movie
    EXPECT_TRUE(meter.Offsets().empty());
}

TEST(AvOffsetMeterTest, SamplesAndBlockAlignOfStereo16Bit) {
    TWaveFormatEx format = MilliFormat();
    format.SamplesPerSec = 22050;
    format.Channels = 2;
    format.BitsPerSample = 16;
    format.BlockAlign = 4;
    TAvOffsetMeter meter;
    meter.SoundStarted(format, 3, 40.0);
    meter.FrameDelivered(3, 1);
    meter.BlockQueued(0, 882 * 4);
    meter.FrameDelivered(3, 2);
    meter.BlockQueued(882, 882 * 4);
    meter.Sample(3, 2, 882 * 4 + 441 * 4);  // half way into frame 2's sound
    ASSERT_EQ(meter.Offsets().size(), 1u);
    EXPECT_NEAR(meter.Offsets()[0], 20.0, 1e-9);
}

TEST(AvOffsetMeterTest, APassThatStartsAgainGoesOnFromTheEndOfTheOneBefore) {
    TAvOffsetMeter meter = MeterWithFrames(3);  // 120 ms a pass
    meter.Sample(1, 3, 100);                    // the first pass's last frame on show
    meter.FrameDelivered(1, 1);                 // the second pass's first frame and block
    meter.BlockQueued(0, 40);
    meter.Sample(1, 1, 115);  // on show; the sound is still 5 ms before the first pass's end
    meter.Sample(1, 1, 125);  // 5 ms into the second pass's first block
    ASSERT_EQ(meter.Offsets().size(), 3u);
    EXPECT_DOUBLE_EQ(meter.Offsets()[1], -5.0);
    EXPECT_DOUBLE_EQ(meter.Offsets()[2], 5.0);
}

TEST(AvOffsetMeterTest, FramesOnShowAheadOfTheirDeliveryKeepTheirPass) {
    // A movie of three frames: the timer shows frame 3 and then the second pass's first frame
    // while the window has delivered only frames 1 and 2. Frame 3's block, queued after that,
    // still belongs to the first pass.
    TAvOffsetMeter meter = MeterWithFrames(2);
    meter.Sample(1, 1, 0);
    meter.Sample(1, 2, 40);
    meter.Sample(1, 3, 80);  // all queued sound played: the sound stands at 80 ms
    meter.Sample(1, 1, 80);  // the second pass begins at 120 ms
    meter.FrameDelivered(1, 3);
    meter.BlockQueued(80, 40);
    meter.Sample(1, 1, 120);
    const std::vector<double> expected = {0.0, 0.0, 0.0, -40.0, 0.0};
    EXPECT_EQ(meter.Offsets(), expected);
}

TEST(AvOffsetMeterTest, OnlyFramesOfTheSoundingMovieAreMeasured) {
    TAvOffsetMeter silent;
    silent.FrameDelivered(1, 1);
    silent.Sample(1, 1, 0);
    EXPECT_TRUE(silent.Offsets().empty()) << "no sound started";

    TAvOffsetMeter meter = MeterWithFrames(2);
    meter.Sample(2, 1, 40);  // the next movie of the sequence, without sound of its own
    EXPECT_TRUE(meter.Offsets().empty());

    TAvOffsetMeter unknownRate;
    unknownRate.SoundStarted(MilliFormat(), 1, 0.0);
    unknownRate.FrameDelivered(1, 1);
    unknownRate.BlockQueued(0, 40);
    unknownRate.Sample(1, 1, 10);
    EXPECT_TRUE(unknownRate.Offsets().empty()) << "no frame period";
}

TEST(AvOffsetMeterTest, SoundStartedForgetsTheBlocksOfTheMovieBefore) {
    TAvOffsetMeter meter = MeterWithFrames(4);
    meter.SoundStarted(MilliFormat(), 2, Period);  // the device opened again: counts from 0
    meter.FrameDelivered(2, 1);
    meter.BlockQueued(0, 40);
    meter.Sample(2, 1, 10);
    ASSERT_EQ(meter.Offsets().size(), 1u);
    EXPECT_DOUBLE_EQ(meter.Offsets()[0], 10.0);
}

TEST(AvOffsetMeterTest, SummaryKeepsLeadAndLagApart) {
    // 20 frames; sound played so that the offsets are -1..-10 and then +1..+20.
    TAvOffsetMeter meter = MeterWithFrames(20);
    const uint64_t frameStart = 19 * 40;  // frame 20
    for (int lag = 1; lag <= 10; ++lag) meter.Sample(1, 20, frameStart - lag);
    for (int lead = 1; lead <= 20; ++lead) meter.Sample(1, 20, frameStart + lead);
    const TAvSummary summary = meter.Summary();
    EXPECT_EQ(summary.Samples, 30);
    EXPECT_EQ(summary.Lead.Count, 20);
    EXPECT_DOUBLE_EQ(summary.Lead.P50, 10.0);
    EXPECT_DOUBLE_EQ(summary.Lead.P95, 19.0);
    EXPECT_DOUBLE_EQ(summary.Lead.Max, 20.0);
    EXPECT_EQ(summary.Lag.Count, 10);
    EXPECT_DOUBLE_EQ(summary.Lag.P50, -5.0);
    EXPECT_DOUBLE_EQ(summary.Lag.P95, -10.0);
    EXPECT_DOUBLE_EQ(summary.Lag.Max, -10.0);

    const TAvSummary empty = TAvOffsetMeter().Summary();
    EXPECT_EQ(empty.Samples, 0);
    EXPECT_EQ(empty.Lead.Count, 0);
    EXPECT_EQ(empty.Lag.Count, 0);
}

}  // namespace
}  // namespace torvane
