// Bad movies: the decoder's error value (code, file, reason) and the box the engine shows for it,
// which keeps the system's texts: "Bad IMG file", "#" and the code, the error sign, and under it
// the file's full name and the reason. Multi-threaded: the engine runs its reader.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/error.h>
}

#include "decoders/DecoderAVI.h"
#include "decoders/DecoderIMG.h"
#include "decoders/FrameIterator.h"
#include "engine/AudioPlayWave.h"
#include "engine/BufferIO.h"
#include "platform/MessageQueue.h"
#include "tests/support/AviWriter.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/ManualTimerService.h"
#include "tests/support/RecordingMessageBox.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

struct TBadMovie {
    const char* Name;
    std::function<void(const std::string& path)> Write;  // null: the file is missing
    int32_t Code;
    const char* Caption;
    const char* Reason;
};

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::unique_ptr<TDecoderMovie> DecoderFor(const std::string& name) {
    if (name.ends_with(".avi")) return std::make_unique<TDecoderAVI>(50.0f);
    return std::make_unique<TDecoderIMG>(50.0f);
}

TEST(DecodeErrorBoxTest, EachBadMovieGivesItsErrorAndTheEngineShowsItsBox) {
    const test::TBytes movie = test::TImgBuilder().Frame(1, 0, test::RunCodes(1, 64)).Bytes();
    const TBadMovie cases[] = {
        {"missing.img", nullptr, 1, "#1", "The file does not exist."},
        {"cut.img",
         [&](const std::string& path) {
             WriteBytes(path, std::string(movie.begin(), movie.begin() + 2));
         },
         7, "#7",
         "The file ends inside a block's size field: it is cut short or not an IMG movie."},
        {"notes.img",
         [](const std::string& path) { WriteBytes(path, "Torvane notes: plain text.\n"); }, 10,
         "#10", "The file ends before a block's data does: it is cut short or not an IMG movie."},
        {"sound.avi",
         [](const std::string& path) {
             test::TAviSpec spec;
             spec.WithVideo = false;
             spec.Audio = test::TAviAudioSpec{};
             test::WriteAvi(path, spec);
         },
         AVERROR_STREAM_NOT_FOUND, "#-1381258232",
         "The AVI file cannot be read (error -1381258232)."},
    };
    for (const TBadMovie& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TScratchFolder folder;
        const std::string path = folder.Prefix() + c.Name;
        if (c.Write) c.Write(path);

        // The decoder's value, through the frame iterator.
        TFrameIterator frames(DecoderFor(path));
        EXPECT_FALSE(frames.Open(path));
        ASSERT_TRUE(frames.Error());
        EXPECT_EQ(*frames.Error(), (TDecodeError{c.Code, path, c.Reason}));

        // The engine's box. A missing movie is one that went after it was added.
        test::TRecordingMessageBox boxes;
        TMessageQueue window{1000};
        test::TManualTimerService timers;
        TBufferIO engine{&window, timers};
        if (!c.Write) folder.Touch(c.Name);
        ASSERT_EQ(engine.AddDropped({path}), 1);
        if (!c.Write) std::filesystem::remove(path);
        EXPECT_FALSE(engine.StartSequence(0));
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Text, "Bad IMG file");
        EXPECT_EQ(shown[0].Caption, c.Caption);
        EXPECT_EQ(shown[0].Type, 0x10u);  // MB_OK | MB_ICONERROR
        EXPECT_EQ(shown[0].Detail, path + "\n" + c.Reason);
    }
}

}  // namespace
}  // namespace torvane
