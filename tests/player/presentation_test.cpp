// The scene's painting: what a paint of the background, a frame and the cross leaves in the
// drawing surface, and how drawing errors are reported.

#include <gtest/gtest.h>

#include <optional>

#include <QPainter>

#include "player/PlayerView.h"
#include "presentation/FramePresenter.h"
#include "resources/StringTable.h"
#include "tests/support/DibBuilder.h"
#include "tests/support/QtApplicationEnvironment.h"
#include "tests/support/RecordingMessageBox.h"

namespace torvane {
namespace {

using test::TColour;

// A frame source with one 64 x 40 IMG picture: colour code 0 (red) everywhere but the top-left
// pixel (code 1, yellow).
class TOneFrame : public TFrameSource {
  public:
    TOneFrame() {
        Picture.Table[0] = {255, 0, 0};
        Picture.Table[1] = {255, 255, 0};
        Picture.Codes[0] = 1;
        Picture.Changed = {0, 0, 64, 40};
    }
    const TTickPicture* PictureForPaint() override { return Available ? &Picture : nullptr; }
    void PauseForError() override { ++Pauses; }

    TTickPicture Picture;
    bool Available = true;
    int Pauses = 0;
};

const QColor Blue(0, 0, 200);
const QColor Red(255, 0, 0);

class PresentationTest : public ::testing::Test {
  protected:
    PresentationTest()
        : Books(test::BuildBooks(320, 200, 168, 30, 1, {{0, 0, 0}, {0, 0, 200}})),
          Presenter(Frames, Books),
          View(Presenter) {}
    QImage Paint(int width, int height) {
        View.resize(width, height);
        View.Invalidate(true);
        View.RenderPending();
        return View.Snapshot();
    }
    QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
    QColor Face() const { return View.palette().color(QPalette::Window); }

    TOneFrame Frames;
    std::vector<uint8_t> Books;
    TFramePresenter Presenter;
    TPlayerView View;
};

TEST_F(PresentationTest, FrameAtThePanelStretchedTo960By600) {
    const QImage image = Paint(960, 600);
    EXPECT_EQ(Presenter.FrameDest({0, 0, 64, 40}, 64, 40, QRect(0, 0, 960, 600)),
              (TRect32{504, 90, 696, 210}));
    // The frame: its top-left pixel is a sharp 3 x 3 square, the rest red, up to 695, 209.
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) EXPECT_EQ(At(image, 504 + dx, 90 + dy), QColor(255, 255, 0));
    EXPECT_EQ(At(image, 507, 90), Red);
    EXPECT_EQ(At(image, 695, 209), Red);
    EXPECT_EQ(At(image, 600, 150), Red);
    // Around it, the background picture.
    EXPECT_EQ(At(image, 503, 150), Blue);
    EXPECT_EQ(At(image, 696, 150), Blue);
    EXPECT_EQ(At(image, 600, 89), Blue);
    EXPECT_EQ(At(image, 600, 210), Blue);
    EXPECT_EQ(At(image, 959, 599), Blue);
}

TEST_F(PresentationTest, At1000By600AStripStaysUndrawn) {
    const QImage image = Paint(1000, 600);
    EXPECT_EQ(Presenter.FrameDest({0, 0, 64, 40}, 64, 40, QRect(0, 0, 1000, 600)),
              (TRect32{504, 90, 696, 210}));
    EXPECT_EQ(At(image, 600, 150), Red);
    EXPECT_EQ(At(image, 959, 300), Blue);
    EXPECT_EQ(At(image, 960, 300), Face());
    EXPECT_EQ(At(image, 999, 599), Face());
}

TEST_F(PresentationTest, StretchOffDrawsOnePixelPerPicturePixel) {
    Presenter.StretchToWindow = false;
    const QImage image = Paint(960, 600);
    EXPECT_EQ(At(image, 168, 30), QColor(255, 255, 0));
    EXPECT_EQ(At(image, 169, 31), Red);
    EXPECT_EQ(At(image, 231, 69), Red);
    EXPECT_EQ(At(image, 167, 50), Blue);
    EXPECT_EQ(At(image, 232, 50), Blue);
    EXPECT_EQ(At(image, 319, 199), Blue);
    EXPECT_EQ(At(image, 320, 100), Face());
    EXPECT_EQ(At(image, 500, 300), Face());
}

TEST_F(PresentationTest, BackgroundOffTheFrameFillsTheWindow) {
    Presenter.ShowBackground = false;
    const QImage image = Paint(700, 600);  // scale min(700 / 64, 600 / 40) = 10.9375
    EXPECT_EQ(Presenter.FrameDest({0, 0, 64, 40}, 64, 40, QRect(0, 0, 700, 600)),
              (TRect32{0, 0, 700, 438}));
    EXPECT_EQ(At(image, 5, 5), QColor(255, 255, 0));
    EXPECT_EQ(At(image, 12, 12), Red);
    EXPECT_EQ(At(image, 699, 436), Red);
    EXPECT_EQ(At(image, 350, 500), Face());
    Presenter.StretchToWindow = false;
    const QImage small = Paint(700, 600);
    EXPECT_EQ(At(small, 63, 39), Red);
    EXPECT_EQ(At(small, 64, 20), Face());
}

TEST_F(PresentationTest, NoFrameShowsTheBackgroundCrossedOut) {
    Frames.Available = false;
    const QImage image = Paint(960, 600);
    EXPECT_EQ(At(image, 600, 150), Blue);  // no frame at the panel
    // The two diagonals of the client area, in the painter's black pen.
    for (int x : {100, 480, 900}) {
        const int down = x * 599 / 959;
        bool onFirst = false, onSecond = false;
        for (int y = down - 1; y <= down + 1; ++y) onFirst |= At(image, x, y) == Qt::black;
        for (int y = 598 - down; y <= 600 - down; ++y) onSecond |= At(image, x, y) == Qt::black;
        EXPECT_TRUE(onFirst) << x;
        EXPECT_TRUE(onSecond) << x;
    }
    EXPECT_EQ(At(image, 480, 100), Blue);  // off the diagonals
}

TEST_F(PresentationTest, RepaintAreaAwayFromTheFrameDrawsOnlyBackground) {
    Frames.Available = false;
    Paint(960, 600);
    Frames.Available = true;
    View.Invalidate(QRect(0, 400, 200, 150), false);
    View.RenderPending();
    QImage image = View.Snapshot();
    EXPECT_EQ(At(image, 600, 150), Blue);             // the panel still shows no frame
    View.Invalidate(QRect(550, 100, 20, 20), false);  // meets the frame: that part is drawn
    View.RenderPending();
    image = View.Snapshot();
    EXPECT_EQ(At(image, 560, 110), Red);
    EXPECT_EQ(At(image, 600, 150), Blue);
}

TEST_F(PresentationTest, TakenFrameIsDrawnAtOnceWithoutTheBackground) {
    Frames.Available = false;
    Paint(960, 600);
    Frames.Available = true;
    View.FrameTaken(Frames.Picture);
    const QImage image = View.Snapshot();
    EXPECT_EQ(At(image, 600, 150), Red);
    EXPECT_EQ(At(image, 480, 300), Qt::black);  // only the frame was drawn on the tick
    // The window thread then paints the scene anew: the cross of the frameless window is gone.
    QCoreApplication::processEvents();
    View.RenderPending();
    const QImage after = View.Snapshot();
    EXPECT_EQ(At(after, 480, 300), Blue);
    EXPECT_EQ(At(after, 600, 150), Red);
    // Later frames draw only themselves.
    View.FrameTaken(Frames.Picture);
    QCoreApplication::processEvents();
    View.RenderPending();
    EXPECT_EQ(At(View.Snapshot(), 600, 150), Red);
}

TEST_F(PresentationTest, NegativeFrameAreaPausesAndReports) {
    test::TRecordingMessageBox boxes;
    View.resize(960, 600);
    View.RenderPending();
    Frames.Picture.Changed = {10, 0, 5, 40};
    QImage surface(960, 600, QImage::Format_RGB32);
    QPainter painter(&surface);
    Presenter.PaintNewFrame64c(painter, surface.rect(), Frames.Picture);
    EXPECT_EQ(Frames.Pauses, 1);
    ASSERT_EQ(boxes.Boxes().size(), 0u);  // shown once the window thread is free again
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const std::string expected =
        "PaintNewFrame64c(NULL) Rects: AErPaint(0,0;0,0) AErFrame(534,90;519,210) "
        "AErAll(0,0;960,600) AErnorm";
    EXPECT_EQ(boxes.Boxes()[0].Text, expected);  // cut at 100 characters
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Error detected in DrawDibDraw (MSVIDEO)");
    EXPECT_EQ(boxes.Boxes()[0].Type, MB_ICONEXCLAMATION);
}

// The columns and rows where an image has pixels of a colour (an empty rectangle: none).
QRect InkOf(const QImage& image, const QColor& colour, int top, int bottom) {
    QRect ink;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) ink |= QRect(x, y, 1, 1);
    return ink;
}

// The same text drawn the same way far from any edge: how wide and tall its green outline is.
QSize OutlineSize(const QString& text, const QFont& font) {
    QImage image(1200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    for (const QPoint offset : {QPoint(0, 0), QPoint(0, 2), QPoint(2, 0)}) {
        painter.setPen(QColor(0, 255, 0));
        painter.drawText(QPoint(100, 100) + offset, text);
    }
    painter.setPen(Qt::black);
    painter.drawText(QPoint(101, 101), text);
    painter.end();
    return InkOf(image, QColor(0, 255, 0), 0, 200).size();
}

TEST_F(PresentationTest, CreditAndHintLinesAreWholeInsideTheScene) {
    Frames.Available = false;  // no frame: the hint line shows too
    for (const QSize size : {QSize(1280, 800), QSize(640, 400), QSize(960, 600)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QImage image = Paint(size.width(), size.height());
        const int band = size.height() / 5;
        const QRect credit = InkOf(image, QColor(0, 255, 0), 0, band);
        const QRect hint = InkOf(image, QColor(0, 255, 0), size.height() - band, size.height());
        // Nothing cut at the left or at the bottom: the whole outline, away from the edges.
        EXPECT_EQ(credit.size(),
                  OutlineSize(QString::fromUtf8(TFramePresenter::CreditText), Presenter.Font));
        EXPECT_GE(credit.left(), 1);
        EXPECT_GE(credit.top(), 1);
        EXPECT_EQ(hint.size(), OutlineSize(QString::fromUtf8(strings::OpenHint), Presenter.Font));
        EXPECT_GE(hint.left(), 1);
        EXPECT_LE(hint.bottom(), size.height() - 2);
    }
}

TEST(DrawErrorText, FormatsFourRectangles) {
    EXPECT_EQ(TFramePresenter::DrawErrorText("PaintBook", {0, 0, 10, 20}, {1, 2, -3, 4}, {}, {}),
              "PaintBook Rects: AErPaint(0,0;10,20) AErFrame(1,2;-3,4) AErAll(0,0;0,0) "
              "AErnorm(0,0;0,0)");
}

TEST_F(PresentationTest, PictureWithNegativeSizeIsReported) {
    test::TRecordingMessageBox boxes;
    auto books = test::BuildBooks(320, 200, 168, 30, 1, {});
    const int32_t negative = -320;
    std::memcpy(&books[18], &negative, 4);
    TFramePresenter presenter(Frames, books);
    QImage surface(960, 600, QImage::Format_RGB32);
    QPainter painter(&surface);
    presenter.PaintBook(painter, surface.rect());
    EXPECT_EQ(Frames.Pauses, 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);  // no view: shown at once
    EXPECT_EQ(
        boxes.Boxes()[0].Text.rfind("PaintBook Rects: AErPaint(0,0;960,600) AErFrame(0,0;", 0), 0u)
        << boxes.Boxes()[0].Text;
}

}  // namespace
}  // namespace torvane
