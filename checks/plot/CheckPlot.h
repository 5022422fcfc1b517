#pragma once
// TCheckPlot: a picture of one check's findings over time, drawn with QPainter (Qt Gui only):
// above, the flashes in the one second up to each step (general, and red where there are any)
// against the limit line of three flashes a second; below, the brightness in percent of the
// panel's full output. Failing stretches are shaded red over both, extended flashing yellow.
//
// Threads: Paint on any thread that may paint (a QImage off the window thread, or a widget's
// paint event); text needs a QGuiApplication. Plain functions, no state.

#include <QImage>
#include <QRect>
#include <QString>

#include "checks/CheckResult.h"

class QPainter;

namespace torvane {

class TCheckPlot {
  public:
    // Paints the plot into `area`; `title` names the movie and rate.
    static void Paint(QPainter& painter, const QRect& area, const TCheckResult& result,
                      const QString& title);
    // The plot as a picture of the given size (white background).
    static QImage Draw(const TCheckResult& result, const QString& title, int width = 960,
                       int height = 540);
};

}  // namespace torvane
