// torvane-tool check's data for other programs and the encoder's guard, read back with tools we
// did not write: jq for the JSON, ffprobe for the plot, and the CSV read line by line here.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ImgBuilder.h"
#include "tests/support/PictureFileWriter.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolRun.h"

namespace torvane {
namespace {

using test::RunCommand;
using test::TRgbPicture;
using test::TToolRun;

class ToolCheckDataTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return Folder.Prefix() + name; }
    TToolRun Tool(const std::string& arguments) const {
        return RunCommand(std::string(TORVANE_TOOL) + " " + arguments + " 2>" + Path("err.txt"));
    }
    std::string Err() const { return Folder.Read("err.txt"); }
    // One second black, two seconds of black and white swapped every three frames (4.2 flashes
    // a second), one second black; 25 frames a second.
    void WriteFlash(const std::string& name) const {
        std::vector<TRgbPicture> pictures;
        for (int i = 0; i < 100; ++i) {
            const bool white = i >= 25 && i < 75 && (i / 3) % 2 == 1;
            pictures.emplace_back(64, 40, white ? 255 : 0, white ? 255 : 0, white ? 255 : 0);
        }
        test::WritePictureFile(Path(name), {"rawvideo", AV_PIX_FMT_BGR24, {25, 1}, "avi"},
                               pictures);
    }
    test::TScratchFolder Folder;
};

TEST_F(ToolCheckDataTest, CsvRowsPerFrameOfTheSource) {
    WriteFlash("flash.avi");
    const TToolRun run =
        Tool("check --rate 50 --csv " + Path("steps.csv") + " " + Path("flash.avi"));
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Out.find(" verdict fail measured source\nfail general 1.08 2.88 4.5\n"),
              std::string::npos)
        << run.Out;
    std::istringstream csv(Folder.Read("steps.csv"));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line,
              "movie,rate,seconds,mean_luminance,flash_area_percent,transitions,red_transitions,"
              "brightness,result");
    int rows = 0, failing = 0;
    while (std::getline(csv, line)) {
        ++rows;
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
        ASSERT_EQ(fields.size(), 9u) << line;
        EXPECT_EQ(fields[1], "50");
        EXPECT_NEAR(std::stod(fields[2]), (rows - 1) * 0.04, 1e-6) << "the movie's own times";
        const int transitions = std::stoi(fields[5]);
        EXPECT_EQ(fields[8] == "fail", transitions > 6) << line;
        failing += fields[8] == "fail";
        EXPECT_TRUE(fields[4] == "100.0" || fields[4] == "0.0") << "all the panel or nothing";
    }
    EXPECT_EQ(rows, 100) << "one row per frame";
    EXPECT_GT(failing, 0);
}

TEST_F(ToolCheckDataTest, JsonIsOneDocumentAndAsShownSaysSo) {
    WriteFlash("flash.avi");
    const TToolRun run = Tool("check --json " + Path("flash.avi"));
    EXPECT_EQ(run.Status, 1);
    std::ofstream(Path("out.json")) << run.Out;
    const TToolRun jq = RunCommand(
        "jq -r '.movies | map(.rate + \" \" + .measured + \" \" + .verdict + \" \" + "
        "(.fails | length | tostring) + \" \" + (.steps | length | tostring)) | .[]' " +
        Path("out.json"));
    EXPECT_EQ(jq.Status, 0) << run.Out;
    EXPECT_EQ(jq.Out, "50 source fail 1 100\n55.5 source fail 1 100\n");
    const TToolRun advice = RunCommand("jq -r '.movies[0].fails[0].advice' " + Path("out.json"));
    EXPECT_NE(advice.Out.find("no more than three times a second"), std::string::npos);

    const TToolRun shown = Tool("check --as-shown --rate 55 " + Path("flash.avi"));
    EXPECT_NE(shown.Out.find(" rate 55.5 ticks 222 "), std::string::npos) << shown.Out;
    EXPECT_NE(shown.Out.find(" measured shown\n"), std::string::npos) << shown.Out;
}

TEST_F(ToolCheckDataTest, PlotIsAPicture) {
    WriteFlash("flash.avi");
    const TToolRun run = Tool("check --plot " + Path("plot.png") + " " + Path("flash.avi"));
    EXPECT_EQ(run.Status, 1);
    const TToolRun probe =
        RunCommand("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 " +
                   Path("plot.png"));
    EXPECT_EQ(probe.Out, "png,960,840\n");  // two plots, one a rate
    EXPECT_EQ(Tool("check --plot /nonexistent/dir/p.png " + Path("flash.avi")).Status, 2);
}

// The data files never replace what is read, never wait on a FIFO and are written whole or not
// at all; "-" is the standard output. Each run has a time limit only so that a run that hangs
// ends (status 124) instead of the suite.
TEST_F(ToolCheckDataTest, OutputFilesNeverHarmInputsAndAreWrittenWhole) {
    test::TImgBuilder builder;
    for (int i = 0; i < 60; ++i) builder.Frame(2, 0, test::RunCodes(i % 64, 2560));
    const test::TBytes bytes = builder.Bytes();
    const std::string movie(bytes.begin(), bytes.end());
    Folder.Write("victim.img", movie);
    Folder.Write("list.lst", "victim.img\n");
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    const auto tool = [this](const std::string& arguments) {
        return RunCommand("cd " + Folder.Path().string() + " && timeout 60 " + TORVANE_TOOL + " " +
                          arguments + " 2>" + Path("err.txt"));
    };
    const std::pair<const char*, const char*> refused[] = {
        {"check --rate 50 --csv victim.img victim.img", "is one of the files checked"},
        {"check --rate 50 --plot ./victim.img victim.img", "is one of the files checked"},
        {"check --rate 50 --csv list.lst list.lst", "is one of the files checked"},
        {"check --rate 50 --csv fifo victim.img", "fifo is not a regular file"},
        {"check --rate 50 --plot fifo victim.img", "fifo is not a regular file"},
        {"check --rate 50 --csv /dev/zero victim.img", "is not a regular file"},
        {"show --output-config fifo victim.img", "fifo: not a regular file"},
    };
    for (const auto& [arguments, message] : refused) {
        const TToolRun run = tool(arguments);
        EXPECT_EQ(run.Status, 2) << arguments;
        EXPECT_NE(Err().find(message), std::string::npos) << arguments << "\n" << Err();
        EXPECT_TRUE(Folder.Read("victim.img") == movie) << arguments << ": the movie was changed";
    }

    // A full disk (the shell's file size limit): the old CSV stays whole, nothing is left over.
    Folder.Write("steps.csv", "old\n");
    const TToolRun full =
        RunCommand("cd " + Folder.Path().string() + " && trap '' XFSZ && ulimit -f 1 && " +
                   TORVANE_TOOL + " check --rate 50 --csv steps.csv victim.img 2>/dev/null");
    EXPECT_EQ(full.Status, 2);
    EXPECT_EQ(Folder.Read("steps.csv"), "old\n");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Path()))
        files += entry.path().filename().string().find(".part") != std::string::npos;
    EXPECT_EQ(files, 0) << "no temporary file left";

    // "-": the CSV on standard output, no file of that name.
    const TToolRun out = tool("check --rate 50 --csv - victim.img");
    EXPECT_EQ(out.Status, 0) << Err();
    EXPECT_NE(out.Out.find("\nmovie,rate,seconds,"), std::string::npos) << out.Out;
    EXPECT_NE(out.Out.find("\nvictim.img,50,0.000,"), std::string::npos) << out.Out;
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() / "-"));

    // --json answers with a document also when nothing could be checked; jq reads its errors.
    const TToolRun missing = tool("check --json missing.img > " + Path("missing.json"));
    EXPECT_EQ(missing.Status, 2);
    const TToolRun jq = RunCommand(
        "jq -r '(.movies | length | tostring) + \" \" + "
        "(.errors | map(.error) | join(\";\"))' " +
        Path("missing.json"));
    EXPECT_EQ(jq.Status, 0) << Folder.Read("missing.json");
    EXPECT_EQ(jq.Out, "0 'missing.img' adds no movie;no movie found\n");
}

// A grey that swells and fades: it passes, but error diffusion puts red codes into the greys
// and they flash. The encoder says so and names the dithering that avoids it.
TEST_F(ToolCheckDataTest, TheEncoderNamesTheDitheringThatAvoidsANewFailure) {
    std::vector<TRgbPicture> pictures;
    for (int i = 0; i < 150; ++i) {
        const auto v =
            static_cast<uint8_t>(std::lround(128 + 100 * std::sin(2 * M_PI * i * 1.5 / 25)));
        pictures.emplace_back(64, 40, v, v, v);
    }
    test::WritePictureFile(Path("sine.avi"), {"rawvideo", AV_PIX_FMT_BGR24, {25, 1}, "avi"},
                           pictures);
    EXPECT_EQ(Tool("check " + Path("sine.avi")).Status, 0);
    const TToolRun run =
        Tool("encode --dither diffusion " + Path("sine.avi") + " -o " + Path("sine.img"));
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out.rfind("frames ", 0), 0u) << "the summary first";
    EXPECT_NE(run.Out.find("\ncheck " + Path("sine.img") + " rate 50 "), std::string::npos);
    EXPECT_NE(run.Out.find("verdict fail measured panel\nfail red "), std::string::npos) << run.Out;
    EXPECT_NE(Err().find("fails the check where its source passes"), std::string::npos) << Err();
    EXPECT_NE(Err().find("--dither ordered avoids it"), std::string::npos) << Err();

    const TToolRun ordered = Tool("encode --force " + Path("sine.avi") + " -o " + Path("sine.img"));
    EXPECT_EQ(ordered.Out.find("verdict fail"), std::string::npos) << ordered.Out;
    EXPECT_EQ(Err(), "");
}

}  // namespace
}  // namespace torvane
