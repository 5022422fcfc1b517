// Seeking in the movie on screen from the window: Left steps back a whole frame while paused,
// Shift+Right / Shift+Left jump one second, the position slider follows the frame on screen and
// dragging it shows the frame it is dragged to; the volume keys and the mute item keep their
// level for the run.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QSlider>

#include "engine/AudioPlayWave.h"
#include "resources/Commands.h"
#include "tests/player/WindowTest.h"
#include "tests/support/ImgBuilder.h"

namespace torvane {
namespace {

using test::WaitFor;

class SeekingTest : public test::WindowTest {
  protected:
    // frames frames of holds ticks each, over several blocks (the seek reads through block
    // changes); frame k is painted in colour k % 64.
    std::string Movie(const std::string& name, int frames, uint8_t hold) {
        test::TImgBuilder builder;
        for (int k = 1; k <= frames; ++k) {
            if ((k - 1) % 25 == 0) builder.Block();
            builder.Frame(hold, 0, test::RunCodes(static_cast<uint8_t>(k % 64), 64 * 40));
        }
        const test::TBytes bytes = builder.Bytes();
        Folder.Write(name,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return Folder.Prefix() + name;
    }
    // Opens the movie, ticks until its first frame is on screen and pauses.
    void OpenPaused(const std::string& path) {
        Window->DropFiles({path});
        ASSERT_TRUE(WaitFor([&] {
            if (Shown() == 1 && Window->ShownPosition().Name == path) return true;
            if (Queued() >= 1) Timers.Tick();
            return false;
        }));
        Window->DispatchCommand(cmPauseView);
        ASSERT_TRUE(Engine().OnShow().Paused);
    }
    // A key as the keyboard gives it: a digit or letter also types its character.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QString text;
        if (key >= Qt::Key_0 && key <= Qt::Key_9) text = QChar('0' + (key - Qt::Key_0));
        if (key >= Qt::Key_A && key <= Qt::Key_Z) text = QChar('a' + (key - Qt::Key_A));
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(Window.get(), &press);
    }
    int32_t Shown() { return Window->ShownPosition().Frame; }
    // The frame on screen is k: the window's count, the tick's and the slider agree (the tick
    // numbers an IMG movie's last frame 0).
    bool OnScreen(int32_t k, bool last = false) {
        return WaitFor([&] {
            return Shown() == k && Engine().Statistics().LastFrameNumber == (last ? 0 : k) &&
                   Window->SeekSlider()->value() == k;
        });
    }
};

TEST_F(SeekingTest, LeftStepsBackOneWholeFrameWhilePaused) {
    OpenPaused(Movie("steps.img", 30, 7));
    for (int k = 2; k <= 4; ++k) {
        Key(Qt::Key_Right);
        ASSERT_TRUE(OnScreen(k)) << Shown();
    }
    // Each press shows the frame before, however long it is held, across a block change too.
    Key(Qt::Key_Left);
    EXPECT_TRUE(OnScreen(3)) << Shown();
    EXPECT_TRUE(Engine().OnShow().Paused);
    Key(Qt::Key_Left);
    EXPECT_TRUE(OnScreen(2)) << Shown();
    Key(Qt::Key_Left);
    EXPECT_TRUE(OnScreen(1)) << Shown();
    Key(Qt::Key_Left);  // the first frame stays
    EXPECT_TRUE(OnScreen(1)) << Shown();
    EXPECT_TRUE(Engine().OnShow().Paused);
    // Right goes on from the frame stepped back to, once the reader has it.
    ASSERT_TRUE(WaitFor([&] { return Queued() >= 1; }));
    Key(Qt::Key_Right);
    EXPECT_TRUE(OnScreen(2)) << Shown();
}

TEST_F(SeekingTest, ShiftArrowsJumpOneSecondWithinTheMovie) {
    // 100 frames of 5 ticks: 0.1 s each at 50 ticks a second, the movie 10 s long.
    OpenPaused(Movie("long.img", 100, 5));
    const struct {
        Qt::Key Key;
        int32_t Frame;
        const char* Clock;
    } steps[] = {
        {Qt::Key_Right, 11, "0:01.00 of 0:10.00"}, {Qt::Key_Right, 21, "0:02.00 of 0:10.00"},
        {Qt::Key_Left, 11, "0:01.00 of 0:10.00"},  {Qt::Key_Left, 1, "0:00.00 of 0:10.00"},
        {Qt::Key_Left, 1, "0:00.00 of 0:10.00"},
    };
    for (const auto& step : steps) {
        Key(step.Key, Qt::ShiftModifier);
        EXPECT_TRUE(OnScreen(step.Frame)) << step.Frame << ": " << Shown();
        EXPECT_TRUE(WaitFor([&] { return Window->StatusLine()->text().contains(step.Clock); }))
            << Window->StatusLine()->text().toStdString();
    }
    // Near the end the jump stops at the last frame.
    ASSERT_TRUE(Window->SeekToFrame(95));
    EXPECT_TRUE(OnScreen(95));
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(OnScreen(100, true)) << Shown();
}

TEST_F(SeekingTest, TheSliderFollowsTheMovieAndDraggingShowsTheFrame) {
    QSlider& slider = *Window->SeekSlider();
    EXPECT_FALSE(slider.isEnabled());  // nothing on screen
    OpenPaused(Movie("drag.img", 60, 3));
    ASSERT_TRUE(WaitFor([&] { return slider.isEnabled() && slider.maximum() == 60; }));
    EXPECT_EQ(slider.minimum(), 1);
    // A drag moves the handle with the button held: each position is shown as it is reached.
    slider.setSliderDown(true);
    for (int k : {40, 52, 7}) {
        slider.setSliderPosition(k);
        EXPECT_TRUE(WaitFor([&] {
            return Shown() == k && Engine().Statistics().LastFrameNumber == k;
        })) << k
            << ": " << Shown();
    }
    slider.setSliderDown(false);
    EXPECT_TRUE(OnScreen(7));
    // Playing on, the handle follows the frames.
    Window->DispatchCommand(cmPauseView);
    EXPECT_TRUE(WaitFor([&] {
        if (Queued() >= 1) Timers.Tick();
        return slider.value() >= 9;
    })) << slider.value();
}

TEST_F(SeekingTest, VolumeKeysAndMuteKeepTheLevelForTheRun) {
    const TAudioPlayWave& wave = Engine().WaveOutput();
    EXPECT_EQ(Window->Volume(), 1.0);
    Key(Qt::Key_0);  // up: already full
    EXPECT_EQ(Window->Volume(), 1.0);
    for (int i = 0; i < 3; ++i) Key(Qt::Key_9);
    EXPECT_DOUBLE_EQ(Window->Volume(), 0.85);
    EXPECT_DOUBLE_EQ(wave.Volume(), 0.85);
    Key(Qt::Key_0);
    EXPECT_DOUBLE_EQ(wave.Volume(), 0.9);
    // M mutes and unmutes; the level is kept meanwhile, and the menu item shows the state.
    Key(Qt::Key_M);
    EXPECT_TRUE(Window->Muted());
    EXPECT_TRUE(Checked(cmMute));
    EXPECT_EQ(wave.Volume(), 0.0);
    EXPECT_DOUBLE_EQ(Window->Volume(), 0.9);
    Window->DispatchCommand(cmMute);
    EXPECT_FALSE(Checked(cmMute));
    EXPECT_DOUBLE_EQ(wave.Volume(), 0.9);
    // Another movie keeps the level.
    OpenPaused(Movie("next.img", 5, 2));
    EXPECT_DOUBLE_EQ(wave.Volume(), 0.9);
    for (int i = 0; i < 30; ++i) Key(Qt::Key_9);
    EXPECT_EQ(wave.Volume(), 0.0);
}

}  // namespace
}  // namespace torvane
