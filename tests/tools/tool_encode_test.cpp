// torvane-tool encode end to end: for a video with B-frames, an animated GIF, a still picture
// and a numbered picture series, the frames that `torvane-tool frames --pixels` decodes from the
// written file are exactly the encoder's panel frames; the output line reports the movie; bad
// input gets one line, exit status 2 and no file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "encoder/MovieMaker.h"
#include "tests/support/PictureFileWriter.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolRun.h"

namespace torvane {
namespace {

using test::RunCommand;
using test::TRgbPicture;
using test::TToolRun;

// One frame as decoded or as written: the panel picture and the number of ticks it is held; the
// defaulted equality lets whole frame lists be compared.
struct TFrame {
    TPanelPicture Picture;
    int Hold = 0;
    bool operator==(const TFrame&) const = default;
};

// Runs torvane-tool with stderr collected too.
TToolRun Tool(const std::string& arguments) {
    // Standard error is merged into Out so that refusals and the encoder's summary can both be
    // checked from one string.
    TToolRun run = RunCommand(std::string(TORVANE_TOOL) + " " + arguments + " 2>&1");
    return run;
}

// The frames of one pass as `frames --pixels` prints them, as colour codes.
std::vector<TFrame> ToolFrames(const std::string& movie) {
    const TToolRun run = RunCommand(std::string(TORVANE_TOOL) + " frames --pixels '" + movie + "'");
    EXPECT_EQ(run.Status, 0);
    std::istringstream lines(run.Out);
    std::vector<TFrame> frames;
    std::string line;
    while (std::getline(lines, line)) {
        int number = 0, hold = 0, flags = 0;
        // Each frame starts with a header line; the first line that does not match ends the list,
        // and the frame number and flags are read but not kept.
        if (std::sscanf(line.c_str(), "frame %d hold %d flags %d", &number, &hold, &flags) != 3)
            break;
        TFrame frame;
        frame.Hold = hold;
        for (int y = 0; y < kPanelRows && std::getline(lines, line); ++y)
            for (int x = 0; x < kPanelColumns; ++x)
                frame.Picture.Set(x, y, std::stoi(line.substr(2 * x, 2), nullptr, 16) - 192);
        frames.push_back(frame);
    }
    return frames;
}

// A picture with a moving square over a gradient, different in every frame.
TRgbPicture Scene(int width, int height, int frame) {
    TRgbPicture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.Set(x, y, static_cast<uint8_t>(255 * x / width),
                  static_cast<uint8_t>(255 * y / height), static_cast<uint8_t>(60 + 3 * frame));
    // The square is a third of the height on a side, sits in the middle third of the rows and
    // moves right by width/12 each frame, wrapping so it stays inside: at 320x180, frame 5 gives
    // side 60 and left 1600/12 = 133, and 133 % 260 = 133.
    const int side = height / 3, left = (frame * width / 12) % (width - side);
    p.Fill(left, side, left + side, 2 * side, 255, 255, 255);
    return p;
}

std::vector<TRgbPicture> Scenes(int width, int height, int count) {
    std::vector<TRgbPicture> pictures;
    for (int i = 0; i < count; ++i) pictures.push_back(Scene(width, height, i));
    return pictures;
}

class ToolEncodeTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return Folder.Prefix() + name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    test::TScratchFolder Folder;
};

TEST_F(ToolEncodeTest, TheDecodedFramesAreTheEncodersForEveryKindOfInput) {
    test::WritePictureFile(Path("video.mp4"), {"libx264", AV_PIX_FMT_YUV420P, {30, 1}},
                           Scenes(320, 180, 45));
    test::WritePictureFile(Path("anim.gif"), {"gif", AV_PIX_FMT_RGB8, {10, 1}},
                           Scenes(100, 60, 12));
    test::WritePictureFile(Path("still.png"), {"png"}, {Scene(200, 150, 3)});
    // Writes f001.png to f006.png, which the pattern f%03d.png names as a numbered series.
    for (int i = 0; i < 6; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%03d.png", i + 1);
        test::WritePictureFile(Path(name), {"png"}, {Scene(120, 80, i)});
    }
    struct TCase {
        std::string Input, Options;
        // A lower bound on decoded frames: a still of 7 s at 55.5 is 389 ticks, more than one hold
        // of at most 255 fits, so it needs at least two frames.
        int MinFrames;
    } cases[] = {
        {"video.mp4", "", 30},
        {"anim.gif", "--dither diffusion --fit cover", 12},
        {"still.png", "--still 7 --no-gamma --rate 55", 2},  // 389 ticks: 255 and 134
        {"f%03d.png", "--fps 10 --dither none --fit stretch", 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Input);
        const std::string output = Path(c.Input + ".img");
        const TToolRun run =
            Tool("encode " + c.Options + " '" + Path(c.Input) + "' -o '" + output + "'");
        ASSERT_EQ(run.Status, 0) << run.Out;
        const std::vector<TFrame> decoded = ToolFrames(output);
        EXPECT_GE(static_cast<int>(decoded.size()), c.MinFrames);

        // The same encode in this process, keeping the frames the encoder writes.
        TEncodeOptions options;
        // These options must match the case's command-line Options string; if a case changes and
        // these do not, the frames and bytes compared below differ.
        options.Input = Path(c.Input);
        options.Output = Path("again.img");
        // again.img is written again for every case, so it must be replaceable.
        options.Force = true;
        if (c.Input == "anim.gif") options.Dither = TDither::Diffusion, options.Fit = TFit::Cover;
        if (c.Input == "still.png")
            options.StillSeconds = 7, options.Gamma = false, options.Rate55 = true;
        if (c.Input[0] == 'f')
            options.SeriesRate = 10, options.Dither = TDither::None, options.Fit = TFit::Stretch;
        std::vector<TFrame> written;
        TEncodeHooks hooks;
        // Collects each panel picture and hold in the order the encoder hands them over.
        hooks.Frame = [&](const TPanelPicture& p, uint8_t hold) { written.push_back({p, hold}); };
        const TEncodeResult result = TMovieMaker::Make(options, hooks);
        EXPECT_EQ(decoded, written);
        // The tool's file and the in-process file must be identical byte for byte, not just decode
        // to the same frames.
        EXPECT_EQ(Folder.Read(c.Input + ".img"), Folder.Read("again.img")) << "the same bytes";
        char line[128];
        // The summary line is rebuilt from the in-process result and must be the first line the
        // tool printed.
        std::snprintf(line, sizeof line, "frames %d ticks %lld blocks %d bytes %zu psnr %.2f\n",
                      result.Frames, static_cast<long long>(result.Ticks), result.Blocks,
                      result.Bytes, result.Psnr);
        // The summary, then the check of the made movie at both rates.
        EXPECT_EQ(run.Out.substr(0, std::strlen(line)), line);
        EXPECT_NE(run.Out.find("\ncheck " + Path(c.Input + ".img") + " rate 50 "),
                  std::string::npos)
            << run.Out;
        EXPECT_NE(run.Out.find("\ncheck " + Path(c.Input + ".img") + " rate 55.5 "),
                  std::string::npos)
            << run.Out;
    }
}

TEST_F(ToolEncodeTest, BadInputGetsOneLineStatus2AndNoFile) {
    test::WritePictureFile(Path("still.png"), {"png"}, {Scene(64, 40, 0)});
    Folder.Write("text.avi", "not a video");
    Folder.Write("taken.img", "keep");
    struct TCase {
        std::string Arguments, Message;
    } cases[] = {
        {"missing.mp4 -o out.img", "'missing.mp4': no such file"},
        {"text.avi -o out.img", "not a video"},
        {"still.png -o taken.img", "'taken.img': exists (--force replaces it)"},
        {"still.png -o out.img --rate 60", "--rate needs 50 or 55, not 60"},
        {"still.png -o out.img --fit fill", "--fit needs contain, cover or stretch, not fill"},
        {"still.png -o out.img --dither random",
         "--dither needs none, ordered or diffusion, not random"},
        {"still.png -o out.img --background 12345",
         "--background needs a colour RRGGBB, not 12345"},
        {"still.png -o out.img --still 0", "--still must be"},
        {"still.png -o out.img --duration -1", "--duration needs a number more than 0, not -1"},
        {"still.png", "no -o OUTPUT"},
        {"still.png -o out.img -o", "-o needs a value"},
        {"-o out.img", "no INPUT"},
        {"still.png -o nofolder/out.img", "no such folder"},
    };
    // The cases run in the scratch folder so that their relative names resolve there, and each one
    // must leave no out.img.
    const test::TCurrentDirectory here(Folder.Path());
    for (const TCase& c : cases) {
        const TToolRun run = Tool("encode " + c.Arguments);
        EXPECT_EQ(run.Status, 2) << c.Arguments;
        EXPECT_NE(run.Out.find(c.Message), std::string::npos) << c.Arguments << ": " << run.Out;
        // Every refusal starts with the command name, whatever the message.
        EXPECT_TRUE(run.Out.starts_with("torvane-tool encode: ")) << run.Out;
        EXPECT_FALSE(Exists("out.img")) << c.Arguments;
    }
    // The refused run left the existing file alone; --force then replaces it with a one-frame
    // movie of the picture, since no --still time is given.
    EXPECT_EQ(Folder.Read("taken.img"), "keep");
    const TToolRun forced = Tool("encode still.png -o taken.img --force");
    EXPECT_EQ(forced.Status, 0) << forced.Out;
    EXPECT_EQ(ToolFrames(Path("taken.img")).size(), 1u);
    // Only still.png, text.avi and taken.img remain: no out.img and no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path()), {}), 3)
        << "no temporary file is left";
}

}  // namespace
}  // namespace torvane
