#pragma once
// TCheckPlotView: shows the plot of one check's findings (checks/plot/CheckPlot.h) in the check
// report: flashes a second against the limit, brightness, failing stretches shaded. Window
// thread; a child widget owned by its parent.

#include <QString>
#include <QWidget>
#include <optional>

#include "checks/CheckResult.h"

namespace torvane {

class TCheckPlotView : public QWidget {
  public:
    explicit TCheckPlotView(QWidget* parent = nullptr);

    // The findings to draw (a copy is kept); nullopt shows nothing.
    void Show(const std::optional<TCheckResult>& result, const QString& title);
    bool HasPlot() const { return Result_.has_value(); }
    QSize sizeHint() const override { return {720, 300}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<TCheckResult> Result_;
    QString Title_;
};

}  // namespace torvane
