// The open-movie entry sent from another thread of the program: the sender waits while the window
// thread opens the movie, and gets the result.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QElapsedTimer>

#include "decoders/DecoderIMG.h"
#include "platform/WindowMessages.h"
#include "player/StretchWindow.h"
#include "sequence/RollsOrderLFN.h"
#include "tests/player/WindowTest.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/ManualTimerService.h"
#include "tests/support/QtApplicationEnvironment.h"
#include "tests/support/RecordingMessageBox.h"

namespace torvane {
namespace {

TEST(OpenMovieMessage, SentFromAnotherThread) {
    qputenv("SDL_AUDIODRIVER", "dummy");
    test::TManualTimerService timers;
    test::TRecordingMessageBox boxes;
    TStretchWindow window(TStretchWindowSetup{&timers, BooksResource()});
    test::TRecordingEngineEvents events;
    window.Show().AddEventsHost(&events);
    test::TImgBuilder builder;
    for (int b = 0; b < 5; ++b) builder.Block().Frame(2, 0, test::RunCodes(3, 64 * 40));
    const test::TTempFile movie(builder.Bytes());

    std::atomic<bool> done{false};
    std::atomic<intptr_t> played{-1}, refused{-1};
    std::thread sender([&] {
        const std::string name = movie.Path();
        played = window.SendMessage({WM_OPENMOVIE, 2, reinterpret_cast<intptr_t>(name.c_str())});
        refused = window.SendMessage({WM_OPENMOVIE, 0, reinterpret_cast<intptr_t>(name.c_str())});
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    sender.join();
    EXPECT_EQ(played.load(), 1);
    EXPECT_EQ(refused.load(), 0);
    EXPECT_TRUE(window.AlwaysOnTop);
    EXPECT_EQ(window.Engine()->OnShow().Count, 1);
    // Each block is one frame: a pass shows the two blocks asked for.
    EXPECT_EQ(test::FramesInPass(*window.Engine(), timers, events, movie.Path()), 2);
}

}  // namespace
}  // namespace torvane
