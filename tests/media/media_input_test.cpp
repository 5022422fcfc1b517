// The media input against FFmpeg's own command-line reader: the pictures a file holds and their
// times as ffprobe lists them, and the errors for inputs that are not local video files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "media/MediaError.h"
#include "media/TimedVideo.h"
#include "media/VideoInput.h"
#include "tests/support/AviWriter.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolRun.h"

namespace torvane {
namespace {

// The best-effort times of a file's video pictures in milliseconds, as ffprobe decodes them.
std::vector<int64_t> ProbeTimesMs(const std::string& path) {
    const test::TToolRun run = test::RunCommand(
        "ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time "
        "-of csv=p=0 '" +
        path + "'");
    std::vector<int64_t> times;
    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) times.push_back(std::llround(std::atof(line.c_str()) * 1000));
    return times;
}

test::TAviSpec Video(const std::string& codec, int frames, int maxBFrames) {
    test::TAviSpec spec;
    spec.Video.Codec = codec;
    spec.Video.PixelFormat = AV_PIX_FMT_YUV420P;
    spec.Video.Width = 64;
    spec.Video.Height = 48;
    spec.Video.Frames = frames;
    spec.Video.MaxBFrames = maxBFrames;
    return spec;
}

TEST(MediaInput, PicturesAndTimesAreThoseFfprobeDecodes) {
    struct TCase {
        const char* Codec;
        int MaxBFrames;
        int Rate;
    };
    for (const TCase c : {TCase{"mpeg4", 2, 25}, TCase{"mpeg4", 0, 30}, TCase{"mjpeg", 0, 50}}) {
        SCOPED_TRACE(std::string(c.Codec) + " at " + std::to_string(c.Rate));
        test::TScratchFolder folder;
        const std::string path = folder.Prefix() + "movie.avi";
        test::TAviSpec spec = Video(c.Codec, 37, c.MaxBFrames);
        spec.Video.Rate = c.Rate;
        if (std::string(c.Codec) == "mjpeg") spec.Video.PixelFormat = AV_PIX_FMT_YUVJ420P;
        test::WriteAvi(path, spec);
        const std::vector<int64_t> expected = ProbeTimesMs(path);
        ASSERT_EQ(expected.size(), 37u);

        // The AVI reader: every picture, drained at the end.
        TVideoInput avi;
        avi.OpenAvi(path);
        int pictures = 0;
        while (avi.Next()) ++pictures;
        EXPECT_EQ(pictures, 37);
        EXPECT_FALSE(avi.Next());  // and stays at the end

        // Any video, timed in milliseconds.
        TTimedVideo timed;
        timed.Open(path, 25, 0, AVRational{1000, 1});
        std::vector<int64_t> times, ends;
        const AVFrame* frame = nullptr;
        int64_t tick = 0, length = 0;
        while (timed.Next(frame, tick, length)) {
            times.push_back(tick);
            ends.push_back(tick + length);
            EXPECT_EQ(frame->width, 64);
        }
        EXPECT_EQ(times.size(), expected.size());
        // An AVI stores no presentation times: behind a decoder that reorders (B-frames) FFmpeg
        // guesses them, differently as its decoding threads happen to run; so only the count.
        if (c.MaxBFrames == 0)
            EXPECT_EQ(::testing::PrintToString(times), ::testing::PrintToString(expected));
        // Each picture lasts until the next begins.
        if (c.MaxBFrames == 0)
            for (std::size_t i = 0; i + 1 < times.size(); ++i) EXPECT_EQ(ends[i], times[i + 1]);
    }
}

// Numbers the packets of the stream as they are read and sent (their decoding timestamps).
class TPacketLog : public TVideoInput::TPacketWatch {
  public:
    void Read(const AVPacket& packet) override { Reads.push_back(packet.dts); }
    void Sending(const AVPacket& packet) override { Sent.push_back(packet.dts); }
    std::vector<int64_t> Reads, Sent;
};

TEST(MediaInput, BrokenPicturesArePassedOverAsFfprobeDoesAndToldByDecode) {
    test::TScratchFolder folder;
    const std::string path = folder.Prefix() + "broken.avi";
    test::TAviSpec spec = Video("mjpeg", 12, 0);
    spec.Video.PixelFormat = AV_PIX_FMT_YUVJ420P;
    spec.Video.BrokenFrames = {3, 7};
    test::WriteAvi(path, spec);
    const std::vector<int64_t> expected = ProbeTimesMs(path);
    ASSERT_EQ(expected.size(), 10u);

    // Any video: the pictures ffprobe decodes, at its times.
    TTimedVideo timed;
    timed.Open(path, 25, 0, AVRational{1000, 1});
    std::vector<int64_t> times;
    const AVFrame* frame = nullptr;
    int64_t tick = 0, length = 0;
    while (timed.Next(frame, tick, length)) times.push_back(tick);
    EXPECT_EQ(::testing::PrintToString(times), ::testing::PrintToString(expected));

    // The player's way, reading a packet ahead now and then: each failure told for the packet
    // sent last, the same pictures and every packet read once, in order.
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "reading ahead" : "in step");
        TVideoInput input;
        input.OpenAviStream(path, 0);
        TPacketLog log;
        input.Watch(&log);
        std::vector<int64_t> pictures, failedAt;
        for (int calls = 0; calls < 100; ++calls) {
            if (ahead && calls % 3 == 0) input.ReadAhead();
            const int result = input.Decode();
            if (result == AVERROR_EOF) break;
            if (result < 0)
                failedAt.push_back(log.Sent.back());
            else
                pictures.push_back(input.Frame()->best_effort_timestamp * 40);  // 25 a second
        }
        EXPECT_EQ(::testing::PrintToString(failedAt), "{ 3, 7 }");
        EXPECT_EQ(::testing::PrintToString(pictures), ::testing::PrintToString(expected));
        EXPECT_EQ(log.Reads.size(), 12u);
        EXPECT_EQ(log.Sent, log.Reads);
        EXPECT_FALSE(input.ReadAhead()) << "at the end";
        EXPECT_EQ(input.Decode(), AVERROR_EOF) << "and stays there";
    }
}

TEST(MediaInput, RefusesWhatIsNoLocalVideoWithCodeFileAndReason) {
    test::TScratchFolder folder;
    const std::string dir = folder.Prefix();
    folder.Write("notes.avi", "these are notes, not a movie");
    folder.MakeFolder("folder.avi");
    ASSERT_EQ(::mkfifo((dir + "pipe.avi").c_str(), 0600), 0);
    test::TAviSpec sound;
    sound.WithVideo = false;
    sound.Audio = test::TAviAudioSpec{};
    test::WriteAvi(dir + "sound.avi", sound);
    // A series whose first member is a FIFO: refused before anything reads it.
    ASSERT_EQ(::mkfifo((dir + "frame000.png").c_str(), 0600), 0);

    struct TCase {
        std::string Name;
        bool Avi;  // OpenAvi, else OpenAny
        TMediaError::TCode Code;
        const char* Reason;  // the start of the reason
    };
    const TCase cases[] = {
        {"missing.avi", true, TMediaError::NoSuchFile, "no such file"},
        {"missing.avi", false, TMediaError::NoSuchFile, "no such file"},
        {"folder.avi", true, TMediaError::NotRegular, "not a regular file"},
        {"folder.avi", false, TMediaError::NotRegular, "not a regular file"},
        {"pipe.avi", true, TMediaError::NotRegular, "not a regular file"},
        {"pipe.avi", false, TMediaError::NotRegular, "not a regular file"},
        {"notes.avi", true, TMediaError::NotVideo, "not an AVI file"},
        {"notes.avi", false, TMediaError::NotVideo, "not a video"},
        {"sound.avi", true, TMediaError::NoVideoStream, "no video stream"},
        {"sound.avi", false, TMediaError::NoVideoStream, "no video stream"},
        {"frame%03d.png", false, TMediaError::Refused, "not a regular file"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name + (c.Avi ? " as AVI" : " as any video"));
        const std::string path = dir + c.Name;
        TVideoInput input;
        try {
            if (c.Avi)
                input.OpenAvi(path);
            else
                input.OpenAny(path, 25);
            ADD_FAILURE() << "opened";
        } catch (const TMediaError& error) {
            EXPECT_EQ(error.Code, c.Code);
            EXPECT_EQ(error.Reason.rfind(c.Reason, 0), 0u) << error.Reason;
            const std::string file = c.Code == TMediaError::Refused ? dir + "frame000.png" : path;
            EXPECT_EQ(error.File, file);
            EXPECT_EQ(std::string(error.what()), "'" + file + "': " + error.Reason);
        }
    }
}

}  // namespace
}  // namespace torvane
