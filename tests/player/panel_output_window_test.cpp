// The player window feeds the panel: each frame its tick takes goes out over sACN (here to a
// plain UDP socket on loopback), with the colours the window shows; and while the Panel output
// dialog sends the test pattern, the scene shows the pattern the sender sent.

#include <gtest/gtest.h>

#include <chrono>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "output/PanelOutput.h"
#include "player/PanelOutputDialog.h"
#include "player/PlayerView.h"
#include "player/StretchWindow.h"
#include "resources/Commands.h"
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
    const auto target = ParseOutputUrl("sacn://127.0.0.1:" + std::to_string(receiver.Port()) +
                                       "/1?order=bgr&levels=0,1,2,250");
    ASSERT_TRUE(target);
    settings.Targets = {*target};
    Window->SetPanelOutput(settings, "");
    Engine().Open({Folder.Prefix() + "red.img"});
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

// Where the scene's panel shows the white line of the test pattern; -1: no line.
int SceneLine(TPlayerView& view) {
    view.RenderPending();
    const QImage scene = view.Snapshot();
    const QRect area = view.PanelArea();
    int line = -1;
    for (int row = 4; row < 36; ++row) {
        const QPoint at(area.left() + area.width() / 2,
                        area.top() + static_cast<int>((row + 0.5) * area.height() / 40));
        if (scene.pixelColor(at) == QColor(255, 255, 255)) line = row;
    }
    return line;
}

// The colour the scene shows at the panel pixel (x, y).
QColor ScenePixel(TPlayerView& view, int x, int y) {
    view.RenderPending();
    const QRect area = view.PanelArea();
    return view.Snapshot().pixelColor(
        area.left() + static_cast<int>((x + 0.5) * area.width() / 64),
        area.top() + static_cast<int>((y + 0.5) * area.height() / 40));
}

TEST_F(PanelOutputWindowTest, TheSceneShowsTheTestPatternWhileItIsSent) {
    test::TUdpReceiver receiver;
    TOutputSettings settings;
    const auto target =
        ParseOutputUrl("sacn://127.0.0.1:" + std::to_string(receiver.Port()) + "/1");
    ASSERT_TRUE(target);
    settings.Targets = {*target};
    Window->SetPanelOutput(settings, "");
    TPlayerView& view = Window->View();
    TPanelOutput& output = Window->PanelOutput();

    // Driven inside the dialog's own event loop, as a user clicks.
    int stage = 0;
    bool onWire = false, lineFollowed = false, cornersShown = false, goneAfter = false;
    QColor before;
    int lastLine = -1, lineMoves = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TPanelOutputDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        auto* pattern = dialog->findChild<QPushButton*>(QStringLiteral("testPattern"));
        while (auto packet = receiver.Receive(0)) {
            // Universe 1's first pixel is the red corner.
            if (packet->size() >= 129 && (*packet)[114] == 1 && (*packet)[126] == 255 &&
                (*packet)[127] == 0 && (*packet)[128] == 0)
                onWire = true;
        }
        if (stage == 0) {
            before = ScenePixel(view, 0, 0);
            pattern->click();
            stage = 1;
        } else if (stage == 1) {
            cornersShown = ScenePixel(view, 1, 1) == QColor(255, 0, 0) &&
                           ScenePixel(view, 62, 1) == QColor(0, 255, 0) &&
                           ScenePixel(view, 1, 38) == QColor(0, 0, 255) &&
                           ScenePixel(view, 62, 38) == QColor(255, 255, 255);
            // The line the scene shows is the one the sender sent last, as it walks.
            const int step = output.PatternStep();
            const int line = SceneLine(view);
            if (line >= 0 && line == step) {
                lineFollowed = true;
                if (line != lastLine && lastLine >= 0) ++lineMoves;
                lastLine = line;
            }
            if (onWire && cornersShown && lineMoves >= 3) {
                pattern->click();
                stage = 2;
            }
        } else if (stage == 2) {
            goneAfter = ScenePixel(view, 1, 1) == before && output.PatternStep() == -1;
            if (goneAfter) dialog->reject();
        }
    });
    poll.start(5);
    QTimer limit;  // only keeps a broken test from hanging
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] {
        if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
    });
    limit.start(120000);
    Window->DispatchCommand(cmPanelOutput);
    EXPECT_TRUE(onWire);
    EXPECT_TRUE(cornersShown);
    EXPECT_TRUE(lineFollowed);
    EXPECT_GE(lineMoves, 3);
    EXPECT_TRUE(goneAfter);
}

}  // namespace
}  // namespace torvane
