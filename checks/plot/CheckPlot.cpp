/*
 * Draws one check's result as two charts stacked on a shared time axis: flashes per second against
 * the limit line on top, and brightness in percent below. Paint writes the title, gives three
 * fifths of the remaining height to the top chart and the rest to the lower one, and builds a
 * TScale for each. For each chart it shades the failing stretches first, then the grid, labels and
 * frame, then the step lines, so later layers cover earlier ones. Draw wraps Paint to give a white
 * image of at least 200 by 150 pixels.
 */
#include "checks/plot/CheckPlot.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace torvane {
namespace {

constexpr int Margin = 8;
constexpr int AxisLeft = 52;    // room for the value labels
constexpr int AxisBottom = 22;  // room for the time labels

// Time and value to a point of a chart's rectangle.
struct TScale {
    QRectF Box;
    // Seconds and Top are the full span of each axis. X and Y clamp to the box, so values beyond
    // either span land on its edge.
    double Seconds = 1, Top = 1;
    double X(double s) const {
        return Box.left() + Box.width() * std::clamp(s / Seconds, 0.0, 1.0);
    }
    // Y counts up from the bottom because screen y grows downward; with Top 100 and a box 200
    // high, v 25 lands 50 pixels above the bottom.
    double Y(double v) const { return Box.bottom() - Box.height() * std::clamp(v / Top, 0.0, 1.0); }
};

// A round step for axis labels: 1, 2 or 5 times a power of ten, about `count` of them.
double NiceStep(double range, int count) {
    // For example, range 7 and count 5 give raw 1.4 and power 1; 1 is too small and 2 is not, so
    // the step is 2.
    const double raw = range / std::max(count, 1);
    // The floor of 1e-9 keeps log10 finite when the range is zero.
    const double power = std::pow(10.0, std::floor(std::log10(std::max(raw, 1e-9))));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

void Shade(QPainter& p, const TScale& scale, const TCheckResult& r) {
    // Yellow extended stretches go first so red failing stretches paint over them.
    for (const TFailStretch& s : r.Extended) {
        p.fillRect(QRectF(QPointF(scale.X(s.FromSeconds), scale.Box.top()),
                          QPointF(scale.X(s.ToSeconds), scale.Box.bottom())),
                   QColor(255, 220, 80, 90));
    }
    for (const TFailStretch& s : r.Stretches) {
        // Each failing stretch is at least 2 pixels wide, so a stretch of zero length still shows.
        const double to = std::max(scale.X(s.ToSeconds), scale.X(s.FromSeconds) + 2);
        p.fillRect(QRectF(QPointF(scale.X(s.FromSeconds), scale.Box.top()),
                          QPointF(to, scale.Box.bottom())),
                   QColor(230, 40, 40, 70));
    }
}

void Axes(QPainter& p, const TScale& scale, const QString& label, double valueStep,
          bool timeLabels) {
    p.setPen(QColor(200, 200, 200));
    const QFontMetrics metrics = p.fontMetrics();
    // The 1e-9 allowance keeps the last line at Top, which summed steps can overshoot by a
    // rounding error.
    for (double v = 0; v <= scale.Top + 1e-9; v += valueStep) {
        const double y = scale.Y(v);
        p.setPen(QColor(225, 225, 225));
        p.drawLine(QPointF(scale.Box.left(), y), QPointF(scale.Box.right(), y));
        p.setPen(Qt::black);
        // Value labels sit right-aligned in the AxisLeft margin left of the box.
        p.drawText(QRectF(scale.Box.left() - AxisLeft, y - 8, AxisLeft - 4, 16),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'g', 3));
    }
    // About ten time divisions; a 30 s result gives raw 3 and a step of 5 s.
    const double timeStep = NiceStep(scale.Seconds, 10);
    for (double s = 0; s <= scale.Seconds + 1e-9; s += timeStep) {
        const double x = scale.X(s);
        p.setPen(QColor(225, 225, 225));
        p.drawLine(QPointF(x, scale.Box.top()), QPointF(x, scale.Box.bottom()));
        // Only the lower chart prints times, since it sits just above the AxisBottom room.
        if (timeLabels) {
            p.setPen(Qt::black);
            p.drawText(QRectF(x - 30, scale.Box.bottom() + 2, 60, AxisBottom - 4),
                       Qt::AlignHCenter | Qt::AlignTop, QString::number(s, 'g', 4) + " s");
        }
    }
    p.setPen(Qt::black);
    p.drawRect(scale.Box);
    p.drawText(
        QRectF(scale.Box.left() + 4, scale.Box.top() + 2, scale.Box.width() - 8, metrics.height()),
        Qt::AlignLeft | Qt::AlignTop, label);
}

// The values as steps: each holds until the next step.
void Steps(QPainter& p, const TScale& scale, const TCheckResult& r,
           double (*value)(const TCheckStep&), const QColor& colour) {
    // An empty result draws no line.
    if (r.Steps.empty()) return;
    QPainterPath path;
    path.moveTo(scale.X(r.Steps[0].Seconds), scale.Y(value(r.Steps[0])));
    for (std::size_t i = 1; i < r.Steps.size(); ++i) {
        // Draw horizontally at the previous value up to this step's time, then vertically to its
        // own value, which gives the stair shape.
        path.lineTo(scale.X(r.Steps[i].Seconds), scale.Y(value(r.Steps[i - 1])));
        path.lineTo(scale.X(r.Steps[i].Seconds), scale.Y(value(r.Steps[i])));
    }
    // The last value is held up to the end of the result.
    path.lineTo(scale.X(r.Seconds), scale.Y(value(r.Steps.back())));
    p.setPen(QPen(colour, 1.5));
    p.drawPath(path);
}

}  // namespace

void TCheckPlot::Paint(QPainter& p, const QRect& area, const TCheckResult& r,
                       const QString& title) {
    // Pen, font and render hint changes stay inside Paint and are undone for the caller's painter
    // by restore.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetrics metrics = p.fontMetrics();
    const int titleHeight = metrics.height() + 4;
    p.setPen(Qt::black);
    // Long titles lose their middle rather than their ends.
    p.drawText(QRect(area.left() + Margin, area.top() + 2, area.width() - 2 * Margin, titleHeight),
               Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(title, Qt::ElideMiddle, area.width() - 2 * Margin));

    // A floor of 1 ms keeps X from dividing by zero.
    const double seconds = std::max(r.Seconds, 1e-3);
    const int top = area.top() + titleHeight + Margin;
    const int chartsHeight = area.bottom() - top - AxisBottom - Margin;
    // For example, chartsHeight 400 gives a flash box 232 high; the brightness box starts 248
    // below top and is 152 high.
    const int flashHeight = chartsHeight * 3 / 5;
    const QRectF flashBox(area.left() + AxisLeft, top, area.width() - AxisLeft - Margin,
                          flashHeight - Margin);
    const QRectF brightBox(area.left() + AxisLeft, top + flashHeight + Margin,
                           area.width() - AxisLeft - Margin, chartsHeight - flashHeight - Margin);

    // The top sits at least one above the limit so the limit line stays inside the chart;
    // transition counts are halved into flashes.
    double most = MaxFlashesPerSecond + 1;
    for (const TCheckStep& s : r.Steps)
        most = std::max(most, std::max(s.Transitions, s.RedTransitions) / 2.0);
    // Half a unit of headroom, rounded up: a highest value of 4.2 gives a top of 5.
    TScale flashes{flashBox, seconds, std::ceil(most + 0.5)};
    Shade(p, flashes, r);
    Axes(p, flashes, QStringLiteral("Flashes in the last second (limit 3)"),
         NiceStep(flashes.Top, 5), false);
    p.setPen(QPen(QColor(200, 0, 0), 1.5, Qt::DashLine));
    p.drawLine(QPointF(flashBox.left(), flashes.Y(MaxFlashesPerSecond)),
               QPointF(flashBox.right(), flashes.Y(MaxFlashesPerSecond)));
    // The red line is drawn only when some step has red transitions; the blue line comes after so
    // it lies on top.
    bool anyRed = false;
    for (const TCheckStep& s : r.Steps) anyRed = anyRed || s.RedTransitions > 0;
    if (anyRed)
        Steps(
            p, flashes, r, [](const TCheckStep& s) { return s.RedTransitions / 2.0; },
            QColor(220, 30, 30));
    Steps(
        p, flashes, r, [](const TCheckStep& s) { return s.Transitions / 2.0; },
        QColor(20, 60, 200));

    // Brightness always spans 0 to 100 with grid lines every 25.
    TScale brightness{brightBox, seconds, 100};
    Shade(p, brightness, r);
    Axes(p, brightness, QStringLiteral("Brightness (% of full output)"), 25, true);
    Steps(
        p, brightness, r, [](const TCheckStep& s) { return s.Brightness; }, QColor(200, 130, 0));
    p.restore();
}

QImage TCheckPlot::Draw(const TCheckResult& result, const QString& title, int width, int height) {
    // Smaller sizes are raised to 200 by 150.
    QImage image(std::max(width, 200), std::max(height, 150), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Paint(painter, image.rect(), result, title);
    // Painting ends before the image is returned.
    painter.end();
    return image;
}

}  // namespace torvane
