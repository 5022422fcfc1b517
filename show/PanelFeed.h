#pragma once
// Feeds the panel output with the pictures the engine puts on show: an IMG picture becomes its
// colour codes with their shown colours at once; an AVI picture is fitted to 64 x 40 (TAviFitter).
// Show is called by the engine's taker (the tick's thread, or a manual step's), one at a time; it
// never waits for the network. The output must outlive the feed.

#include "common/TickPicture.h"
#include "output/PanelFrame.h"
#include "show/AviFitter.h"

namespace torvane {

class TPanelOutput;

class TPanelFeed {
  public:
    explicit TPanelFeed(TPanelOutput& output) : Output_(output) {}
    void Show(const TTickPicture& picture);
    // The panel frame of a picture; false when an AVI picture cannot be fitted.
    bool ToFrame(const TTickPicture& picture, TPanelFrame& frame);

  private:
    TPanelOutput& Output_;
    TAviFitter Fitter_;
    TPanelFrame Frame_;
};

}  // namespace torvane
