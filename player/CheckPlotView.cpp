/*
 * Keeps a copy of one check result and its title, and repaints: without a result it draws a grey
 * hint, otherwise it passes the whole widget area to TCheckPlot::Paint.
 */
#include "player/CheckPlotView.h"

#include <QPainter>

#include "checks/plot/CheckPlot.h"

namespace torvane {

TCheckPlotView::TCheckPlotView(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(220);
    setAccessibleName("Flashes and brightness over time");
}

void TCheckPlotView::Show(const std::optional<TCheckResult>& result, const QString& title) {
    Result_ = result;
    Title_ = title;
    // update() only schedules a repaint; paintEvent reads the stored copy later.
    update();
}

void TCheckPlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!Result_) {
        painter.setPen(Qt::darkGray);
        painter.drawText(rect(), Qt::AlignCenter,
                         "Choose a checked movie to see its flashes over time.");
        return;
    }
    TCheckPlot::Paint(painter, rect(), *Result_, Title_);
}

}  // namespace torvane
