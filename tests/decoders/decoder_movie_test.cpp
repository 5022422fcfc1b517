#include <gtest/gtest.h>

#include <climits>

#include "decoders/DecoderMovie.h"
#include "tests/support/RecordingMessageBox.h"

namespace torvane {
namespace {

// The smallest decoder: "open" until closed, and counts its closings.
class TTestDecoder : public TDecoderMovie {
  public:
    using TDecoderMovie::TDecoderMovie;
    ~TTestDecoder() override { Close(); }

    bool Open(const std::string&, int32_t) override {
        Opened = true;
        return true;
    }
    void Close() override {
        Opened = false;
        ++Closes;
    }
    bool CommitFrame(TFrameSlot&) override { return false; }
    void GetChangedArea(TRect32&, const TFrameSlot&) override {}
    void GetFrameBits(const TBitmapInfoHeader*& header, const uint8_t*& rows,
                      const TFrameSlot&) override {
        header = nullptr;
        rows = nullptr;
    }
    bool ReadAhead() override { return false; }
    bool PrepareFrame(int32_t) override { return false; }

    bool IsOpen() const override { return Opened; }

    bool Opened = false;
    int Closes = 0;
};

TEST(DecoderMovieTest, InitialFields) {
    TTestDecoder decoder(50.0f);
    EXPECT_EQ(decoder.Kind, rkNone);
    EXPECT_TRUE(decoder.GammaCorrection);
    EXPECT_TRUE(decoder.FileBuffering);
    EXPECT_FALSE(decoder.FramePrepared);
    EXPECT_EQ(decoder.EngineRate, 50.0f);
    EXPECT_EQ(decoder.MovieRate, 1.0f);
    EXPECT_EQ(decoder.FrameStep, 50.0f);
    EXPECT_EQ(decoder.StepAccumulator, 0.0f);
    EXPECT_EQ(decoder.FrameCounter, 0);
}

TEST(DecoderMovieTest, SetFrameRateDividesByTheMovieRateAndNeverGoesBelowOne) {
    struct TCase {
        float MovieRate;
        float StepBefore;
        float Step;
    };
    const TCase cases[] = {
        {1.0f, 1.0f, 50.0f},  {25.0f, 1.0f, 2.0f},
        {100.0f, 1.0f, 1.0f},  // 0.5 raised to the minimum
        {0.0f, 3.0f, 3.0f},    // no movie rate: the step stays
        {0.0f, 0.25f, 1.0f},   // ... raised to the minimum
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.MovieRate);
        TTestDecoder decoder(50.0f);
        decoder.MovieRate = c.MovieRate;
        decoder.FrameStep = c.StepBefore;
        decoder.SetFrameRate(50.0f);
        EXPECT_EQ(decoder.EngineRate, 50.0f);
        EXPECT_FLOAT_EQ(decoder.FrameStep, c.Step);
    }
    TTestDecoder fast(1000.0f / 18);
    fast.MovieRate = 25.0f;
    fast.SetFrameRate(1000.0f / 18);
    EXPECT_FLOAT_EQ(fast.FrameStep, 1000.0f / 18 / 25);
}

TEST(DecoderMovieTest, ReportErrorClosesAndShowsTheCodeInTheCaption) {
    test::TRecordingMessageBox boxes;
    TTestDecoder decoder(50.0f);
    decoder.Open("x", 0);
    decoder.ReportError(0);
    EXPECT_TRUE(decoder.IsOpen());
    EXPECT_EQ(decoder.Closes, 0);
    EXPECT_TRUE(boxes.Boxes().empty());

    decoder.ReportError(7);
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_EQ(decoder.Closes, 1);
    decoder.ReportError(-2147483647);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Text, "Bad IMG file");
    EXPECT_EQ(shown[0].Caption, "#7");
    EXPECT_EQ(shown[0].Type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(shown[1].Caption, "#-2147483647");
}

// A code is shown whole: a cut FFmpeg code would name another error.
TEST(DecoderMovieTest, ErrorCaptionKeepsTheWholeCode) {
    const struct {
        int32_t Code;
        const char* Caption;
    } cases[] = {{7, "#7"},
                 {-2, "#-2"},
                 {123456789, "#123456789"},
                 {1234567890, "#1234567890"},
                 {-1094995529, "#-1094995529"},  // AVERROR_INVALIDDATA
                 {INT32_MIN, "#-2147483648"}};
    for (const auto& c : cases) EXPECT_EQ(ErrorCaption(c.Code), c.Caption) << c.Code;
}

TEST(DecoderMovieTest, ToggleGammaFlipsAndReturnsTheNewValue) {
    TTestDecoder decoder(50.0f);
    EXPECT_FALSE(decoder.ToggleGamma());
    EXPECT_FALSE(decoder.GammaCorrection);
    EXPECT_TRUE(decoder.ToggleGamma());
    EXPECT_TRUE(decoder.FileBuffering);
}

TEST(DecoderMovieTest, DefaultsHaveNoSound) {
    TTestDecoder decoder(50.0f);
    TFrameSlot slot;
    const TWaveFormatEx* format = reinterpret_cast<const TWaveFormatEx*>(&slot);
    TWaveBlock* block = reinterpret_cast<TWaveBlock*>(&slot);
    decoder.GetSound(format, block, slot);
    EXPECT_EQ(format, nullptr);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(decoder.SoundTaken(slot), nullptr);
}

}  // namespace
}  // namespace torvane
