/*
 * Shows one statistic window whose client area is a fixed-font widget painted through this
 * window's event filter: labels on the left, then each line's values from column 21 on, green or
 * red. Menu commands set an update mode (ticks per redraw) and a hard limit. FrameTick counts the
 * player's ticks and repaints when due. UpdateNow repaints only the value column once a paint has
 * measured the font. The constructor publishes the window as the process-wide instance and the
 * destructor withdraws it.
 */
#include "player/StatisticWindow.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include <QCloseEvent>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>

#include "resources/MenuTable.h"

namespace torvane {
namespace {

// Cleared by the destructor only while it still points to that window, so a newer window stays
// published.
TStatisticWindow* TheInstance = nullptr;

const QColor Face(192, 192, 192);
const QColor LabelColour(0, 0, 128);
const QColor RedValue(128, 0, 0);
const QColor GreenValue(0, 128, 0);

// Modes other than the four below give 0.
int CommandOfMode(int32_t mode) {
    switch (mode) {
        case 1:
            return cmStatEveryFrame;
        case 50:
            return cmStatEverySecond;
        case 250:
            return cmStatEveryFiveSeconds;
        case 0:
            return cmStatManual;
        default:
            return 0;
    }
}

// Longer text is kept whole. Drawn with an opaque background, the padding spaces paint over what
// is left of an older, longer value: "7" at width 5 becomes "7    ".
QString PadRight(QString text, int width) {
    if (text.size() < width) text += QString(width - text.size(), QLatin1Char(' '));
    return text;
}

}  // namespace

TStatisticWindow::TStatisticWindow(QWidget* owner) : QMainWindow(owner), View_(new QWidget(this)) {
    setObjectName(QStringLiteral("StatisticWindow"));
    setWindowTitle(QStringLiteral("StatisticWindow"));
    setAttribute(Qt::WA_QuitOnClose, false);
    // With an owner, the flag keeps it a window of its own rather than a child widget.
    if (owner) setWindowFlag(Qt::Window);
    menuBar()->setNativeMenuBar(false);
    Menu_ = std::make_unique<TCommandMenu>(*menuBar(), MenuStat, [this](int c) { Command(c); });
    View_->setAutoFillBackground(true);
    QPalette palette = View_->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    View_->setPalette(palette);
    // Crisp text: every pixel of a value is exactly its colour.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleStrategy(QFont::NoAntialias);
    View_->setFont(font);
    View_->installEventFilter(this);
    setCentralWidget(View_);
    resize(373, 136);
    TheInstance = this;
}

TStatisticWindow::~TStatisticWindow() {
    if (TheInstance == this) TheInstance = nullptr;
}

TStatisticWindow* TStatisticWindow::Instance() {
    return TheInstance;
}

// Manual mode (0) only counts. A redraw comes when the count reaches the limit, or sooner on a
// tick without a new frame once more than the mode's ticks have passed. With 50/75, steady frames
// redraw every 75 ticks, and a held tick after tick 50 redraws at once.
void TStatisticWindow::FrameTick(bool shown) {
    ++Ticks_;
    if (UpdateMode_ <= 0) return;
    if (Ticks_ >= UpdateLimit_ || (Ticks_ > UpdateMode_ && !shown)) UpdateNow();
}

// Before the first paint the character width is 0, so the whole view is drawn. After it, only the
// values are redrawn: with width 8 and no leading, from x = 168.
void TStatisticWindow::UpdateNow() {
    if (AverageWidth_ > 0) {
        const int x = ValueColumnX();
        View_->repaint(QRect(x, 0, std::max(0, View_->width() - x), View_->height()));
    } else {
        View_->repaint();
    }
    Ticks_ = 0;
}

void TStatisticWindow::SetUpdateMode(int32_t mode) {
    // The old mode's mark goes first, so at most one mode item is checked.
    Menu_->CheckItem(CommandOfMode(UpdateMode_), false);
    UpdateMode_ = mode;
    Menu_->CheckItem(CommandOfMode(mode), true);
}

void TStatisticWindow::Command(int command) {
    switch (command) {
        case cmStatUpdateNow:
            UpdateNow();
            break;
        case cmStatEveryFrame:
            SetUpdateMode(1);
            UpdateLimit_ = 1;
            break;
        case cmStatEverySecond:
            SetUpdateMode(50);
            UpdateLimit_ = 75;
            break;
        case cmStatEveryFiveSeconds:
            SetUpdateMode(250);
            UpdateLimit_ = 375;
            break;
        // The limit is left as it was; FrameTick returns before reading it in this mode.
        case cmStatManual:
            SetUpdateMode(0);
            break;
        default:
            break;
    }
}

const char* TStatisticWindow::Label(int line) {
    static const char* const labels[LineCount] = {"Queue count, sum",   "Win queue count,##",
                                                  "Current queue I/OT", "Actual buffer I/OT",
                                                  "Frame miss.,failed", "Ticks skipped"};
    // The line must lie in 0..LineCount-1; it indexes the array directly.
    return labels[line];
}

// The tick count keeps its low 15 bits (0..32767). The unsigned skipped count is capped at
// INT32_MAX to fit a value.
TStatisticWindow::TLines TStatisticWindow::ReadValues(const TEngineStatistics& s) {
    return {{
        {{s.QueueCount, s.QueueCount < 2},
         {s.QueuedTicks, s.QueuedTicks < 22},
         {s.TickCount & 0x7FFF, false}},
        {{s.WindowCount, s.WindowCount > 0}, {s.LastFrameNumber, s.LastFrameNumber < 0}},
        {{s.QueueTail, s.QueueTail < 0}, {s.QueueHead, s.QueueHead < 0}},
        {{s.TailEntry, s.TailEntry < 0}, {s.HeadEntry, s.HeadEntry == -1}},
        {{s.MissCount, s.MissCount > 0}, {s.FailCount, s.FailCount > 0}},
        {{static_cast<int32_t>(std::min<uint32_t>(s.SkippedTicks, INT32_MAX)), s.SkippedTicks > 0}},
    }};
}

int TStatisticWindow::ValueColumnX() const {
    return 21 * (AverageWidth_ + ExternalLeading_);
}

bool TStatisticWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == View_ && event->type() == QEvent::Paint) {
        QPainter painter(View_);
        PaintStatistics(painter, static_cast<QPaintEvent*>(event)->rect());
        // Returning true keeps the view's own paint from running.
        return true;
    }
    if (watched == View_ && event->type() == QEvent::Resize) View_->update();
    return QMainWindow::eventFilter(watched, event);
}

void TStatisticWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    // Ignored, so the window and its mode survive for the next show.
    hide();
}

void TStatisticWindow::PaintStatistics(QPainter& painter, const QRect& area) {
    painter.setFont(View_->font());
    const QFontMetrics metrics = painter.fontMetrics();
    // Stored for ValueColumnX and UpdateNow's partial repaint.
    AverageWidth_ = metrics.averageCharWidth();
    ExternalLeading_ = std::max(0, metrics.leading());
    const int w = AverageWidth_;
    const int h = metrics.height();
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Face);
    // A repaint that starts at the value column skips the labels.
    if (area.left() < 21 * w) PaintLabels(painter, w, h);
    if (Statistics) PaintValues(painter, w, h, ExternalLeading_, metrics.ascent());
}

void TStatisticWindow::PaintLabels(QPainter& painter, int w, int h) {
    const int ascent = painter.fontMetrics().ascent();
    painter.setPen(LabelColour);
    for (int line = 0; line < LineCount; ++line) {
        painter.drawText(0, line * (h + 1) + ascent,
                         PadRight(QString::fromLatin1(Label(line)), LabelWidth));
    }
    painter.setPen(Qt::black);
    // The divider sits half a character before column 21, in the gap after the 18-character
    // labels.
    const int x = 20 * w + w / 2;
    painter.drawLine(x, 0, x, View_->height());
}

void TStatisticWindow::PaintValues(QPainter& painter, int w, int h, int leading, int ascent) {
    const TLines lines = ReadValues(Statistics());
    for (int line = 0; line < LineCount; ++line) {
        int x = 21 * (w + leading);
        for (const TValue& value : lines[line]) {
            const QString text = PadRight(QString::number(value.Value), ValueWidth);
            painter.setPen(value.Red ? RedValue : GreenValue);
            painter.drawText(x, line * (h + 1) + ascent, text);
            // The next value starts one character after the padded text: five characters move x by
            // 6w.
            x += (text.size() + 1) * w;
        }
    }
}

}  // namespace torvane
