/*
 * RouteFfmpegMessages sends FFmpeg's warnings and errors to a sink function, drops lower levels,
 * and leaves stderr silent. Record appends to a shared list under a mutex, and the fixture clears
 * that list before each test. TStderrCapture points file descriptor 2 at a temporary file so any
 * stray output can be read back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "decoders/DecoderAVI.h"
#include "platform/avi/FfmpegLog.h"
#include "tests/support/AviWriter.h"

namespace torvane {
namespace {

std::mutex RecordedLock;
std::vector<std::string> Recorded;

void Record(std::string_view text) {
    std::lock_guard guard(RecordedLock);
    Recorded.emplace_back(text);
}

// What the process writes to stderr (file descriptor 2) while it lives.
class TStderrCapture {
  public:
    // Flushing first keeps earlier buffered output on the real stderr. The FILE can be closed
    // after dup2 because descriptor 2 still holds the file open.
    TStderrCapture() : Path_(test::TempPath("stderr.txt")) {
        std::fflush(stderr);
        Saved_ = ::dup(2);
        std::FILE* file = std::fopen(Path_.c_str(), "w");
        ::dup2(::fileno(file), 2);
        std::fclose(file);
    }
    ~TStderrCapture() {
        Restore();
        std::remove(Path_.c_str());
    }
    // Restoring before reading flushes any pending stderr output into the file.
    std::string Text() {
        Restore();
        std::ifstream in(Path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    void Restore() {
        // A saved descriptor of -1 means stderr is already restored, so Text and the destructor
        // can both call this.
        if (Saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(Saved_, 2);
        ::close(Saved_);
        Saved_ = -1;
    }
    std::string Path_;
    int Saved_ = -1;
};

class FfmpegLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::lock_guard guard(RecordedLock);
        Recorded.clear();
    }
    std::vector<std::string> Lines() {
        std::lock_guard guard(RecordedLock);
        return Recorded;
    }
};

TEST_F(FfmpegLogTest, WarningsAndErrorsReachTheSinkAndNothingReachesStderr) {
    RouteFfmpegMessages(Record);
    TStderrCapture stderrText;
    av_log(nullptr, AV_LOG_WARNING, "warning %d\n", 7);
    av_log(nullptr, AV_LOG_INFO, "information\n");
    av_log(nullptr, AV_LOG_DEBUG, "debugging\n");
    // The two pieces reach the sink as two separate calls; they are not joined into one line.
    av_log(nullptr, AV_LOG_ERROR, "an error in ");
    av_log(nullptr, AV_LOG_ERROR, "two pieces\n");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"warning 7\n", "an error in ", "two pieces\n"}));
    EXPECT_EQ(stderrText.Text(), "");
}

TEST_F(FfmpegLogTest, ADecoderComplainingOfABrokenFrameSpeaksToTheSinkWithItsPrefix) {
    test::TAviSpec spec;
    spec.Video.Codec = "mjpeg";
    spec.Video.PixelFormat = AV_PIX_FMT_YUVJ420P;
    spec.Video.Width = 64;
    spec.Video.Height = 40;
    spec.Video.Frames = 3;
    spec.Video.BrokenFrames = {1};
    const std::string path = test::TempPath("broken.avi");
    test::WriteAvi(path, spec);
    RouteFfmpegMessages(Record);
    TStderrCapture stderrText;
    {
        TDecoderAVI decoder(50.0f);
        ASSERT_TRUE(decoder.Open(path, 0));
        for (int frame = 0; frame < 3; ++frame) {
            // PrepareFrame may need several tries before a frame is ready, up to the decoder's own
            // limit.
            for (int attempt = 0; attempt < TDecoderAVI::MaxFetchAttempts; ++attempt)
                if (decoder.PrepareFrame(0)) break;
            TFrameSlot slot;
            decoder.CommitFrame(slot);
        }
    }
    std::remove(path.c_str());
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty()) << "the broken frame is complained about";
    // rfind from position 0 tests for a prefix: the decoder's name and context address come first.
    EXPECT_EQ(lines[0].rfind("[mjpeg @ ", 0), 0u) << lines[0];
    EXPECT_EQ(stderrText.Text(), "");
}

TEST_F(FfmpegLogTest, ANullSinkDropsEverything) {
    RouteFfmpegMessages(nullptr);
    TStderrCapture stderrText;
    av_log(nullptr, AV_LOG_ERROR, "dropped\n");
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(stderrText.Text(), "");
}

}  // namespace
}  // namespace torvane
