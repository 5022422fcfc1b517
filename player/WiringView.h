#pragma once
// The wiring picture of the Panel output dialog: the panel's 64 x 40 pixels as a grid with the
// chain of pixels drawn through them in the order the controller is wired (rows or columns,
// straight or serpentine, from the starting corner), the start marked and the chain numbered
// from it, each universe in a colour of its own. Scales to its size.
//
// Threads: window thread only. Owned by its parent widget.

#include <vector>

#include <QWidget>

#include "output/PixelMapConfig.h"

namespace torvane {

class TWiringView : public QWidget {
    Q_OBJECT

  public:
    explicit TWiringView(QWidget* parent = nullptr);

    // Draws the chain of this map, its universes told apart when the protocol has universes
    // (DDP lays the channels end to end); Clear shows the bare grid (no panel selected).
    void SetMap(const TPixelMapConfig& map, bool universes = true);
    void Clear();

    // The panel pixel (y * 64 + x) at each position of the chain drawn; empty after Clear.
    const std::vector<int>& Chain() const { return Chain_; }
    // The chain positions (0-based) that carry a number in the picture.
    const std::vector<int>& Numbered() const { return Numbered_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TPixelMapConfig Map_;
    bool Universes_ = true;
    std::vector<int> Chain_;
    std::vector<int> Numbered_;
};

}  // namespace torvane
