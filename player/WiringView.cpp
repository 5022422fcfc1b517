/*
 * Draws a panel's wiring as a grid with the chain of pixels traced through it. SetMap fills Chain_
 * with the panel pixel at each chain position, records whether universes apply and asks for a
 * repaint; Clear empties both vectors. paintEvent sizes square cells to the widget and draws the
 * grid. When a chain exists, it then draws the segments coloured by universe, marks the start and
 * end, labels the first pixel of spaced lines, and writes a legend. Numbered_ is rebuilt on every
 * paint, so Numbered() reflects the last drawing.
 */
#include "player/WiringView.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "common/Panel.h"
#include "output/PixelMap.h"

namespace torvane {
namespace {

// The universes' colours, taken in turn, so that each universe's stretch of the chain stands out
// from its neighbours'.
const QColor UniverseColours[] = {QColor(0, 90, 200), QColor(220, 110, 0), QColor(0, 150, 60)};

QString CornerName(TCorner corner) {
    switch (corner) {
        case TCorner::TopLeft:
            return QStringLiteral("top left");
        case TCorner::TopRight:
            return QStringLiteral("top right");
        case TCorner::BottomLeft:
            return QStringLiteral("bottom left");
        case TCorner::BottomRight:
            return QStringLiteral("bottom right");
    }
    // Reached only for a value outside the four corners, giving an empty name in the legend.
    return {};
}

}  // namespace

TWiringView::TWiringView(QWidget* parent) : QWidget(parent) {
    // Room for five pixels per cell plus two legend lines and a small margin.
    setMinimumSize(PanelWidth * 5, PanelHeight * 5 + 2 * fontMetrics().height() + 8);
}

QSize TWiringView::sizeHint() const {
    return {PanelWidth * 8 + 2, PanelHeight * 8 + 2 * fontMetrics().height() + 10};
}

void TWiringView::SetMap(const TPixelMapConfig& map, bool universes) {
    Map_ = map;
    Universes_ = universes;
    Chain_.resize(PanelPixels);
    for (int i = 0; i < PanelPixels; ++i) Chain_[i] = TPixelMap::WiredPixel(map, i);
    update();
}

void TWiringView::Clear() {
    Chain_.clear();
    Numbered_.clear();
    update();
}

void TWiringView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QFont small = font();
    // pixelSize() is not positive when the font is sized in points, so 9 is used then; otherwise
    // two pixels less, never under 8 (a 9-pixel font gives 8, not 7).
    small.setPixelSize(std::max(8, font().pixelSize() > 0 ? font().pixelSize() - 2 : 9));
    const QFontMetrics metrics(small);
    const int legendHeight = 2 * fontMetrics().height() + 6;  // two lines of legend under the grid
    // The cell is the largest square that fits both ways after a one-pixel border and the legend,
    // at least 1. A width of 514 gives 512 / 64 = 8 when height allows.
    const double cell =
        std::max(1.0, std::min((width() - 2) / double(PanelWidth),
                               (height() - legendHeight - 2) / double(PanelHeight)));
    const QPointF origin((width() - cell * PanelWidth) / 2, 1);
    const QRectF legendArea(0, origin.y() + cell * PanelHeight + 2, width(), legendHeight);
    // Pixel 130 on a 64-wide panel is column 2, row 2, so its centre is 2.5 cells right and 2.5
    // cells down from the origin.
    const auto centre = [&](int pixel) {
        return origin +
               QPointF((pixel % PanelWidth + 0.5) * cell, (pixel / PanelWidth + 0.5) * cell);
    };

    // Width 0 is a cosmetic pen, one device pixel whatever the scale.
    painter.setPen(QPen(QColor(225, 225, 225), 0));
    for (int x = 0; x <= PanelWidth; ++x)
        painter.drawLine(origin + QPointF(x * cell, 0),
                         origin + QPointF(x * cell, PanelHeight * cell));
    for (int y = 0; y <= PanelHeight; ++y)
        painter.drawLine(origin + QPointF(0, y * cell),
                         origin + QPointF(PanelWidth * cell, y * cell));
    // Cleared before the empty check so Numbered() is empty after Clear.
    Numbered_.clear();
    if (Chain_.empty()) {
        painter.setPen(Qt::darkGray);
        painter.drawText(legendArea, Qt::AlignCenter, tr("No panel selected"));
        return;
    }

    // The chain, each universe in its colour.
    painter.setRenderHint(QPainter::Antialiasing);
    // Without universes the whole panel counts as one, so no segment is a crossing and one colour
    // is used.
    const int perUniverse = Universes_ ? Map_.PixelsPerUniverse : PanelPixels;
    // Starts at 1 because each segment joins position i - 1 to i.
    for (int i = 1; i < PanelPixels; ++i) {
        const int universe = i / perUniverse;
        // Colours repeat: a fourth universe takes the first colour again.
        const QColor colour = UniverseColours[universe % std::size(UniverseColours)];
        // A segment whose two ends fall in different universes is a crossing. With 170 per
        // universe, i = 170 gives universe 1 while 169 / 170 = 0, so that segment is drawn black
        // and dotted.
        const bool crossing = (i - 1) / perUniverse != universe;
        painter.setPen(QPen(crossing ? QColor(Qt::black) : colour, std::max(1.0, cell / 4),
                            crossing ? Qt::DotLine : Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre(Chain_[i - 1]), centre(Chain_[i]));
    }
    // The start: a red dot; the end: a black ring.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 0, 0));
    painter.drawEllipse(centre(Chain_.front()), cell * 0.6, cell * 0.6);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, std::max(1.0, cell / 5)));
    painter.drawEllipse(centre(Chain_.back()), cell * 0.45, cell * 0.45);

    // The number of each line's first pixel, as many lines as there is room for.
    const bool rows = Map_.Wiring == TWiring::Rows;
    const int lineLength = rows ? PanelWidth : PanelHeight;
    const int lines = PanelPixels / lineLength;
    // Row labels stack vertically and need a text height; column labels sit side by side and need
    // the width of the largest number.
    const double room =
        rows ? metrics.height() + 1 : metrics.horizontalAdvance(QString::number(PanelPixels)) + 3;
    // Number of lines from one label to the next. A 13-pixel room over 8-pixel cells gives
    // ceil(1.625) = 2, so every second line is labelled.
    const int every = std::max(1, static_cast<int>(std::ceil(room / cell)));
    painter.setFont(small);
    // A line's first chain position is line * lineLength, whatever corner or serpentine order the
    // map uses.
    for (int line = 0; line < lines; line += every) Numbered_.push_back(line * lineLength);
    for (int position : Numbered_) {
        const QString number = QString::number(position + 1);
        const QPointF at = centre(Chain_[position]);
        QRectF box(0, 0, metrics.horizontalAdvance(number) + 2, metrics.height());
        // Inside the grid, on the side of the line's start that faces into the panel.
        const int x = Chain_[position] % PanelWidth, y = Chain_[position] / PanelWidth;
        box.moveCenter(at);
        // The label is shifted 0.7 cell away from its pixel, toward whichever half of the panel
        // lies inward. This keeps it inside the grid even when serpentine lines start on alternate
        // sides.
        if (rows)
            box.moveLeft(x < PanelWidth / 2 ? at.x() + cell * 0.7
                                            : at.x() - cell * 0.7 - box.width());
        else
            box.moveTop(y < PanelHeight / 2 ? at.y() + cell * 0.7
                                            : at.y() - cell * 0.7 - box.height());
        // The translucent backing keeps the number readable over chain segments.
        painter.fillRect(box, QColor(255, 255, 255, 210));
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignCenter, number);
    }

    painter.setFont(font());
    painter.setPen(Qt::black);
    const QString chain =
        tr("Pixel 1 (red dot) at the %1, %2 %3")
            .arg(CornerName(Map_.Start), Map_.Serpentine ? tr("serpentine") : tr("straight"),
                 rows ? tr("rows") : tr("columns"));
    const QString legend = Universes_ ? tr("%1; %2 universes of %3 pixels, each in a colour")
                                            .arg(chain)
                                            .arg(Map_.Universes())
                                            .arg(perUniverse)
                                      : tr("%1; the channels end to end").arg(chain);
    painter.drawText(legendArea, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, legend);
}

}  // namespace torvane
