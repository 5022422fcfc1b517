/*
 * Tests the behaviour shared by every movie decoder, through a minimal subclass that does nothing
 * but track whether it is open. The tests cover the starting field values and how SetFrameRate
 * derives FrameStep from EngineRate and MovieRate. They check that FailPlaying closes the decoder
 * and stores an error for one TakeError, while a failed Open reports its error only in its result.
 * They also check the detail and caption texts built from an error, the gamma toggle, and the
 * default sound calls, which return nothing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "decoders/DecoderMovie.h"
#include "tests/support/RecordingMessageBox.h"

namespace torvane {
namespace {

// The smallest decoder: "open" until closed, and counts its closings. Its Open fails with the
// code given as maxBlocks (0: opens).
class TTestDecoder : public TDecoderMovie {
  public:
    using TDecoderMovie::FailPlaying;
    using TDecoderMovie::TDecoderMovie;
    // Close is virtual, so calling it in the derived destructor runs this override; a base
    // destructor could not reach it.
    ~TTestDecoder() override { Close(); }

    // Opened is set before OpenResult sees the code, yet the error test expects IsOpen to be false
    // after a nonzero code, so the failure path has to close the decoder again.
    TDecodeResult Open(const std::string& name, int32_t code) override {
        BeginOpen(name);
        Opened = true;
        return OpenResult(code);
    }
    void Close() override {
        Opened = false;
        ++Closes;
    }
    // These frame stubs report no frames and no bits, because only the base class's behaviour is
    // under test.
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

// FrameStep starts equal to EngineRate because MovieRate starts at 1: 50 / 1 = 50.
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
    // FrameStep becomes EngineRate / MovieRate with a floor of 1. For example, 50 / 25 = 2, and 50
    // / 100 = 0.5 is raised to 1; with MovieRate 0 the old step is kept but still raised to at
    // least 1.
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
    // A fractional engine rate: 1000 / 18 ≈ 55.56, and divided by 25 that is ≈ 2.22. FLOAT_EQ is
    // used because the value is not exact.
    TTestDecoder fast(1000.0f / 18);
    fast.MovieRate = 25.0f;
    fast.SetFrameRate(1000.0f / 18);
    EXPECT_FLOAT_EQ(fast.FrameStep, 1000.0f / 18 / 25);
}

// Errors are values: they close the decoder and carry the code, the name given to Open and the
// reason; the decoder shows no box.
TEST(DecoderMovieTest, ErrorsCloseTheDecoderAndCarryCodeFileAndReason) {
    // Records any message box shown while it lives, so the last check can prove that none was
    // shown.
    test::TRecordingMessageBox boxes;
    TTestDecoder decoder(50.0f);
    ASSERT_TRUE(decoder.Open("missing.img", 0));
    // Code 0 is no error: the decoder stays open and there is nothing to take.
    decoder.FailPlaying(0);
    EXPECT_TRUE(decoder.IsOpen());
    EXPECT_FALSE(decoder.TakeError());

    decoder.FailPlaying(7);
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_EQ(decoder.TakeError(), (TDecodeError{7, "missing.img", "The file does not exist."}));
    EXPECT_FALSE(decoder.TakeError()) << "taken once";

    // The stored error is set while the decoder is closed; the next Open must drop it.
    decoder.FailPlaying(9);
    ASSERT_TRUE(decoder.Open("again.img", 0));
    EXPECT_FALSE(decoder.TakeError()) << "Open forgets an error not taken";

    // This code makes Open fail. The result carries the code and the name given, and nothing is
    // left for TakeError.
    const TDecodeResult opened = decoder.Open("x", -2147483647);
    ASSERT_FALSE(opened);
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_EQ(opened.Error().Code, -2147483647);
    EXPECT_EQ(opened.Error().File, "x");
    EXPECT_FALSE(decoder.TakeError()) << "Open's error is its result only";
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(DecoderMovieTest, ErrorDetailIsTheFullNameAndTheReason) {
    // A relative name is resolved against the working directory, and an empty name leaves only the
    // reason.
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        TDecodeError Error;
        std::string Detail;
    } cases[] = {{{4, "/movies/a.img", "The file is empty."}, "/movies/a.img\nThe file is empty."},
                 {{4, "b.img", "The file is empty."}, cwd + "/b.img\nThe file is empty."},
                 {{4, "", "The file is empty."}, "The file is empty."}};
    for (const auto& c : cases) EXPECT_EQ(c.Error.Detail(), c.Detail) << c.Error.File;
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
    // The caption is "#" followed by the full decimal code, including INT32_MIN.
    for (const auto& c : cases) EXPECT_EQ(ErrorCaption(c.Code), c.Caption) << c.Code;
}

// GammaCorrection starts true, so the first toggle returns false; FileBuffering is not touched.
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
    // The outputs start as non-null addresses, so the null checks show that GetSound actively
    // cleared them.
    const TWaveFormatEx* format = reinterpret_cast<const TWaveFormatEx*>(&slot);
    TWaveBlock* block = reinterpret_cast<TWaveBlock*>(&slot);
    decoder.GetSound(format, block, slot);
    EXPECT_EQ(format, nullptr);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(decoder.SoundTaken(slot), nullptr);
}

}  // namespace
}  // namespace torvane
