// torvane-tool against files and situations that lie or fight back: AVI headers that claim more
// frames than the file holds, signals in the middle of an export or encode, names that add
// nothing, series members that are FIFOs or devices, a truncated IMG movie, the longest legal
// output names and scales too large for the encoder. Each case runs the real tool (under
// `timeout`, so that a hang fails instead of stalling the suite) and, where a video comes out,
// measures it with ffprobe.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/AviWriter.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolRun.h"

extern char** environ;

namespace torvane {
namespace {

using test::TToolRun;

// The tool under test: the one built, or another build named by TORVANE_TOOL_UNDER_TEST (to run
// these cases against an older build).
std::string ToolPath() {
    const char* other = std::getenv("TORVANE_TOOL_UNDER_TEST");
    return other && *other ? other : TORVANE_TOOL;
}

// Runs torvane-tool with the arguments in `folder`; stdout and stderr kept apart.
TToolRun Tool(const std::filesystem::path& folder, const std::string& arguments) {
    const std::string err = (folder / "stderr.txt").string();
    TToolRun run = test::RunCommand("cd '" + folder.string() + "' && timeout -k 5 120 " +
                                    ToolPath() + " " + arguments + " </dev/null 2>" + err);
    if (std::FILE* in = std::fopen(err.c_str(), "r")) {
        run.Err = test::ReadRest(in);
        std::fclose(in);
    }
    std::filesystem::remove(err);
    return run;
}

uint32_t Le32(const std::string& bytes, std::size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void SetLe32(std::string& bytes, std::size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// The AVI with its main header's and its video stream header's frame counts set to `count`.
std::string ClaimFrames(std::string avi, uint32_t count) {
    const std::size_t main = avi.find("avih");
    const std::size_t stream = avi.find("strh");
    if (main == std::string::npos || stream == std::string::npos) return {};
    SetLe32(avi, main + 8 + 16, count);    // dwTotalFrames
    SetLe32(avi, stream + 8 + 32, count);  // dwLength
    return avi;
}

// The AVI cut right after the data of its `keep`-th video chunk (the index at the end is lost).
std::string CutAfterFrame(const std::string& avi, int keep) {
    const std::size_t movi = avi.find("movi");
    int seen = 0;
    for (std::size_t at = movi + 4; at + 8 <= avi.size();) {
        const std::string id = avi.substr(at, 4);
        const uint32_t size = Le32(avi, at + 4);
        at += 8 + size + (size & 1);
        if (id == "00dc" || id == "00db") {
            if (++seen == keep) return avi.substr(0, at);
        }
    }
    return {};
}

std::string MakeAvi(const test::TScratchFolder& folder, int frames) {
    test::TAviSpec spec;
    spec.Video.Width = 16;
    spec.Video.Height = 8;
    spec.Video.Frames = frames;
    spec.Video.Rate = 25;
    const std::string path = folder.Prefix() + "made.avi";
    test::WriteAvi(path, spec);
    return folder.Read("made.avi");
}

// An IMG movie of `frames` frames, each held 2 ticks; changing colours, or one calm colour.
std::string ImgMovie(int frames, bool calm = false) {
    test::TImgBuilder builder;
    for (int i = 0; i < frames; ++i) {
        if (i % 10 == 0) builder.Block();  // blocks of ten frames, read as the movie plays
        builder.Frame(2, 0, test::RunCodes(uint8_t(calm ? 21 : i * 7 % 64), 2560));
    }
    const test::TBytes bytes = builder.Bytes();
    return {bytes.begin(), bytes.end()};
}

bool HasExport() {
    return test::RunCommand(ToolPath() + " 2>&1").Out.find("export") != std::string::npos;
}

int CountLinesStarting(const std::string& text, const std::string& start) {
    int count = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (text.compare(at, start.size(), start) == 0) ++count;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return count;
}

// Video frames ffprobe counts in a file; -1 when it cannot read it.
int ProbeVideoFrames(const std::string& path) {
    const TToolRun run = test::RunCommand(
        "ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames "
        "-of csv=p=0 '" +
        path + "'");
    return run.Status == 0 && !run.Out.empty() ? std::atoi(run.Out.c_str()) : -1;
}

// --- AVI headers that lie about the frame count ---

struct TLyingAvi {
    const char* Name;
    int Written;  // frames the writer made
    int Kept;     // frames left in the file (0: all)
    int RealFrames;
};

TEST(HostileInputs, AviMovieEndsWhereItsFramesEnd) {
    const TLyingAvi cases[] = {
        {"claims 2^31-1, holds 5", 5, 0, 5},
        {"claims 500, cut after 57", 500, 57, 57},
    };
    for (const TLyingAvi& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TScratchFolder folder;
        std::string avi = MakeAvi(folder, c.Written);
        avi = c.Kept ? CutAfterFrame(avi, c.Kept) : ClaimFrames(avi, 0x7FFFFFFF);
        ASSERT_FALSE(avi.empty());
        folder.Write("bad.avi", avi);
        folder.Write("good.img", ImgMovie(3));

        // frames: one line per real frame, the last one ending the pass (flags 28).
        const TToolRun frames = Tool(folder.Path(), "frames bad.avi");
        EXPECT_EQ(frames.Status, 0) << frames.Err;
        EXPECT_EQ(CountLinesStarting(frames.Out, "frame "), c.RealFrames);
        EXPECT_NE(frames.Out.find("frame " + std::to_string(c.RealFrames) + " hold 2 flags 28"),
                  std::string::npos);

        // check counts ticks at its rate either way (25 frames a second: 2 ticks each at 50), as
        // shown and from the source pictures.
        const TToolRun shown = Tool(folder.Path(), "check --rate 50 --as-shown bad.avi");
        EXPECT_NE(shown.Out.find(" ticks " + std::to_string(2 * c.RealFrames) + " "),
                  std::string::npos)
            << shown.Out << shown.Err;
        const TToolRun check = Tool(folder.Path(), "check --rate 50 bad.avi");
        EXPECT_NE(check.Out.find(" ticks " + std::to_string(2 * c.RealFrames) + " "),
                  std::string::npos)
            << check.Out << check.Err;

        // play: the second movie comes after the first's real frames.
        const TToolRun play =
            Tool(folder.Path(),
                 "play --ticks " + std::to_string(2 * c.RealFrames + 20) + " bad.avi good.img");
        EXPECT_EQ(play.Status, 0) << play.Err;
        EXPECT_NE(play.Out.find("shown 2 1 "), std::string::npos) << play.Out;

        // export of one pass: as many video frames as ticks, counted by ffprobe.
        if (HasExport()) {
            const TToolRun exported = Tool(
                folder.Path(), "export --panel --scale 1 --passes 1 --no-sound bad.avi -o out.mkv");
            EXPECT_EQ(exported.Status, 0) << exported.Err;
            EXPECT_EQ(ProbeVideoFrames(folder.Prefix() + "out.mkv"), 2 * c.RealFrames);
        }
    }
}

// --- signals in the middle of the work ---

// Starts torvane-tool with the arguments in folder; its pid.
pid_t Spawn(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {ToolPath()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string old = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    std::filesystem::current_path(old);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

bool HasPartFile(const std::filesystem::path& folder) {
    for (const std::string& name : FilesIn(folder))
        if (name.find(".part-") != std::string::npos) return true;
    return false;
}

// Whether the process catches the signal (its handler is installed): /proc/<pid>/status.
bool Catches(pid_t pid, int signal) {
    std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status) return false;
    const std::string text = test::ReadRest(status);
    std::fclose(status);
    const std::size_t at = text.find("SigCgt:");
    if (at == std::string::npos) return false;
    const unsigned long long mask = std::strtoull(text.c_str() + at + 7, nullptr, 16);
    return (mask >> (signal - 1)) & 1;
}

// Waits (at most a minute) until the child is at work: it catches the signal and, for an export,
// has begun its file; or until it has ended.
void AwaitWork(const std::filesystem::path& folder, pid_t pid, int signal, bool partFileExpected) {
    for (int i = 0; i < 6000; ++i) {
        if (Catches(pid, signal) && (!partFileExpected || HasPartFile(folder))) return;
        siginfo_t ended{};  // ended already (left to be reaped by ExitStatus)
        if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ExitStatus(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 6000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1000;
}

TEST(HostileInputs, SignalsRemoveTheTemporaryFileAndEndWith128PlusTheSignal) {
    const bool withExport = HasExport();
    const struct {
        const char* Command;
        int Signal;
    } cases[] = {{"export", SIGTERM}, {"export", SIGINT}, {"export", SIGHUP},
                 {"encode", SIGTERM}, {"encode", SIGINT}, {"encode", SIGHUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " " + strsignal(c.Signal));
        const bool exporting = std::string(c.Command) == "export";
        if (exporting && !withExport) continue;
        test::TScratchFolder folder;
        std::vector<std::string> arguments;
        if (exporting) {
            folder.Write("long.img", ImgMovie(50));
            arguments = {"export", "--panel", "--seconds", "86400", "long.img", "-o", "out.mkv"};
        } else {
            test::TAviSpec spec;
            spec.Video.Codec = "mjpeg";
            spec.Video.PixelFormat = AV_PIX_FMT_YUVJ420P;
            spec.Video.Width = 64;
            spec.Video.Height = 40;
            spec.Video.Frames = 20000;
            test::WriteAvi(folder.Prefix() + "long.avi", spec);
            arguments = {"encode", "long.avi", "-o", "out.img"};
        }
        const pid_t pid = Spawn(folder.Path(), arguments);
        ASSERT_GT(pid, 0);
        AwaitWork(folder.Path(), pid, c.Signal, exporting);
        kill(pid, c.Signal);
        EXPECT_EQ(ExitStatus(pid), 128 + c.Signal);
        EXPECT_FALSE(HasPartFile(folder.Path()));
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "out.mkv"));
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "out.img"));
    }
}

// --- check: names that add nothing ---

TEST(HostileInputs, CheckReportsNamesThatAddNothingAndStillChecksTheOthers) {
    test::TScratchFolder folder;
    folder.Write("good.img", ImgMovie(3, true));
    folder.Write("list.lst", "good.img\ngone.img\n\nnone*.img 12:00\n");
    folder.Write("empty.lst", "");
    const struct {
        const char* Arguments;
        int Status;
        std::vector<std::string> Said;  // on stderr
    } cases[] = {
        {"good.img", 0, {}},
        {"good.img missing.img", 2, {"'missing.img'"}},
        {"missing.img good.img", 2, {"'missing.img'"}},
        {"good.img 'nothing*.img'", 2, {"'nothing*.img'"}},
        {"list.lst", 2, {"'list.lst' line 2: 'gone.img'", "'list.lst' line 4: 'none*.img'"}},
        {"good.img empty.lst", 2, {"'empty.lst'"}},
        {"good.img notes.txt", 2, {"'notes.txt'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const TToolRun run = Tool(folder.Path(), std::string("check --rate 50 ") + c.Arguments);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_NE(run.Out.find("check good.img rate 50"), std::string::npos) << run.Out;
        for (const std::string& said : c.Said)
            EXPECT_NE(run.Err.find(said), std::string::npos) << run.Err;
        if (c.Said.empty()) {
            EXPECT_EQ(run.Err, "");
        }
    }
}

// --- numbered series: every member a regular file ---

TEST(HostileInputs, SeriesMembersThatAreNoRegularFilesAreRefusedWithoutBlocking) {
    test::TScratchFolder folder;
    const std::string png = test::RunCommand(
                                "ffmpeg -v error -f lavfi -i color=red:size=16x8 -frames:v 1 "
                                "-f image2pipe -c:v png - 2>/dev/null")
                                .Out;
    ASSERT_FALSE(png.empty());
    for (int i = 1; i <= 3; ++i) folder.Write("ser/f" + std::to_string(i) + ".png", png);
    ASSERT_EQ(mkfifo((folder.Prefix() + "ser/f4.png").c_str(), 0600), 0);
    const struct {
        const char* Input;
        const char* Said;
    } cases[] = {
        {"'ser/f%d.png'", "f4.png': not a regular file"},
        {"'/dev/tty%d'", "'/dev/tty"},
        {"'/proc/self/fd/%d'", "'/proc/self/fd/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input);
        const TToolRun run =
            Tool(folder.Path(), std::string("encode --fps 5 ") + c.Input + " -o out.img");
        EXPECT_EQ(run.Status, 2) << run.Err;
        EXPECT_NE(run.Err.find(c.Said), std::string::npos) << run.Err;
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "out.img"));
    }
}

// --- a truncated IMG movie fails the export at once ---

TEST(HostileInputs, ExportOfATruncatedImgFailsWithTheReadError) {
    if (!HasExport()) GTEST_SKIP() << "built without the GUI: no export";
    test::TScratchFolder folder;
    const std::string movie = ImgMovie(40);
    const struct {
        const char* Name;
        std::size_t Keep;
    } cases[] = {{"half", movie.size() / 2}, {"all but the last byte", movie.size() - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        folder.Write("cut.img", movie.substr(0, c.Keep));
        const TToolRun run = Tool(folder.Path(), "export --panel --scale 1 cut.img -o out.mkv");
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find("cannot play"), std::string::npos) << run.Err;
        EXPECT_EQ(run.Err.find("not read in time"), std::string::npos) << run.Err;
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "out.mkv"));
        EXPECT_FALSE(HasPartFile(folder.Path()));
    }
}

// --- output names up to NAME_MAX ---

TEST(HostileInputs, OutputNamesUpTo255BytesAreWritten) {
    const bool withExport = HasExport();
    for (const std::size_t length :
         {std::size_t(200), std::size_t(241), std::size_t(250), std::size_t(255)}) {
        for (const std::string extension : {".img", ".gif"}) {
            SCOPED_TRACE(std::to_string(length) + extension);
            if (extension == ".gif" && !withExport) continue;
            test::TScratchFolder folder;
            folder.Write("one.img", ImgMovie(2));
            test::TAviSpec spec;
            test::WriteAvi(folder.Prefix() + "in.avi", spec);
            // Multi-byte characters, so that a shortened name must not cut one in two.
            std::string name;
            while (name.size() + extension.size() + 2 <= length) name += "\xC3\xA9";
            while (name.size() + extension.size() < length) name += "x";
            name += extension;
            ASSERT_EQ(name.size(), length);
            const TToolRun run =
                Tool(folder.Path(),
                     extension == ".img"
                         ? "encode in.avi -o '" + name + "'"
                         : "export --panel --scale 1 --seconds 0.1 one.img -o '" + name + "'");
            EXPECT_EQ(run.Status, 0) << run.Err;
            EXPECT_TRUE(std::filesystem::exists(folder.Path() / name));
            EXPECT_FALSE(HasPartFile(folder.Path()));
        }
    }
}

// --- scales the encoder cannot take are refused; the others are written ---

TEST(HostileInputs, ExportRefusesScalesLargerThanTheEncoderTakes) {
    if (!HasExport()) GTEST_SKIP() << "built without the GUI: no export";
    test::TScratchFolder folder;
    folder.Write("one.img", ImgMovie(2));
    const struct {
        const char* Arguments;
        int Status;
        const char* Said;
        int Width;  // of the written video, checked with ffprobe
    } cases[] = {
        {"--scale 16 one.img -o out.webm", 2, "choose --scale 12 or less", 0},
        {"--scale 13 one.img -o out.mp4", 2, "choose --scale 12 or less", 0},
        {"--panel --scale 16 one.img -o out.webm", 0, "", 1024},
        {"--panel --scale 16 one.img -o out.gif", 0, "", 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const TToolRun run =
            Tool(folder.Path(), std::string("export --force --seconds 0.04 ") + c.Arguments);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_NE(run.Err.find(c.Said), std::string::npos) << run.Err;
        const std::string output =
            std::string(c.Arguments).substr(std::string(c.Arguments).rfind(' ') + 1);
        if (c.Width == 0) {
            EXPECT_FALSE(std::filesystem::exists(folder.Path() / output));
            continue;
        }
        const TToolRun probe = test::RunCommand(
            "ffprobe -v error -select_streams v:0 -show_entries stream=width -of csv=p=0 '" +
            folder.Prefix() + output + "'");
        EXPECT_EQ(std::atoi(probe.Out.c_str()), c.Width);
    }
}

}  // namespace
}  // namespace torvane
