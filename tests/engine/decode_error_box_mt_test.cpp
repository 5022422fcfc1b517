// Bad movies: the decoder's error value (code, file, reason), the failure the engine tells its
// events for it (it shows no box itself), and the box text a window makes of it: a title that
// says what happened, the file's full name and the reason in the text, the code in the detail.
// Multi-threaded: the engine runs its reader.

#include <gtest/gtest.h>

#include <cctype>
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
#include "engine/Engine.h"
#include "platform/MessageQueue.h"
#include "tests/support/AviWriter.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/ManualTimerService.h"
#include "tests/support/RecordingEngineEvents.h"
#include "tests/support/RecordingMessageBox.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

struct TBadMovie {
    const char* Name;
    std::function<void(const std::string& path)> Write;  // null: the file is missing
    int32_t Code;
    TEngineFailure::TKind Kind;
    const char* Title;
    const char* Detail;
    const char* Reason;
};

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::unique_ptr<TDecoderMovie> DecoderFor(const std::string& name) {
    if (name.ends_with(".avi")) return std::make_unique<TDecoderAVI>(50.0f);
    return std::make_unique<TDecoderIMG>(50.0f);
}

TEST(DecodeErrorBoxTest, EachBadMovieGivesItsErrorAndTheEngineTellsItAsAFailure) {
    const test::TBytes movie = test::TImgBuilder().Frame(1, 0, test::RunCodes(1, 64)).Bytes();
    const TBadMovie cases[] = {
        {"missing.img", nullptr, 1, TEngineFailure::TKind::CannotOpen, "Cannot open movie",
         "Error #1", "The file does not exist."},
        {"cut.img",
         [&](const std::string& path) {
             WriteBytes(path, std::string(movie.begin(), movie.begin() + 2));
         },
         7, TEngineFailure::TKind::BadMovie, "Bad IMG file", "Error #7",
         "The file ends inside a block's size field: it is cut short or not an IMG movie."},
        {"notes.img",
         [](const std::string& path) { WriteBytes(path, "Torvane notes: plain text.\n"); }, 10,
         TEngineFailure::TKind::BadMovie, "Bad IMG file", "Error #10",
         "The file ends before a block's data does: it is cut short or not an IMG movie."},
        {"sound.avi",
         [](const std::string& path) {
             test::TAviSpec spec;
             spec.WithVideo = false;
             spec.Audio = test::TAviAudioSpec{};
             test::WriteAvi(path, spec);
         },
         AVERROR_STREAM_NOT_FOUND, TEngineFailure::TKind::BadMovie, "Bad AVI file",
         "Error #-1381258232", "The AVI file cannot be read (error -1381258232)."},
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

        // The engine's failure, told before the start returns; no box of its own.
        test::TRecordingMessageBox boxes;
        test::TRecordingEngineEvents events;
        TMessageQueue window{1000};
        test::TManualTimerService timers;
        TEngine engine{&window, timers, nullptr, &events};
        if (!c.Write) folder.Touch(c.Name);
        ASSERT_EQ(engine.Open({path}, TEngine::TOpenMode::AddOnly).Added, 1);
        if (!c.Write) std::filesystem::remove(path);
        EXPECT_FALSE(engine.Step(TEngine::TStep::Current));
        const auto failures = events.Failures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].Kind, c.Kind);
        EXPECT_EQ(failures[0].Error, (TDecodeError{c.Code, path, c.Reason}));
        EXPECT_EQ(failures[0].MovieKind, path.ends_with(".avi") ? rkAVI : rkIMG);
        EXPECT_FALSE(failures[0].DuringShow);
        EXPECT_TRUE(boxes.Boxes().empty());

        // What a window's box says.
        const TFailureText text = FailureText(failures[0]);
        EXPECT_EQ(text.Title, c.Title);
        const std::string verb = c.Kind == TEngineFailure::TKind::CannotOpen ? "open " : "play ";
        EXPECT_EQ(text.Text, "Cannot " + verb + path + ".\n" + c.Reason);
        EXPECT_EQ(text.Detail, c.Detail);
        EXPECT_FALSE(text.Warning);
        // And a tool's line.
        std::string title = c.Title;
        title[0] = static_cast<char>(std::tolower(title[0]));
        EXPECT_EQ(FailureLine(failures[0]),
                  title + ": " + path + ": " + c.Reason + " (#" + std::to_string(c.Code) + ")");
    }
}

}  // namespace
}  // namespace torvane
