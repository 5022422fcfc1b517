// The video export read back with FFmpeg: frame counts and times at both rates, the panel's
// colours in a GIF and an H.264 file, the sound in step with the pictures, the length options,
// and inputs refused without leaving a file. Multi-threaded: the engine's reader runs as in the
// player.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include <QImage>

#include "decoders/DecoderIMG.h"
#include "export/ExportError.h"
#include "export/MovieExport.h"
#include "platform/qt/DibDrawer.h"
#include "tests/export/MediaReader.h"
#include "tests/support/AviWriter.h"
#include "tests/support/DibBuilder.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/QtApplicationEnvironment.h"
#include "tests/support/RecordingMessageBox.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;

// Three frames of one colour code each, held 1, 2 and 3 ticks: 6 ticks a pass.
const std::vector<uint8_t> Codes = {5, 20, 40};
// Holds[i] is how many ticks frame i stays on show, so one pass is 1 + 2 + 3 = 6 ticks. Two passes
// give the 12 frames the timing cases expect, and three passes give 18.
const std::vector<uint8_t> Holds = {1, 2, 3};

// One block of three frames. Each frame repaints all 64 × 40 pixels, from offset 0, with a single
// colour code, so any pixel of a frame gives that frame's colour.
test::TBytes ThreeFrames() {
    test::TImgBuilder builder;
    builder.Block();
    for (size_t i = 0; i < Codes.size(); ++i)
        builder.Frame(Holds[i], 0, test::RunCodes(Codes[i], 64 * 40));
    return builder.Bytes();
}

// The colour the IMG decoder gives each frame (gamma on), decoded apart from the engine.
std::vector<QRgb> DecodedColours(const std::string& path) {
    TDecoderIMG decoder(50.0f);
    EXPECT_TRUE(decoder.Open(path, 0));
    // One pixel buffer is reused for every frame. colours[i] is taken as frame i's colour, so the
    // decoder calls must step through the frames in file order.
    std::vector<uint8_t> pixels(FramePixels);
    std::vector<QRgb> colours;
    for (size_t i = 0; i < Codes.size(); ++i) {
        TFrameSlot slot;
        slot.PixelBuffer = pixels.data();
        EXPECT_TRUE(decoder.PrepareFrame(0));
        decoder.CommitFrame(slot);
        const TBitmapInfoHeader* header = nullptr;
        const uint8_t* rows = nullptr;
        decoder.GetFrameBits(header, rows, slot);
        QImage image;
        // The rectangle is the whole 64 × 40 frame. Each frame is one flat colour, so sampling
        // (10, 10) stands for the frame.
        EXPECT_TRUE(TDibDrawer::ToImage(*header, rows, {0, 0, 64, 40}, image));
        colours.push_back(image.pixel(10, 10));
    }
    return colours;
}

// The frame index on show at each tick for the hold counts, over `passes` passes.
std::vector<int> FrameAtTick(int passes) {
    // Holds[i] copies of index i are appended for each frame. One pass gives {0, 1, 1, 2, 2, 2},
    // and two passes give those 12 entries twice over.
    std::vector<int> frames;
    for (int pass = 0; pass < passes; ++pass)
        for (size_t i = 0; i < Holds.size(); ++i) frames.insert(frames.end(), Holds[i], int(i));
    return frames;
}

class MovieExportTest : public ::testing::Test {
  protected:
    // The books are built for a 320 × 200 picture, which the timing test checks, and their second
    // colour (0, 0, 200) is the background the GIF test expects beside the panel. bad.img is
    // written empty so the refusal test can expect "cannot play".
    MovieExportTest() : Books(test::BuildBooks(320, 200, 168, 30, 1, {{0, 0, 0}, {0, 0, 200}})) {
        Folder.Write("three.img", AsText(ThreeFrames()));
        Folder.Write("bad.img", "");
    }
    static std::string AsText(const test::TBytes& bytes) { return {bytes.begin(), bytes.end()}; }
    std::string In(const std::string& name) const { return Folder.Prefix() + name; }

    // A 25 fps AVI of 48 kHz stereo sound, as ffmpeg writes by default: white every tenth frame
    // (0.4 s) and a click at the same moments.
    std::string FlashAvi(int frames = 50) {
        test::TAviSpec spec;
        spec.Video.Width = 64;
        spec.Video.Height = 40;
        spec.Video.Frames = frames;
        spec.Video.FlashEvery = 10;
        test::TAviAudioSpec audio;
        audio.Codec = "pcm_s16le";
        audio.SampleRate = 48000;
        audio.Channels = 2;
        // Worked numbers: 50 frames give 50 × 48000 / 25 = 96000 samples, which is 2 s.
        audio.Samples = frames * 48000 / 25;
        // 19200 samples at 48 kHz is 0.4 s, or 10 frames at 25 fps. This matches FlashEvery, so
        // each click starts with a white frame.
        audio.ClickEvery = 19200;
        audio.ClickSamples = 480;  // 10 ms of a 1 kHz tone: it survives lossy sound codecs
        // A 48-sample cycle at 48 kHz gives the 1 kHz tone.
        audio.ClickCycle = 48;
        audio.PacketSamples = 48000 / 25;  // one frame of sound a chunk
        spec.Audio = audio;
        const std::string path = In("flash.avi");
        test::WriteAvi(path, spec);
        return path;
    }

    // Run gives no result when the export is cancelled. Throwing std::runtime_error rather than
    // TExportError keeps the refusal test's catch from taking a cancel for a refusal.
    TExportResult Export(TExportSettings settings) {
        TMovieExport exporter(std::move(settings), Books);
        const std::optional<TExportResult> result = exporter.Run();
        if (!result) throw std::runtime_error("cancelled");
        return *result;
    }

    // Files in the scratch folder.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder.Path()))
            names.push_back(entry.path().filename().string());
        // Sorted, so a listing compares equal to an earlier one whatever order the directory
        // yields.
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TScratchFolder Folder;
    test::TExecutableFolderOverride NoProgramFolder;
    test::TRecordingMessageBox Boxes;
    // Passed to every TMovieExport the fixture makes.
    std::vector<uint8_t> Books;
};

// Seconds 0 means the length comes from Passes. Otherwise the length is Seconds divided by the
// tick, rounded up: 0.5 s / 0.020 = 25 frames, and 1 s / 0.018 = 55.6, so 56 frames.
struct TTimingCase {
    const char* Output;
    bool Avi;
    int Rate;
    int Passes;
    double Seconds;
    int Frames;  // expected; for the AVI at 55 within one tick
    const char* Video;
    const char* Audio;
};

TEST_F(MovieExportTest, OneFramePerTickAtTheTicksExactTime) {
    const TTimingCase cases[] = {
        {"img50.mp4", false, 50, 2, 0, 12, "h264", "aac"},
        {"img55.mp4", false, 55, 2, 0, 12, "h264", "aac"},
        {"img55s.mkv", false, 55, 1, 1.0, 56, "h264", "aac"},  // 1 s: 55.6 ticks, rounded up
        {"img50.webm", false, 50, 1, 0.5, 25, "vp9", "opus"},
        {"avi50.mp4", true, 50, 1, 0, 50, "h264", "aac"},  // 25 frames of 2 ticks
        {"avi55.mp4", true, 55, 1, 0, 55, "h264", "aac"},  // 25 frames of 2.2 ticks
        {"img50.gif", false, 50, 3, 0, 18, "gif", "none"},
    };
    const std::string avi = FlashAvi(25);
    for (const TTimingCase& c : cases) {
        SCOPED_TRACE(c.Output);
        TExportSettings settings;
        settings.Names = {c.Avi ? avi : In("three.img")};
        settings.Output = In(c.Output);
        settings.Scale = 1;
        settings.Rate = *TTickRate::Parse(std::to_string(c.Rate));
        settings.Passes = c.Passes;
        settings.Seconds = c.Seconds;
        const TExportResult result = Export(settings);
        const double tick = c.Rate == 50 ? 0.020 : 0.018;
        if (c.Avi && c.Rate == 55)
            EXPECT_NEAR(result.Frames, c.Frames, 1);
        else
            EXPECT_EQ(result.Frames, c.Frames);
        EXPECT_NEAR(result.Seconds, result.Frames * tick, 1e-9);
        EXPECT_EQ(result.VideoCodec, c.Video);
        EXPECT_EQ(result.AudioCodec, c.Audio);
        EXPECT_EQ(result.Width, 320);
        EXPECT_EQ(result.Height, 200);

        const test::TMediaFile media = test::ReadMedia(settings.Output, false);
        EXPECT_EQ(media.VideoCodec, c.Video);
        EXPECT_EQ(media.AudioCodec, c.Audio);
        if (media.VideoCodec == "gif") continue;  // merged pictures: see the GIF test
        ASSERT_EQ(static_cast<int64_t>(media.FrameTimes.size()), result.Frames);
        for (size_t i = 0; i < media.FrameTimes.size(); ++i)
            ASSERT_NEAR(media.FrameTimes[i], i * tick, 0.0005) << "frame " << i;  // no drift
        const double soundSeconds = media.Sound.size() / 48000.0;
        // The sound must end within 25 ms of the pictures, a little over one tick.
        EXPECT_NEAR(soundSeconds, result.Seconds, 0.025);
    }
}

TEST_F(MovieExportTest, GifKeepsThePanelsColoursAndTheTicksDelays) {
    const std::vector<QRgb> colours = DecodedColours(In("three.img"));
    for (const int rate : {50, 55}) {
        SCOPED_TRACE(rate);
        TExportSettings settings;
        settings.Names = {In("three.img")};
        settings.Output = In("three" + std::to_string(rate) + ".gif");
        settings.Scale = 2;
        settings.Rate = *TTickRate::Parse(std::to_string(rate));
        settings.Passes = 2;
        const TExportResult result = Export(settings);
        // Integer division gives 20 ms at rate 50 and 18 ms at rate 55.
        const int tickMs = 1000 / rate;

        const test::TMediaFile gif = test::ReadMedia(settings.Output, true);
        ASSERT_EQ(gif.Width, 640);
        ASSERT_EQ(gif.Frames.size(), 6u);  // one picture per frame shown, holds merged
        const std::vector<int> frameAt = FrameAtTick(2);
        ASSERT_EQ(result.Frames, static_cast<int64_t>(frameAt.size()));
        for (size_t tick = 0; tick < frameAt.size(); ++tick) {
            // The picture showing at the tick's start, in the file's hundredths.
            const double start = static_cast<int>((tick * tickMs + 5) / 10) / 100.0;
            size_t shown = 0;
            // Finds the last picture whose start is at or before the tick's start.
            while (shown + 1 < gif.FrameTimes.size() && gif.FrameTimes[shown + 1] <= start + 1e-6)
                ++shown;
            const QRgb expected = colours[frameAt[tick]];
            // At scale 2 the 64 × 40 panel covers x 336 to 463 and y 60 to 139. These three points
            // are its two opposite corners and a point inside it, and (335, 59) lies just outside
            // the top-left corner.
            for (const auto& [x, y] : {std::pair{336, 60}, {463, 139}, {400, 100}}) {
                const uint8_t* pixel = gif.Pixel(shown, x, y);
                ASSERT_EQ(QColor(pixel[0], pixel[1], pixel[2]), QColor(expected))
                    << "tick " << tick << " at " << x << "," << y;
            }
            const uint8_t* outside = gif.Pixel(shown, 335, 59);  // the background, beside it
            EXPECT_EQ(QColor(outside[0], outside[1], outside[2]), QColor(0, 0, 200));
        }
    }
}

TEST_F(MovieExportTest, H264PanelWithinASmallError) {
    const std::vector<QRgb> colours = DecodedColours(In("three.img"));
    TExportSettings settings;
    settings.Names = {In("three.img")};
    settings.Output = In("three.mp4");
    settings.Scene = false;  // the panel alone, 8 pixels a panel pixel
    settings.Passes = 2;
    Export(settings);
    const test::TMediaFile mp4 = test::ReadMedia(settings.Output, true);
    // 64 panel pixels × 8 = 512. (256, 160) is the middle of the 512 × 320 panel, and each channel
    // may be off by 8 after lossy coding.
    ASSERT_EQ(mp4.Width, 512);
    const std::vector<int> frameAt = FrameAtTick(2);
    ASSERT_EQ(mp4.Frames.size(), frameAt.size());
    for (size_t tick = 0; tick < frameAt.size(); ++tick) {
        const QColor expected(colours[frameAt[tick]]);
        const uint8_t* pixel = mp4.Pixel(tick, 256, 160);
        EXPECT_NEAR(pixel[0], expected.red(), 8) << tick;
        EXPECT_NEAR(pixel[1], expected.green(), 8) << tick;
        EXPECT_NEAR(pixel[2], expected.blue(), 8) << tick;
    }
}

// Seconds of the onsets: where the signal rises above the threshold after staying below it for
// the gap.
std::vector<double> Onsets(const std::vector<double>& values, double rate, double threshold,
                           int gap) {
    // quiet starts at gap, so a value above the threshold at index 0 counts as an onset. With gap
    // 2 and values {0, 200, 200, 0, 0, 200}, onsets fall at indices 1 and 5. Index 2 is skipped
    // because quiet is still 0.
    std::vector<double> onsets;
    int quiet = gap;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] > threshold) {
            if (quiet >= gap) onsets.push_back(i / rate);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

TEST_F(MovieExportTest, ClickLandsWithTheFlashWithinOneTick) {
    const std::string avi = FlashAvi();
    for (const int rate : {50, 55}) {
        SCOPED_TRACE(rate);
        TExportSettings settings;
        settings.Names = {avi};
        settings.Output = In("flash" + std::to_string(rate) + ".mp4");
        settings.Scene = false;
        settings.Scale = 2;
        settings.Rate = *TTickRate::Parse(std::to_string(rate));
        const TExportResult result = Export(settings);
        const test::TMediaFile media = test::ReadMedia(settings.Output, true);
        EXPECT_NEAR(media.SoundStart, 0.0, 1e-6);

        std::vector<double> brightness;
        for (size_t i = 0; i < media.Frames.size(); ++i)
            brightness.push_back(*media.Pixel(i, 64, 40));
        const double fps = 1.0 / (rate == 50 ? 0.020 : 0.018);
        // A gap of 2 counts a white frame held over two ticks once. The threshold of 128 lies
        // between black and white.
        const std::vector<double> flashes = Onsets(brightness, fps, 128, 2);
        std::vector<double> loudness;
        for (float sample : media.Sound) loudness.push_back(std::fabs(sample));
        // 4800 samples is 0.1 s. This is longer than any dip inside one 1 kHz click, so a click
        // counts once, yet shorter than the 0.4 s between clicks.
        const std::vector<double> clicks = Onsets(loudness, 48000, 0.1, 4800);

        // 50 frames at 25 fps last 2 s. With a flash every 0.4 s, that is five flashes.
        ASSERT_EQ(flashes.size(), 5u);  // 0, 0.4, ... 1.6 s
        ASSERT_EQ(clicks.size(), flashes.size());
        const double tick = 1.0 / fps;
        for (size_t i = 0; i < flashes.size(); ++i)
            EXPECT_NEAR(clicks[i], flashes[i], tick) << "flash " << i;
        EXPECT_NEAR(media.Sound.size() / 48000.0, result.Seconds, 0.025);
    }
}

TEST_F(MovieExportTest, ImgMoviesAreSilentAndTheSequencePlaysEachMoviePassesTimes) {
    Folder.Write("one.img",
                 AsText(test::TImgBuilder().Block().Frame(4, 0, test::RunCodes(7, 2560)).Bytes()));
    const std::string avi = FlashAvi(25);
    TExportSettings settings;
    settings.Names = {In("one.img"), avi};
    settings.Output = In("both.mkv");
    settings.Scale = 1;
    settings.Passes = 2;
    const TExportResult result = Export(settings);
    // Two rounds of the sequence: 4 ticks of the IMG movie, then 50 of the AVI, twice.
    EXPECT_EQ(result.Frames, 2 * (4 + 50));
    const test::TMediaFile media = test::ReadMedia(settings.Output, false);
    // At 20 ms ticks, one tick is 48000 × 0.020 = 960 samples, so the IMG movie's 4 ticks are 3840
    // silent samples. The last 200 are left unchecked, as leeway at the join with the AVI.
    ASSERT_GE(media.Sound.size(), 4u * 960);
    for (size_t i = 0; i < 4 * 960 - 200; ++i) ASSERT_EQ(media.Sound[i], 0.0f) << i;
    // The AVI's first click comes with its first frame, at tick 4.
    std::vector<double> loudness;
    for (float sample : media.Sound) loudness.push_back(std::fabs(sample));
    const std::vector<double> clicks = Onsets(loudness, 48000, 0.1, 4800);
    ASSERT_FALSE(clicks.empty());
    // Tick 4 starts at 4 × 0.020 = 0.08 s, and the click may be one tick off.
    EXPECT_NEAR(clicks[0], 4 * 0.020, 0.020);
}

TEST_F(MovieExportTest, RefusedInputLeavesNoFile) {
    Folder.Write("taken.mp4", "keep");
    struct TCase {
        const char* Name;
        const char* Output;
        bool Force;
        const char* Reason;
    };
    // The cases are a wrong extension, an existing output without Force, a missing input, and an
    // empty input. The empty input is tried both plainly and with Force over the existing file.
    // The last case shows Force does not remove the old file when the input is refused.
    const TCase cases[] = {
        {"three.img", "out.avi", false, "must end in"},
        {"three.img", "taken.mp4", false, "exists"},
        {"missing.img", "out.mp4", false, "no movie found"},
        {"bad.img", "out.mp4", false, "cannot play"},
        {"bad.img", "taken.mp4", true, "cannot play"},
    };
    const std::vector<std::string> before = Listing();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name + std::string(" -> ") + c.Output);
        TExportSettings settings;
        settings.Names = {In(c.Name)};
        settings.Output = In(c.Output);
        settings.Force = c.Force;
        try {
            Export(settings);
            ADD_FAILURE() << "exported";
        } catch (const TExportError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Reason), std::string::npos) << error.what();
        }
        // The folder must be unchanged after each case, so no partial output is left behind.
        EXPECT_EQ(Listing(), before);
    }
    std::ifstream kept(In("taken.mp4"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
}

TEST_F(MovieExportTest, CancelLeavesNoFileAndForceReplaces) {
    const std::vector<std::string> before = Listing();
    TExportSettings settings;
    settings.Names = {In("three.img")};
    settings.Output = In("out.gif");
    // 100 passes keep the export running well past the fifth progress call.
    settings.Passes = 100;
    int calls = 0;
    TMovieExport exporter(settings, Books);
    // progress.Frames must count up from 1 with each call. Returning false on the fifth call
    // cancels the export, and Run then gives no result.
    EXPECT_FALSE(exporter.Run([&](const TExportProgress& progress) {
        EXPECT_EQ(progress.Frames, ++calls);
        return calls < 5;
    }));
    EXPECT_EQ(Listing(), before);

    Folder.Write("out.gif", "old");
    settings.Passes = 1;
    settings.Force = true;
    EXPECT_EQ(Export(settings).Frames, 6);
    // "old" is 3 bytes, so a larger file shows Force replaced it with the 6-frame GIF.
    EXPECT_GT(fs::file_size(In("out.gif")), 3u);
}

}  // namespace
}  // namespace torvane
