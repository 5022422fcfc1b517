// The clock of the movie on screen, in the real window on hand-ticked timers (one tick is 20 ms):
// it runs tick by tick through a held frame in the status line; frames count 1..N; Right while
// paused shows the movie's next frame whatever its hold.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <string>
#include <vector>

#include "resources/Commands.h"
#include "tests/player/WindowTest.h"
#include "tests/support/ImgBuilder.h"

namespace torvane {
namespace {

class ClockTest : public test::WindowTest {
  protected:
    // An IMG movie of one block, one frame of its own colour per hold.
    void Movie(const std::string& name, const std::vector<uint8_t>& holds) {
        test::TImgBuilder builder;
        builder.Block();
        uint8_t code = 1;
        for (const uint8_t hold : holds) builder.Frame(hold, 0, test::RunCodes(code++, 2560));
        const test::TBytes bytes = builder.Bytes();
        Folder.Write(name, std::string(bytes.begin(), bytes.end()));
        Window->DropFiles({Folder.Prefix() + name});
        ASSERT_TRUE(TickUntilCaption(name + " [play]"));
    }
    void Tick(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            test::WaitFor([&] { return Engine().Statistics().QueueCount >= 1; });
            Timers.Tick();
            QCoreApplication::processEvents();
        }
    }
    bool StatusHas(const std::string& part) {
        return Window->StatusText().find(part) != std::string::npos;
    }
};

TEST_F(ClockTest, TheTimeRunsThroughAHeldStill) {
    Movie("still.img", {200, 200});  // an 8 s still in two frames of 4 s
    // Each case: ticks to play on, then the frame and time the status line gives.
    const struct {
        int Ticks;
        const char* Frame;
        const char* Time;
    } cases[] = {
        {50, "frame 1 of 2", "0:01.00 of 0:08.00"},
        {100, "frame 1 of 2", "0:03.00 of 0:08.00"},
        {100, "frame 2 of 2", "0:05.00 of 0:08.00"},  // the last frame counts as 2, not 0
        {100, "frame 2 of 2", "0:07.00 of 0:08.00"},
    };
    for (const auto& c : cases) {
        Tick(c.Ticks);
        EXPECT_TRUE(StatusHas(c.Frame)) << Window->StatusText();
        EXPECT_TRUE(StatusHas(c.Time)) << Window->StatusText();
    }
}

TEST_F(ClockTest, RightWhilePausedShowsTheNextFrameWhateverItsHold) {
    Movie("steps.img", {100, 150, 3, 200, 50});
    Window->DispatchCommand(cmPauseView);
    ASSERT_TRUE(Engine().OnShow().Paused);
    for (const char* frame : {"frame 2 of 5", "frame 3 of 5", "frame 4 of 5", "frame 5 of 5"}) {
        test::WaitFor([&] { return Engine().Statistics().QueueCount >= 1; });
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(&Window->View(), &right);
        EXPECT_TRUE(test::WaitFor([&] { return StatusHas(frame); }))
            << frame << ": " << Window->StatusText();
    }
}

}  // namespace
}  // namespace torvane
