// The player window feeds the panel: each frame its tick takes goes out over sACN (here to a
// plain UDP socket on loopback), with the colours the window shows.

#include <gtest/gtest.h>

#include <chrono>

#include "output/PanelOutput.h"
#include "player/StretchWindow.h"
#include "tests/output/UdpReceiver.h"
#include "tests/player/WindowTest.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

class PanelOutputWindowTest : public test::WindowTest {};

TEST_F(PanelOutputWindowTest, TheFramesOnShowGoToThePanel) {
    const test::TBytes movie = test::TImgBuilder()
                                   .Frame(2, 0, test::RunCodes(3, 2560))     // red level 3
                                   .Frame(2, 0, test::RunCodes(0x30, 2560))  // blue level 3
                                   .Bytes();
    Folder.Write("red.img", std::string(movie.begin(), movie.end()));
    test::TUdpReceiver receiver;
    TOutputSettings settings;
    std::string error;
    TOutputTarget target;
    ASSERT_TRUE(ParseOutputUrl(
        "sacn://127.0.0.1:" + std::to_string(receiver.Port()) + "/1?order=bgr&levels=0,1,2,250",
        target, error));
    settings.Targets = {target};
    Window->SetPanelOutput(settings, "");
    Engine().OpenDropped({Folder.Prefix() + "red.img"});
    ASSERT_TRUE(TickUntilCaption("red.img [play]"));
    // Universe 1's first pixel, blue-green-red: red (0, 0, 250), then blue (250, 0, 0). The movie
    // alternates every two ticks; a busy sender may replace a frame not yet sent with the next,
    // so the ticks go on until both colours have arrived, within a time limit (the panel's
    // once-a-second repeat would otherwise keep the receiver busy for ever).
    bool red = false, blue = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!blue && std::chrono::steady_clock::now() < deadline) {
        Timers.Tick();
        QCoreApplication::processEvents();
        while (auto packet = receiver.Receive(50)) {
            if (packet->size() < 129 || (*packet)[114] != 1) continue;
            const uint8_t* pixel = packet->data() + 126;
            red |= pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 250;
            blue |= red && pixel[0] == 250 && pixel[1] == 0 && pixel[2] == 0;
        }
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
}

}  // namespace
}  // namespace torvane
