#pragma once
// check --plot: the plots of the checks made (checks/plot/CheckPlot.h), one under the other, as
// the bytes of one PNG file (checks/CheckOutputFile.h writes them). Starts an off-screen Qt Gui
// application for the fonts when none runs. Main thread.

#include <string>
#include <vector>

#include "checks/CheckResult.h"

namespace torvane::tool {

struct TPlotPart {
    const TCheckResult* Result = nullptr;
    std::string Title;
};

// False with a message for the user when the picture cannot be made (or this build draws no
// pictures).
bool RenderCheckPlot(const std::vector<TPlotPart>& parts, std::string& png, std::string& error);

}  // namespace torvane::tool
