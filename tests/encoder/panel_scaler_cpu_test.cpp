// The panel scaler gives the same floats whichever of FFmpeg's code paths scales the picture, and
// whichever of its own loops averages it: the made movies' bytes must not depend on the processor.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "encoder/PanelScaler.h"
#include "platform/avi/FfmpegCpu.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
}

namespace torvane {
namespace {

// Each row gives a vendor string, a family and whether AVX2 is present, with the answer
// HasSlowGathers must give; the last rows keep a family that answers true but drop AVX2, or change
// the vendor string, and expect false.
TEST(FfmpegCpu, SlowGathersAreAmdsUpToZen5WithAvx2) {
    struct {
        const char* Vendor;
        unsigned Family;
        bool Avx2, Slow;
    } const cases[] = {
        {"AuthenticAMD", 0x15, true, true},   // Excavator
        {"AuthenticAMD", 0x17, true, true},   // Zen, Zen 2
        {"AuthenticAMD", 0x19, true, true},   // Zen 3, Zen 4
        {"AuthenticAMD", 0x1A, true, true},   // Zen 5
        {"AuthenticAMD", 0x1B, true, false},  // not measured
        {"AuthenticAMD", 0x17, false, false}, {"GenuineIntel", 0x06, true, false},
        {"HygonGenuine", 0x18, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasSlowGathers(c.Vendor, c.Family, c.Avx2), c.Slow)
            << c.Vendor << " " << c.Family;
}

// A picture with fine detail in every plane, so that every filter tap counts.
TFramePtr Picture(AVPixelFormat format, int width, int height, bool opaqueAlpha) {
    // av_frame_get_buffer with alignment 0 lets FFmpeg choose the alignment, so linesize can
    // exceed the width; the fill below runs to linesize and so writes the padding too, leaving no
    // unset byte for a filter to read.
    TFramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    // Seeded from the size, so a run repeats exactly.
    std::mt19937 random(width * 7 + height);
    for (int p = 0; p < 4 && frame->data[p]; ++p) {
        // Planes 1 and 2 are the 4:2:0 chroma planes, half the height rounded up; the loop stops
        // at the first null plane, so it fills three planes for YUV420P and four for YUVA420P.
        const int rows = p == 1 || p == 2 ? (height + 1) / 2 : height;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < frame->linesize[p]; ++x)
                frame->data[p][y * frame->linesize[p] + x] =
                    p == 3 && opaqueAlpha
                        ? 255
                        : static_cast<uint8_t>((x * 3 + y + random() % 48) & 0xFF);
    }
    return frame;
}

TLinearPicture Scaled(const AVFrame& frame, int cpuFlags) {
    // Forcing the flags makes FFmpeg choose its code paths as if the processor had exactly these;
    // the -1 below goes back to the detected ones so no later test inherits the forcing, and the
    // scaler is a fresh local, so nothing set up under earlier flags is reused.
    av_force_cpu_flags(cpuFlags);
    TPanelScaler scaler(TFit::Contain, {10, 20, 30});
    TLinearPicture out;
    EXPECT_TRUE(scaler.Scale(frame, out));
    av_force_cpu_flags(-1);
    return out;
}

// Compares raw bytes, so the two pictures must agree bit for bit, not merely within a tolerance.
bool Same(const TLinearPicture& a, const TLinearPicture& b) {
    return std::memcmp(a.Values.data(), b.Values.data(), sizeof a.Values) == 0;
}

TEST(PanelScaler, GatherAndPlainLoadCodeGiveTheSameFloats) {
    // Clears any forcing left over, so av_get_cpu_flags reports the real processor.
    av_force_cpu_flags(-1);
    const int detected = av_get_cpu_flags();
    struct {
        AVPixelFormat Format;
        int Width, Height;
    } const cases[] = {
        {AV_PIX_FMT_YUV420P, 1280, 720},
        {AV_PIX_FMT_YUV420P, 1920, 1080},
        {AV_PIX_FMT_YUV420P, 720, 576},
        {AV_PIX_FMT_YUVA420P, 640, 480},
    };
    for (const auto& c : cases) {
        const TFramePtr frame = Picture(c.Format, c.Width, c.Height, false);
        // Without AVX2 both runs take the same code.
        EXPECT_TRUE(Same(Scaled(*frame, detected & ~AV_CPU_FLAG_SLOW_GATHER),
                         Scaled(*frame, detected | AV_CPU_FLAG_SLOW_GATHER)))
            << c.Width << "x" << c.Height;
    }
}

TEST(PanelScaler, AnOpaqueAlphaPlaneChangesNoFloat) {
    const TFramePtr withAlpha = Picture(AV_PIX_FMT_YUVA420P, 1280, 720, true);
    const TFramePtr without = Picture(AV_PIX_FMT_YUV420P, 1280, 720, false);
    // Copies only the visible width of each row, 1280 luma and 640 chroma bytes over 720 and 360
    // rows, since the two frames' linesizes and padding need not match; afterwards the frames
    // differ only in the alpha plane.
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? 360 : 720); ++y)
            std::memcpy(without->data[p] + y * without->linesize[p],
                        withAlpha->data[p] + y * withAlpha->linesize[p], p ? 640 : 1280);
    EXPECT_TRUE(Same(Scaled(*withAlpha, -1), Scaled(*without, -1)));
}

}  // namespace
}  // namespace torvane
