// Closing a playing window again and again, on the real timer thread, with the panel output on and
// a hand-over of a movie arriving during the close: the tick must never run into a window or an
// engine being freed (run under ThreadSanitizer and AddressSanitizer by CI).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "output/OutputTarget.h"
#include "output/PanelOutput.h"
#include "player/StretchWindow.h"
#include "tests/output/UdpReceiver.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/QtApplicationEnvironment.h"
#include "tests/support/RecordingMessageBox.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int Rounds = 60;  // each round is several times slower under a sanitizer
#else
constexpr int Rounds = 200;
#endif

bool RunEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

TEST(CloseStress, PlayingWindowsCloseWhileTheTickRunsAndAHandOverArrives) {
    qputenv("SDL_AUDIODRIVER", "dummy");
    test::TRecordingMessageBox boxes;
    test::TScratchFolder folder;
    // One-tick frames: the tick takes a slot, draws it and feeds the panel on every period.
    test::TImgBuilder builder;
    builder.Block();
    for (uint8_t code = 1; code < 40; ++code) builder.Frame(1, 0, test::RunCodes(code, 64 * 40));
    const test::TBytes bytes = builder.Bytes();
    for (const char* name : {"a.img", "b.img"})
        folder.Write(name,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    test::TUdpReceiver receiver;
    TOutputSettings settings;
    const auto target =
        ParseOutputUrl("sacn://127.0.0.1:" + std::to_string(receiver.Port()) + "/1");
    ASSERT_TRUE(target);
    settings.Targets = {*target};

    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        auto window = std::make_unique<TStretchWindow>();  // its own periodic timer
        window->SetPanelOutput(settings, "");
        if (round % 2) {
            window->SetFullScreen(true);
        } else {
            window->show();
        }
        window->DropFiles({folder.Prefix() + "a.img"});
        ASSERT_TRUE(RunEventsUntil([&] { return !window->Engine()->OnShow().ShownName.empty(); }));
        // A second start hands a movie over from the bus's thread while the window closes.
        QPointer<TStretchWindow> target(window.get());
        std::thread handOver([target, name = folder.Prefix() + "b.img"] {
            QMetaObject::invokeMethod(
                target.data(),
                [target, name] {
                    if (target) target->DropFiles({name});
                },
                Qt::QueuedConnection);
        });
        window->EndShow();
        handOver.join();
        if (round % 3 == 0)
            QCoreApplication::processEvents();  // the hand-over reaches the closed window
        window.reset();
        QCoreApplication::processEvents();  // what was posted to the freed window goes nowhere
        EXPECT_EQ(boxes.Boxes().size(), 0u);
    }
}

}  // namespace
}  // namespace torvane
